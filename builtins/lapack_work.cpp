/*
 * Turns value matrices into column-major LAPACK work arrays, complex or real, and computes a
 * complex Schur form. The converters fill an array the caller owns, sized with LapackPadding spare
 * cells. On failure they return false and leave the array empty. ComplexSchur scales h into range,
 * runs zgehrd, zunghr and zhseqr inside a call Stop can abandon, and scales T back afterwards.
 */
#include "builtins/lapack_work.h"

#include <algorithm>
#include <cstring>

#include "values/lapack.h"
#include "values/lapack_drivers.h"
#include "values/matrix_conversions.h"
#include "values/range_scaling.h"
#include "values/stoppable_call.h"

namespace lapack_work {

bool ToComplexArray(const CValueMatrix& m, std::vector<Complex>& a, bool* allReal)
{
    Complex* raw = nullptr;
    // Kind 0 is failure and kind 1 means every cell was real; raw is allocated by the callee and
    // freed here after the copy.
    int kind = ValueMatrixToArray(m, raw);
    if (kind == 0) {
        a.clear();
        return false;
    }
    size_t count = (size_t)m.Rows() * (size_t)m.Cols();
    // Only the first count cells are copied; the padding cells keep their default value.
    a = ComplexArray(count, (size_t)m.Rows());
    std::memcpy(static_cast<void*>(a.data()), raw, count * sizeof(Complex));
    delete[] raw;
    if (allReal) *allReal = kind == 1;
    return true;
}

namespace {

template <class V>
bool ToRealArrayOf(const CValueMatrix& m, V& a)
{
    const double* packed = m.PackedData();
    // When the matrix has no packed doubles, its packed real parts are tried instead.
    if (!packed) packed = m.PackedRealParts();
    const size_t rows = (size_t)m.Rows(), cols = (size_t)m.Cols(), count = rows * cols;
    if (packed) {
        // Packed numbers straight into the array: no cells, no copy between.
        a.assign(count + LapackPadding(count, rows), 0.0);
        // In tiles, so that the strided side stays in the cache.
        constexpr size_t kTile = 32;
        for (size_t i0 = 0; i0 < rows; i0 += kTile)
            for (size_t j0 = 0; j0 < cols; j0 += kTile) {
                // Row-major packed data becomes column-major: with rows 2 and cols 3,
                // packed[1*3+2] (row 1, column 2) goes to a[2*2+1], which is a[5].
                const size_t i1 = std::min(rows, i0 + kTile), j1 = std::min(cols, j0 + kTile);
                for (size_t i = i0; i < i1; i++)
                    for (size_t j = j0; j < j1; j++) a[j * rows + i] = packed[i * cols + j];
            }
        return true;
    }
    double* raw = nullptr;
    // Slow path when nothing is packed.
    if (ValueMatrixToRealArray(m, raw) == 0) {
        a.clear();
        return false;
    }
    a.assign(count + LapackPadding(count, rows), 0.0);
    std::memcpy(a.data(), raw, count * sizeof(double));
    delete[] raw;
    return true;
}

}  // namespace

bool ToRealArray(const CValueMatrix& m, std::vector<double>& a) { return ToRealArrayOf(m, a); }
bool ToRealArray(const CValueMatrix& m, NumberVector& a) { return ToRealArrayOf(m, a); }

CValueMatrix& MakeOutputs(CValue* out, int k)
{
    out->Clear();
    return out->MakeMatrix(1, k);
}

int ComplexSchur(int n, std::vector<Complex>& h, std::vector<Complex>* q)
{
    const bool vectors = q != nullptr;
    std::vector<Complex> qv;
    int info = 0;
    // Beyond the range the form of h 2^-k is found and T scaled back.
    const size_t cells = (size_t)n * (size_t)n;
    // If k is 3, every cell is divided by 8 here and T is multiplied by 8 at the end.
    const int k = RangeExponent(LargestPart(h.data(), cells));
    ScaleCells(h.data(), cells, -k);
    // One call Stop may abandon: the arrays are moved into it and back.
    if (StoppableOn(
            IterativeCost(10.0 * n * n * n),
            [n, vectors](std::vector<Complex>& h, std::vector<Complex>& qv, int& info) mutable {
                // One work array of 6n serves all three routines.
                int ilo = 1, ihi = n, lda = n, lwork = 6 * n;
                std::vector<Complex> tau = ComplexArray(n > 1 ? n - 1 : 1), work = ComplexArray(lwork),
                                     w = ComplexArray(n);
                zgehrd_(&n, &ilo, &ihi, h.data(), &lda, tau.data(), work.data(), &lwork, &info);
                if (info != 0) return;
                if (vectors) {
                    // The copy still holds zgehrd's reflectors, which zunghr expands into Q.
                    qv = h;
                    zunghr_(&n, &ilo, &ihi, qv.data(), &lda, tau.data(), work.data(), &lwork, &info);
                    if (info != 0) return;
                }
                // The reflectors below the first subdiagonal are not part of the Hessenberg form.
                for (int j = 0; j < n; j++)
                    for (int i = j + 2; i < n; i++) h[(size_t)j * n + i] = Complex();
                std::vector<Complex> dummy = ComplexArray(1);
                // Without vectors zhseqr still gets a valid pointer with ldz 1.
                Complex* z = vectors ? qv.data() : dummy.data();
                int ldz = vectors ? n : 1;
                zhseqr_("S", vectors ? "V" : "N", &n, &ilo, &ihi, h.data(), &lda, w.data(), z, &ldz, work.data(),
                        &lwork, &info, 1, 1);
                if (info < 0) TakeLapackArgumentError(nullptr, nullptr);  // on the thread that ran it
            },
            h, qv, info))
        return kLapackStopped;
    // q receives qv even when info is non-zero.
    if (q) q->swap(qv);
    // T is scaled back only on success, so after a failure h keeps its scaled values.
    if (info == 0) ScaleCells(h.data(), cells, k);
    return info;
}

}  // namespace lapack_work
