/*
 * Converts between value matrices and flat column-major arrays or complex matrices. Values are
 * read from packed real, packed real-part or packed complex storage, or else cell by cell. An
 * anonymous walker backs the four matrix-to-array calls, which differ only in which new[] arrays
 * they keep. It returns 0 on failure, 1 when every value is real and 2 when any imaginary part is
 * non-zero. The reverse calls resize the target and set its cells, or fill packed storage when the
 * target can take that shape.
 */
#include "values/matrix_conversions.h"

#include <new>

#include "values/numeric_matrix.h"

namespace {
// Column-major walk shared by the classifying conversions. Fills whichever of the
// two arrays is wanted; drops the real array at the first non-zero imaginary part
// when keepRealOnComplex is false.
int Classify(const CValueMatrix& m, Complex** cplx, double** real, bool realOnly, bool keepRealOnComplex)
{
    // Outputs are cleared first, so every 0 return, including an empty matrix, leaves null
    // pointers.
    if (cplx) *cplx = nullptr;
    if (real) *real = nullptr;
    if (m.IsEmpty()) return 0;
    const size_t rows = (size_t)m.Rows(), cols = (size_t)m.Cols();
    const size_t count = rows * cols;
    Complex* c = cplx ? new (std::nothrow) Complex[count] : nullptr;
    double* d = real ? new (std::nothrow) double[count] : nullptr;
    if ((cplx && !c) || (real && !d)) {
        delete[] c;
        delete[] d;
        return 0;
    }
    // Packed numbers are read as they are: no cells are made of them first.
    const double* packedReal = m.PackedData();
    // Without packed data, packed real-part storage is tried; either source is read with a zero
    // imaginary part.
    if (!packedReal) packedReal = m.PackedRealParts();
    const Complex* packedComplex = m.PackedComplex();
    int result = 1;
    size_t k = 0;
    for (size_t j = 0; j < cols; ++j)
        for (size_t i = 0; i < rows; ++i, ++k) {
            Complex z;
            if (packedReal) {
                // Packed storage is row-major while k counts column-major: in a 2x3 matrix, (1,0)
                // is packed index 3 but output index 1.
                z = Complex{packedReal[i * cols + j], 0.0};
            } else if (packedComplex) {
                z = packedComplex[i * cols + j];
            } else if (const CValue& v = m.Cell((int)i, (int)j); v.Type() == VT_REAL) {
                z = Complex{v.Real(), 0.0};
            } else if (v.Type() == VT_COMPLEX) {
                z = v.ComplexRef();
            } else {
                // A cell that is neither real nor complex fails the whole conversion and frees
                // both arrays.
                delete[] c;
                delete[] d;
                return 0;
            }
            if (z.im != 0.0) {
                if (realOnly) {
                    delete[] c;
                    delete[] d;
                    return 0;
                }
                // The result == 1 test drops the real array only at the first complex value; after
                // that d is null and later writes skip it.
                if (result == 1 && d && !keepRealOnComplex) {
                    delete[] d;
                    d = nullptr;
                }
                result = 2;
            }
            if (c) c[k] = z;
            if (d) d[k] = z.re;
        }
    if (cplx) *cplx = c;
    if (real) *real = d;
    return result;
}
}  // namespace

int ValueMatrixToRealArray(const CValueMatrix& m, double*& out)
{
    // Any non-zero imaginary part gives 0 with out left null.
    return Classify(m, nullptr, &out, true, false);
}

int ValueMatrixToArray(const CValueMatrix& m, Complex*& out)
{
    return Classify(m, &out, nullptr, false, false);
}

int ValueMatrixToRealOrComplexArray(const CValueMatrix& m, Complex*& cplx, double*& real)
{
    int r = Classify(m, &cplx, &real, false, false);
    // For all-real input only the real array is kept; for 2 only the complex one survives, since
    // the walker already dropped the real array.
    if (r == 1) {
        delete[] cplx;
        cplx = nullptr;
    }
    return r;
}

int ValueMatrixToBothArrays(const CValueMatrix& m, Complex*& cplx, double*& real)
{
    // Both arrays are kept even for complex input, the real one holding the real parts.
    return Classify(m, &cplx, &real, false, true);
}

int64_t ArrayToValueMatrix(const Complex* a, int m, int n, CValueMatrix& out)
{
    // A failed resize and an empty shape both return 0.
    if (!out.Resize(m, n)) return 0;
    if (out.IsEmpty()) return 0;
    // The source is column-major: element (i,j) is a[j*m+i].
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i) out.Cell(i, j).SetComplex(a[(size_t)j * m + i]);
    return (int64_t)m * n;
}

int64_t RealArrayToValueMatrix(const double* a, int m, int n, CValueMatrix& out)
{
    if (!out.Resize(m, n)) return 0;
    if (out.IsEmpty()) return 0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i) out.Cell(i, j).SetReal(a[(size_t)j * m + i]);
    return (int64_t)m * n;
}

int64_t RealPartsToValueMatrix(const double* a, int m, int n, CValueMatrix& out)
{
    // Falls back to cells when the shape is not positive or the packed shape cannot be set; the
    // cells get complex values with zero imaginary parts.
    if (m < 1 || n < 1 || !out.ShapePackedRealParts(m, n)) {
        if (!out.Resize(m, n) || out.IsEmpty()) return 0;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < m; ++i) out.Cell(i, j).SetComplex(Complex{a[(size_t)j * m + i], 0.0});
        return (int64_t)m * n;
    }
    double* to = out.PackedRealParts();
    // Transposes into row-major packed storage: with m=2, n=3, a[1] (i=1, j=0) goes to to[3].
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) to[(size_t)i * n + j] = a[(size_t)j * m + i];
    return (int64_t)m * n;
}

int64_t ComplexArrayToPackedValueMatrix(const Complex* a, int m, int n, CValueMatrix& out)
{
    if (m < 1 || n < 1 || !out.ShapePackedComplex(m, n)) return ArrayToValueMatrix(a, m, n, out);
    Complex* to = out.PackedComplex();
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) to[(size_t)i * n + j] = a[(size_t)j * m + i];
    return (int64_t)m * n;
}

int64_t ConjArrayToValueMatrix(const Complex* a, int rows, int cols, CValueMatrix& out)
{
    if (!out.Resize(rows, cols)) return 0;
    if (out.IsEmpty()) return 0;
    // Unlike the other builders, this one reads a row-major and negates each imaginary part.
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            const Complex& z = a[(size_t)i * cols + j];
            out.Cell(i, j).SetComplex(Complex{z.re, -z.im});
        }
    return (int64_t)rows * cols;
}

int ValueToComplexMatrix(const CValueMatrix& m, CComplexMatrix& out)
{
    out.Resize(m.Rows(), m.Cols());
    // The shape is compared because Resize gives no result here.
    if (out.Rows() != m.Rows() || out.Cols() != m.Cols()) return 0;
    if (const double* p = m.PackedData()) {
        // Packed numbers are read as they are: no cells are made of them first.
        for (int i = 0; i < m.Rows(); ++i) {
            Complex* row = out.Row(i);
            const double* from = p + (size_t)i * (size_t)m.Cols();
            for (int j = 0; j < m.Cols(); ++j) row[j] = Complex{from[j], 0.0};
        }
        return 1;
    }
    for (int i = 0; i < m.Rows(); ++i)
        for (int j = 0; j < m.Cols(); ++j) {
            const CValue& v = m.Cell(i, j);
            // Any other type returns 0, with the cells already written left in out.
            if (v.Type() == VT_REAL)
                out.Cell(i, j) = Complex{v.Real(), 0.0};
            else if (v.Type() == VT_COMPLEX)
                out.Cell(i, j) = v.ComplexRef();
            else
                return 0;
        }
    return 1;
}

void ComplexMatrixToValue(const CComplexMatrix& m, CValueMatrix& out)
{
    // A failed resize leaves out unchanged, with no error reported.
    if (!out.Resize(m.Rows(), m.Cols())) return;
    for (int i = 0; i < m.Rows(); ++i)
        for (int j = 0; j < m.Cols(); ++j) out.Cell(i, j).SetComplex(m.Cell(i, j));
}
