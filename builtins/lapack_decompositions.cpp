// Factorizations of value matrices through LAPACK's complex (and for schur and
// qz also real) double routines. Work sizes are fixed by formula, not queried.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <type_traits>

#include "builtins/lapack_work.h"
#include "builtins/matrix_functions.h"
#include "values/lapack.h"
#include "values/lapack_drivers.h"
#include "values/matrix_conversions.h"
#include "values/numeric_matrix.h"
#include "values/output_stream.h"
#include "values/range_scaling.h"
#include "values/stoppable_call.h"

using namespace lapack_work;

namespace {

// Only a negative info, LAPACK's sign that an argument was bad, leads to TakeLapackArgumentError,
// with nullptr for both of its outputs. Zero and positive info pass through untouched. Callers do
// this before they report their own message for the failure.
void ForgetArgumentError(int info)
{
    if (info < 0) TakeLapackArgumentError(nullptr, nullptr);
}

// The messages of a failed LAPACK call: an argument error (info < 0) or a
// numeric failure.
struct LapackTexts {
    const char* argument;
    const char* failure;
};
// Used through LapackFailure by RealSchur, BuiltinSchur and BuiltinSchurT alike.
constexpr LapackTexts kSchurTexts = {"Schur: One or more argument(s) has invalid value(s)",
                                     "Failed schur decomposition"};
constexpr LapackTexts kQrTexts = {"QR: One or more argument(s) has invalid value(s)",
                                  "QR: One or more argument(s) has invalid value(s)"};
// Shared by the real path (RealQz) and the complex path of BuiltinQz.
constexpr LapackTexts kQzTexts = {"qz: One or more argument(s) has invalid value(s)", "Failed qz factorization"};

// A square matrix argument; anything else is reported.
bool CheckSquareArgument(const CValue& x)
{
    // A non-square argument gets its message here, so callers only return ERR_ARGUMENT_TYPE
    // without a message of their own.
    if (IsSquareMatrix(x)) return true;
    ReportError() << "Argument must be square matrix";
    return false;
}

// A square matrix of numbers as a column-major complex array; anything else is reported.
bool ReadSquareComplexArgument(const CValue& x, std::vector<Complex>& a)
{
    // The shape is checked first, with its own message. A square matrix whose cells are not all
    // numbers gets the second message.
    if (!CheckSquareArgument(x)) return false;
    if (ToComplexArray(x.Matrix(), a)) return true;
    ReportError() << "Argument must be complex square matrix";
    return false;
}

// The eigenvalue, Schur, singular value and QZ routines are not defined on
// INF or NAN (they may loop for ever or write outside their arrays): such a
// matrix is refused before they are called.
template <class V>
bool RefuseNonFinite(const V& a, size_t count, const char* name)
{
    // count is the number of cells LAPACK would read (n*n or m*n, as the caller passes). The
    // result is true when the matrix is refused, so callers return an error on true.
    if (AllFinite(a.data(), count)) return false;
    ReportError() << name << ": Matrix holds INF or NAN";
    return true;
}

// Callers come here only with info != 0. A stopped call (kLapackStopped) gives ERR_STOPPED with no
// message. Otherwise the argument text is used for info < 0 and the failure text for info > 0,
// both returning ERR_INTERNAL.
StatusWord LapackFailure(int info, const LapackTexts& texts)
{
    if (info == kLapackStopped) return ERR_STOPPED;
    ForgetArgumentError(info);
    ReportError() << (info < 0 ? texts.argument : texts.failure);
    return ERR_INTERNAL;
}

// Upper triangle (i <= j) of a column-major m-row array as Complex cells of an
// rows x cols matrix of Real 0.
void UpperTriangle(const Complex* a, int lda, int rows, int cols, CValueMatrix& r)
{
    // Fill comes first so that every cell below the diagonal stays Real 0. lda is the source's row
    // count and may exceed rows, as in the Cholesky block where lda = n and rows = q. Example
    // rows=3, cols=2: cells (0,0), (0,1) and (1,1) come from a, and row 2 stays zero.
    r.Fill(rows, cols, CValue(0.0));
    for (int i = 0; i < rows; i++)
        for (int j = i; j < cols; j++) r.Cell(i, j).SetComplex(a[(size_t)j * lda + i]);
}

// UpperTriangle of a real array: the same cells, of imaginary part 0.
void UpperTriangle(const double* a, int lda, int rows, int cols, CValueMatrix& r)
{
    // The real twin of the loop above. Each upper cell becomes Complex(value, 0), so both element
    // types give the same cell kind.
    r.Fill(rows, cols, CValue(0.0));
    for (int i = 0; i < rows; i++)
        for (int j = i; j < cols; j++) r.Cell(i, j).SetComplex(Complex(a[(size_t)j * lda + i], 0.0));
}

// A row of Complex cells.
void ComplexRow(const Complex* v, int n, CValueMatrix& r)
{
    // Resize rather than Fill, because the loop sets every one of the n cells.
    r.Resize(1, n);
    for (int i = 0; i < n; i++) r.Cell(0, i).SetComplex(v[i]);
}

// n x n Real 0 with v on the diagonal as Complex cells.
void ComplexDiagonal(const Complex* v, int n, CValueMatrix& r)
{
    // Off-diagonal cells are Real 0 and diagonal cells are Complex; this builds the eigenvalue
    // matrices.
    r.Fill(n, n, CValue(0.0));
    for (int i = 0; i < n; i++) r.Cell(i, i).SetComplex(v[i]);
}

// A real number given as a Real or as a Complex without imaginary part.
bool RealNumberOf(const CValue& v, double& x)
{
    // Any other type, or a Complex with nonzero imaginary part, gives false and leaves x
    // unchanged. BuiltinPinv then derives its default tolerance.
    if (v.Type() == VT_REAL) {
        x = v.Real();
        return true;
    }
    if (v.Type() == VT_COMPLEX && v.ComplexRef().im == 0.0) {
        x = v.ComplexRef().re;
        return true;
    }
    return false;
}

// With k = min(m, n): SVD_FULL gives U m x m, S m x n and V n x n (job "A"). SVD_ECONOMY gives U m
// x k, S k x k and V n x k (job "S"). SVD_VALUES gives only the k singular values as a row (job
// "N").
enum SvdMode { SVD_FULL, SVD_ECONOMY, SVD_VALUES };

// Column-major m x n doubles as Complex cells of imaginary part 0 (kept
// packed); with transposed, a is read as the n x m array whose transpose it is.
void RealToComplexCells(const double* a, int m, int n, bool transposed, CValueMatrix& out)
{
    // The untransposed case is a plain column-major copy.
    if (!transposed) {
        RealPartsToValueMatrix(a, m, n, out);
        return;
    }
    // Cell (i, j) of the result is a[i*n + j], which is cell (j, i) of a column-major n x m
    // source. Example m=2, n=3: result (1,2) is a[1*3+2] = a[5], the source's cell (2,1).
    std::vector<double> t = RealArray((size_t)m * n, (size_t)m);
    for (int i = 0; i < m; i++)
        for (int j = 0; j < n; j++) t[(size_t)j * m + i] = a[(size_t)i * n + j];
    RealPartsToValueMatrix(t.data(), m, n, out);
}

StatusWord SvdFailure(int info)
{
    // Callers pass only info != 0. Negative info gives the argument text and positive info the
    // convergence text; both return ERR_INTERNAL. A stop is detected by the callers before this
    // point.
    ForgetArgumentError(info);
    if (info < 0)
        ReportError() << "Svd: One or more argument(s) has invalid value(s)";
    else
        ReportError() << "Svd: Solution will not converge";
    return ERR_INTERNAL;
}

// SvdHandler's work for a matrix without imaginary parts: the real routine,
// the same outputs.
StatusWord RealSvdHandler(NumberVector& ar, int m, int n, CValue* out, SvdMode mode)
{
    // k singular values for an m x n matrix.
    const int k = std::min(m, n);
    std::vector<double> s, u, vt;
    int info = 0;
    // The three output slots are made before the routine runs, so a failure still returns with
    // them in place.
    if (mode != SVD_VALUES) MakeOutputs(out, 3);
    const char* job = mode == SVD_FULL ? "A" : mode == SVD_ECONOMY ? "S" : "N";
    // A true result from RealSvdCall means the call was stopped; info is read only otherwise.
    if (RealSvdCall(job, m, n, ar, s, u, vt, info)) return ERR_STOPPED;
    if (info != 0) return SvdFailure(info);
    // Values mode replaces out with a 1 x k row of Real cells.
    if (mode == SVD_VALUES) {
        out->Clear();
        CValueMatrix& r = out->MakeMatrix(1, k);
        for (int i = 0; i < k; i++) r.Cell(0, i).SetReal(s[i]);
        return 0;
    }
    CValueMatrix& outs = out->Matrix();
    // Example m=3, n=2 (k=2): FULL gives U 3x3, S 3x2, V 2x2; ECONOMY gives U 3x2, S 2x2, V 2x2.
    int ucols = mode == SVD_FULL ? m : k, srows = mode == SVD_FULL ? m : k, scols = mode == SVD_FULL ? n : k,
        vcols = mode == SVD_FULL ? n : k;
    RealToComplexCells(u.data(), m, ucols, false, OutputMatrix(outs, 0));
    CValueMatrix& S = OutputMatrix(outs, 1);
    S.Fill(srows, scols, CValue(0.0));
    // Only the k diagonal cells of S are set, as Real values; the rest stay Real 0 from Fill.
    for (int i = 0; i < k; i++) S.Cell(i, i).SetReal(s[i]);
    // V is VT transposed: VT's vcols x n column-major cells read row by row.
    RealToComplexCells(vt.data(), n, vcols, true, OutputMatrix(outs, 2));
    return 0;
}

// There are three paths. All-Real cells go to RealSvdHandler, numeric cells with imaginary parts
// go to zgesvd here, and other cells go to the value-cell X.Svd, except in values mode.
StatusWord SvdHandler(CValue* x, CValue* out, SvdMode mode)
{
    // Non-matrix values return ERR_ARGUMENT_TYPE with no message.
    if (x->Type() != VT_MATRIX) return ERR_ARGUMENT_TYPE;
    const CValueMatrix& X = x->Matrix();
    NumberVector r;
    if (ToRealArray(X, r)) {
        // Refusal comes before any LAPACK call, because INF or NAN input is not defined for the
        // routine.
        if (RefuseNonFinite(r, (size_t)X.Rows() * X.Cols(), "Svd")) return ERR_INTERNAL;
        return RealSvdHandler(r, X.Rows(), X.Cols(), out, mode);
    }
    std::vector<Complex> a;
    if (!ToComplexArray(X, a)) {
        // Values mode has no value-cell fallback; such a matrix is an argument type error.
        if (mode == SVD_VALUES) return ERR_ARGUMENT_TYPE;
        // Cells that are not numbers: the value-cell algorithm.
        CValueMatrix U, W, V;
        int rc = X.Svd(U, W, V);
        CValueMatrix& outs = MakeOutputs(out, 3);
        // Swap moves the results into the output cells without copying. X.Svd's rc is returned as
        // is, even though the outputs are already filled.
        outs.Cell(0, 0).GetMatrix().Swap(U);
        outs.Cell(0, 1).GetMatrix().Swap(W);
        outs.Cell(0, 2).GetMatrix().Swap(V);
        return rc;
    }
    int m = X.Rows(), n = X.Cols(), k = std::min(m, n);
    if (RefuseNonFinite(a, (size_t)m * n, "Svd")) return ERR_INTERNAL;
    // lwork = max(m,n) + 2k is zgesvd's minimum work, and 5k is its required real work. Example
    // m=4, n=2: lwork 8 and rwork 10.
    int lda = m, lwork = std::max(m, n) + 2 * k, info = 0;
    std::vector<double> s = RealArray(k), rwork = RealArray(5 * (size_t)k);
    std::vector<Complex> work = ComplexArray(lwork), u, vt;
    // In values mode job "N" references neither u nor vt, but their leading dimensions must still
    // be at least 1, so one-cell arrays with ld 1 are passed.
    int ldu = 1, ldvt = 1;
    const char* job = "N";
    if (mode == SVD_FULL) {
        job = "A";
        u = AllocSquareWork(m);
        vt = AllocSquareWork(n);
        ldu = m;
        ldvt = n;
    } else if (mode == SVD_ECONOMY) {
        job = "S";
        // Economy mode keeps k columns of U (m x k, ld m) and k rows of VT (k x n, ld k).
        u = AllocRectWork(m, k);
        vt = AllocRectWork(k, n);
        ldu = m;
        ldvt = k;
    } else {
        u = ComplexArray(1);
        vt = ComplexArray(1);
    }
    // As in the real path, the output slots exist before the routine runs.
    if (mode != SVD_VALUES) MakeOutputs(out, 3);
    // The lambda takes its arguments by reference, so s, u, vt and info written by zgesvd are read
    // after it. A true result means the run was stopped and none of them is used.
    if (StoppableOn(
            IterativeCost((double)m * n * k), [job](int& m, int& n, auto& a, int& lda, auto& s, auto& u, int& ldu, auto& vt, int& ldvt, auto& work,
                  int& lwork, auto& rwork, int& info) {
                zgesvd_(job, job, &m, &n, a.data(), &lda, s.data(), u.data(), &ldu, vt.data(), &ldvt, work.data(),
                        &lwork, rwork.data(), &info, 1, 1);
            },
            m, n, a, lda, s, u, ldu, vt, ldvt, work, lwork, rwork, info))
        return ERR_STOPPED;
    // The same report as SvdFailure: negative info for bad arguments, positive info when the
    // bidiagonal iteration did not converge.
    if (info != 0) {
        ForgetArgumentError(info);
        if (info < 0)
            ReportError() << "Svd: One or more argument(s) has invalid value(s)";
        else
            ReportError() << "Svd: Solution will not converge";
        return ERR_INTERNAL;
    }
    if (mode == SVD_VALUES) {
        out->Clear();
        CValueMatrix& r = out->MakeMatrix(1, k);
        for (int i = 0; i < k; i++) r.Cell(0, i).SetReal(s[i]);
        return 0;
    }
    CValueMatrix& outs = out->Matrix();
    int ucols = mode == SVD_FULL ? m : k, srows = mode == SVD_FULL ? m : k, scols = mode == SVD_FULL ? n : k,
        vcols = mode == SVD_FULL ? n : k;
    // U is m x ucols column-major, as zgesvd leaves it with ldu = m.
    ArrayToValueMatrix(u.data(), m, ucols, OutputMatrix(outs, 0));
    CValueMatrix& S = OutputMatrix(outs, 1);
    S.Fill(srows, scols, CValue(0.0));
    for (int i = 0; i < k; i++) S.Cell(i, i).SetReal(s[i]);
    // VT's column-major array read row-major and conjugated is V.
    ConjArrayToValueMatrix(vt.data(), n, vcols, OutputMatrix(outs, 2));
    return 0;
}

}  // namespace

// The three entries differ only in the SvdMode they pass.
StatusWord BuiltinSvd(CValue* x, CValue* out) { return SvdHandler(x, out, SVD_FULL); }
StatusWord BuiltinSvd0(CValue* x, CValue* out) { return SvdHandler(x, out, SVD_ECONOMY); }
StatusWord BuiltinSvdValues(CValue* x, CValue* out) { return SvdHandler(x, out, SVD_VALUES); }

// Scalars are handled directly. Matrices go through an economy SVD, the real routine when every
// cell is Real and zgesvd otherwise. Singular values above tol are inverted and the rest are
// dropped.
StatusWord BuiltinPinv(CValue* x, CValue* tolArg, CValue* out)
{
    // A number is 1/x, except 0: the pseudo-inverse of a zero is zero, as for
    // a zero matrix (its one singular value is not above any tolerance).
    if (x->Type() == VT_REAL) {
        out->SetReal(x->Real() == 0.0 ? 0.0 : 1.0 / x->Real());
        return 0;
    }
    if (x->Type() == VT_COMPLEX) {
        const Complex& z = x->ComplexRef();
        Complex r;
        if (z.re != 0.0 || z.im != 0.0) ComplexDivide(r, 1.0, z);
        out->SetComplex(r);
        return 0;
    }
    // Any other value type is reported with its type name.
    if (x->Type() != VT_MATRIX) {
        ReportError() << "Invalid argument of pinv function; " << x->TypeName();
        return ERR_ARGUMENT_TYPE;
    }
    std::vector<Complex> a;
    std::vector<double> ar;
    const bool real = ToRealArray(x->Matrix(), ar);
    // Real cells are tried first; if the cells are neither Real nor numeric, ERR_ARGUMENT_TYPE is
    // returned with no message.
    if (!real && !ToComplexArray(x->Matrix(), a)) return ERR_ARGUMENT_TYPE;
    int m = x->Matrix().Rows(), n = x->Matrix().Cols(), k = std::min(m, n);
    if (real ? RefuseNonFinite(ar, (size_t)m * n, "pinv") : RefuseNonFinite(a, (size_t)m * n, "pinv"))
        return ERR_INTERNAL;
    double tol = 0.0;
    // The tolerance comes from tolArg only when tolArg is a real number; otherwise it is derived
    // after the SVD.
    bool haveTol = RealNumberOf(*tolArg, tol);
    if (real) {
        std::vector<double> s, u, vt;
        int info = 0;
        // Economy SVD: u is m x k, vt is k x n and s holds k values.
        if (RealSvdCall("S", m, n, ar, s, u, vt, info)) return ERR_STOPPED;
        if (info != 0) {
            ForgetArgumentError(info);
            ReportError() << "Function pinv cannot be solved";
            return ERR_INTERNAL;
        }
        // The default is max(m,n) * s[0] * eps, taking s[0] as the largest value. Example m=3,
        // n=2, s = [4, 1e-17]: tol is 3 * 4 * 2.22e-16, about 2.7e-15, so the second row gets
        // factor 0 and only 1/4 remains.
        if (!haveTol) tol = std::max(m, n) * s[0] * DBL_EPSILON;
        // pinv = V Sigma+ U^T: the rows of VT (k x n) scaled by 1 / s, or
        // dropped, then VT^T times U^T.
        for (int i = 0; i < k; i++) {
            const double f = std::fabs(s[i]) > tol ? 1.0 / s[i] : 0.0;
            // vt is column-major with ld k, so row i of VT is vt[i], vt[k+i], ...
            for (int j = 0; j < n; j++) vt[(size_t)j * k + i] *= f;
        }
        std::vector<double> p = RealArray((size_t)n * m, (size_t)n);
        const double one = 1.0, zero = 0.0;
        // With both operands transposed, op(vt) is n x k and op(u) is k x m, so p = VT^T * U^T is
        // n x m with ld n.
        dgemm_("T", "T", &n, &m, &k, &one, vt.data(), &k, u.data(), &m, &zero, p.data(), &n, 1, 1);
        out->Clear();
        // The result is n x m, the shape of the pseudo-inverse of an m x n matrix.
        RealToComplexCells(p.data(), n, m, false, out->MakeMatrix(0, 0));
        return 0;
    }
    // The same sizes as the real economy SVD, now with the complex routine and its fixed work
    // sizes.
    int lda = m, ldu = m, ldvt = k, lwork = std::max(m, n) + 2 * k, info = 0;
    std::vector<double> s = RealArray(k), rwork = RealArray(5 * (size_t)k);
    std::vector<Complex> work = ComplexArray(lwork), u = AllocRectWork(m, k), vt = AllocRectWork(k, n);
    if (StoppableOn(
            IterativeCost((double)m * n * k), [](int& m, int& n, auto& a, int& lda, auto& s, auto& u, int& ldu, auto& vt, int& ldvt, auto& work,
               int& lwork, auto& rwork, int& info) {
                zgesvd_("S", "S", &m, &n, a.data(), &lda, s.data(), u.data(), &ldu, vt.data(), &ldvt, work.data(),
                        &lwork, rwork.data(), &info, 1, 1);
            },
            m, n, a, lda, s, u, ldu, vt, ldvt, work, lwork, rwork, info))
        return ERR_STOPPED;
    if (info != 0) {
        ForgetArgumentError(info);
        ReportError() << "Function pinv cannot be solved";
        return ERR_INTERNAL;
    }
    // zgesvd returns the singular values in descending order, so s[0] is the largest.
    if (!haveTol) tol = std::max(m, n) * s[0] * DBL_EPSILON;
    CComplexMatrix U, V, Sigma(k, k);
    UnpackColumnMajor(u.data(), m, k, U);
    UnpackTransposed(vt.data(), n, k, V);  // VT^T; conjugated below
    for (int i = 0; i < n; i++)
        for (int j = 0; j < k; j++) V.Cell(i, j).im = -V.Cell(i, j).im;
    // Sigma's diagonal is set only where s[i] exceeds tol; the other cells keep the value they
    // were constructed with.
    for (int i = 0; i < k; i++)
        if (std::fabs(s[i]) > tol) Sigma.Cell(i, i) = Complex(1.0 / s[i], 0.0);
    // pinv = V * Sigma+ * U^H.
    int rc = U.Transpose();
    if (rc == 0) rc = V.Multiply(Sigma);
    if (rc == 0) rc = V.Multiply(U);
    if (rc != 0) {
        ReportError() << "Function pinv cannot be solved";
        return rc;
    }
    out->Clear();
    ComplexMatrixToValue(V, out->MakeMatrix(0, 0));
    return 0;
}

namespace {

// Real Schur form: quasi-triangular T with 2 x 2 blocks for complex pairs.
StatusWord RealSchur(int n, std::vector<double>& h, CValueMatrix& outs)
{
    // Beyond the range the form of h 2^-k is found and T scaled back.
    const size_t cells = (size_t)n * (size_t)n;
    // Scaling by a power of two changes only exponents. The Q of h 2^-k equals the Q of h, and its
    // T is T(h) times 2^-k, so scaling h back at the end restores T while q needs no change. The
    // caller's h is modified in place.
    const int k = RangeExponent(LargestPart(h.data(), cells));
    ScaleCells(h.data(), cells, -k);
    // lwork = 6n covers dgehrd (n), dorghr (n-1) and dhseqr (n) in one shared array.
    int ilo = 1, ihi = n, lda = n, lwork = 6 * n, info = 0;
    // tau holds n-1 reflector scalars, with at least one cell so that n = 1 still passes a valid
    // array.
    std::vector<double> tau = RealArray(n > 1 ? n - 1 : 1), work = RealArray(lwork), wr = RealArray(n),
                        wi = RealArray(n);
    std::vector<double> q;
    if (StoppableOn(
            IterativeCost(10.0 * n * n * n),
            [](int& n, int& ilo, int& ihi, int& lda, int& lwork, int& info, auto& h, auto& q, auto& tau, auto& work,
               auto& wr, auto& wi) {
                // Each step returns at once on nonzero info, leaving that info for the check after
                // StoppableOn.
                dgehrd_(&n, &ilo, &ihi, h.data(), &lda, tau.data(), work.data(), &lwork, &info);
                if (info != 0) return;
                // The reflectors are copied into q before dorghr turns q into the orthogonal Q; h
                // keeps the Hessenberg entries plus reflector data below the subdiagonal.
                q = h;
                dorghr_(&n, &ilo, &ihi, q.data(), &lda, tau.data(), work.data(), &lwork, &info);
                if (info != 0) return;
                // Clearing below the first subdiagonal makes h the Hessenberg matrix itself, so
                // the T read back from h has zeros there.
                for (int j = 0; j < n; j++)
                    for (int i = j + 2; i < n; i++) h[(size_t)j * n + i] = 0.0;
                // With compz "V", dhseqr multiplies the Q already in q by the Schur vectors, so q
                // ends as Z with A = Z T Z^T and h holds T.
                dhseqr_("S", "V", &n, &ilo, &ihi, h.data(), &lda, wr.data(), wi.data(), q.data(), &lda, work.data(),
                        &lwork, &info, 1, 1);
                if (info < 0) TakeLapackArgumentError(nullptr, nullptr);  // on the thread that ran it
            },
            n, ilo, ihi, lda, lwork, info, h, q, tau, work, wr, wi))
        return ERR_STOPPED;
    // Positive info from dhseqr means not every eigenvalue converged, which gives the failure
    // text.
    if (info != 0) return LapackFailure(info, kSchurTexts);
    ScaleCells(h.data(), cells, k);
    // Both real results become Complex cells with imaginary part 0, so ArrayToValueMatrix can
    // write them.
    std::vector<Complex> qc = AllocSquareWork(n), tc = AllocSquareWork(n);
    for (size_t i = 0; i < (size_t)n * n; i++) {
        qc[i] = Complex(q[i], 0.0);
        tc[i] = Complex(h[i], 0.0);
    }
    ArrayToValueMatrix(qc.data(), n, n, OutputMatrix(outs, 0));
    ArrayToValueMatrix(tc.data(), n, n, OutputMatrix(outs, 1));
    return 0;
}

}  // namespace

// Two outputs, Q then T. A matrix with only real cells takes RealSchur (quasi-triangular T) unless
// flg is the character 'c'; otherwise ComplexSchur gives triangular T.
StatusWord BuiltinSchur(CValue* x, CValue* flg, CValue* out)
{
    if (!CheckSquareArgument(*x)) return ERR_ARGUMENT_TYPE;
    const CValueMatrix& X = x->Matrix();
    int n = X.Rows();
    // Any flag other than the character 'c', of any type, leaves the choice to the cells.
    bool forceComplex = flg->Type() == VT_CHAR && flg->CharCode() == 'c';
    std::vector<Complex> a;
    bool allReal = false;
    // allReal is filled in by ToComplexArray; non-numeric cells are reported here.
    if (!ToComplexArray(X, a, &allReal)) {
        ReportError() << "Argument must be complex or real square matrix";
        return ERR_ARGUMENT_TYPE;
    }
    // Even a refused matrix leaves two output slots in out.
    if (RefuseNonFinite(a, (size_t)n * n, "Schur")) {
        MakeOutputs(out, 2);
        return ERR_INTERNAL;
    }
    if (allReal && !forceComplex) {
        std::vector<double> h = RealArray((size_t)n * n);
        // Only the real parts are copied, since allReal holds.
        for (size_t i = 0; i < (size_t)n * n; i++) h[i] = a[i].re;
        CValueMatrix& outs = MakeOutputs(out, 2);
        return RealSchur(n, h, outs);
    }
    CValueMatrix& outs = MakeOutputs(out, 2);
    std::vector<Complex> q;
    // ComplexSchur overwrites a with T, which becomes the second output, and fills q with the
    // Schur vectors; nonzero info goes to LapackFailure.
    int info = ComplexSchur(n, a, &q);
    if (info != 0) return LapackFailure(info, kSchurTexts);
    ArrayToValueMatrix(q.data(), n, n, OutputMatrix(outs, 0));
    ArrayToValueMatrix(a.data(), n, n, OutputMatrix(outs, 1));
    return 0;
}

StatusWord BuiltinSchurT(CValue* x, CValue* out)
{
    std::vector<Complex> a;
    if (!ReadSquareComplexArgument(*x, a)) return ERR_ARGUMENT_TYPE;
    int n = x->Matrix().Rows();
    if (RefuseNonFinite(a, (size_t)n * n, "Schur")) return ERR_INTERNAL;
    // nullptr for the vectors asks for T alone, which becomes the single output.
    int info = ComplexSchur(n, a, nullptr);
    if (info != 0) return LapackFailure(info, kSchurTexts);
    out->Clear();
    ArrayToValueMatrix(a.data(), n, n, out->MakeMatrix(0, 0));
    return 0;
}

namespace {

// The Hessenberg form (the cells on and above the first subdiagonal) as the
// second output, and the routines' report; for the real and complex routines.
template <class T>
StatusWord TakeHessenberg(const std::vector<T>& h, int n, int info, CValueMatrix& outs)
{
    // h stays empty when the reduction itself failed, because the copy happens only after it
    // succeeds; then only the error is reported. If the later Q step failed, H is still written
    // before the error is returned.
    if (!h.empty()) {
        CValueMatrix& H = OutputMatrix(outs, 1);
        H.Fill(n, n, CValue(0.0));
        // Example n=3: column 0 takes rows 0 and 1, column 1 takes rows 0 to 2, and column 2 also
        // takes rows 0 to 2, since i < n stops at the last row.
        for (int j = 0; j < n; j++)
            for (int i = 0; i <= j + 1 && i < n; i++) {
                const T& v = h[(size_t)j * n + i];
                if constexpr (std::is_same_v<T, double>)
                    H.Cell(i, j).SetComplex(Complex(v, 0.0));
                else
                    H.Cell(i, j).SetComplex(v);
            }
    }
    // Negative info gives the argument text and positive info the failure text, both ERR_INTERNAL.
    if (info != 0) {
        ForgetArgumentError(info);
        if (info < 0)
            ReportError() << "Hess: One or more argument(s) has invalid value(s)";
        else
            ReportError() << "Failed finding a hessenberg matrix form";
        return ERR_INTERNAL;
    }
    return 0;
}

// BuiltinHess's work for a matrix without imaginary parts: the real routines,
// the same outputs.
StatusWord RealHess(std::vector<double>& a, int n, CValue* out)
{
    // lwork = 64n gives the blocked dgehrd and dorghr room; one array serves both calls.
    int ilo = 1, ihi = n, lda = n, lwork = 64 * n, info = 0;
    std::vector<double> tau = RealArray(n > 1 ? n - 1 : 1), work = RealArray(lwork);
    // The outputs exist before the call, so every failure still returns two slots.
    CValueMatrix& outs = MakeOutputs(out, 2);
    std::vector<double> h;  // the Hessenberg form, before dorghr turns the array into Q
    if (StoppableOn(
            10.0 * n * n * n,
            [](int& n, int& ilo, int& ihi, int& lda, int& lwork, int& info, auto& a, auto& h, auto& tau, auto& work) {
                dgehrd_(&n, &ilo, &ihi, a.data(), &lda, tau.data(), work.data(), &lwork, &info);
                if (info != 0) return;
                // The Hessenberg form is copied here, before dorghr overwrites a with Q.
                h = a;
                dorghr_(&n, &ilo, &ihi, a.data(), &lda, tau.data(), work.data(), &lwork, &info);
                if (info < 0) TakeLapackArgumentError(nullptr, nullptr);  // on the thread that ran it
            },
            n, ilo, ihi, lda, lwork, info, a, h, tau, work))
        return ERR_STOPPED;
    // A nonzero status returns before Q is written to the first output.
    if (const StatusWord status = TakeHessenberg(h, n, info, outs)) return status;
    RealPartsToValueMatrix(a.data(), n, n, OutputMatrix(outs, 0));
    return 0;
}

}  // namespace

// Two outputs, Q then H: all-Real square matrices go through RealHess, and other numeric square
// matrices through zgehrd and zunghr.
StatusWord BuiltinHess(CValue* x, CValue* out)
{
    std::vector<double> r;
    // Only a square all-Real matrix takes the real path; anything else goes to
    // ReadSquareComplexArgument, which reports shape or cell errors.
    if (IsSquareMatrix(*x) && ToRealArray(x->Matrix(), r)) return RealHess(r, x->Matrix().Rows(), out);
    std::vector<Complex> a;
    if (!ReadSquareComplexArgument(*x, a)) return ERR_ARGUMENT_TYPE;
    // lwork = 6n exceeds the n that zgehrd needs and the n-1 that zunghr needs.
    int n = x->Matrix().Rows(), ilo = 1, ihi = n, lda = n, lwork = 6 * n, info = 0;
    std::vector<Complex> tau = ComplexArray(n > 1 ? n - 1 : 1), work = ComplexArray(lwork);
    CValueMatrix& outs = MakeOutputs(out, 2);
    std::vector<Complex> h;  // the Hessenberg form, before zunghr turns the array into Q
    if (StoppableOn(
            10.0 * n * n * n,
            [](int& n, int& ilo, int& ihi, int& lda, int& lwork, int& info, auto& a, auto& h, auto& tau, auto& work) {
                zgehrd_(&n, &ilo, &ihi, a.data(), &lda, tau.data(), work.data(), &lwork, &info);
                if (info != 0) return;
                h = a;
                zunghr_(&n, &ilo, &ihi, a.data(), &lda, tau.data(), work.data(), &lwork, &info);
                if (info < 0) TakeLapackArgumentError(nullptr, nullptr);  // on the thread that ran it
            },
            n, ilo, ihi, lda, lwork, info, a, h, tau, work))
        return ERR_STOPPED;
    if (const StatusWord status = TakeHessenberg(h, n, info, outs)) return status;
    ArrayToValueMatrix(a.data(), n, n, OutputMatrix(outs, 0));
    return 0;
}

namespace {

// QR_FACTORS returns the one packed array the factorization leaves (R on and above the diagonal,
// reflectors below). QR_QR returns Q and R, and QR_QRE returns Q, R and a permutation E from
// column pivoting.
enum QrMode { QR_FACTORS, QR_QR, QR_QRE };

// QrHandler's work for a matrix without imaginary parts: the real routines,
// the same outputs.
StatusWord RealQrHandler(std::vector<double>& a, int m, int n, CValue* out, QrMode mode)
{
    int k = std::min(m, n);
    // lwork is at least 1, so an empty matrix still passes a valid size; 64 * max(m,n) gives the
    // blocked dgeqrf and dorgqr room.
    int lda = m, lwork = std::max(64 * std::max(m, n), 1), info = 0;
    // work is also at least 3n, the fixed workspace that dgeqpf uses without an lwork argument.
    std::vector<double> tau = RealArray(k), work = RealArray(std::max((size_t)lwork, 3 * (size_t)n));
    std::vector<int> jpvt;
    if (mode == QR_QRE) {
        jpvt = IntArray(n);  // every column free
        if (StoppableOn(
                (double)m * n * k,
                [](int& m, int& n, auto& a, int& lda, auto& jpvt, auto& tau, auto& work, int& info) {
                    dgeqpf_(&m, &n, a.data(), &lda, jpvt.data(), tau.data(), work.data(), &info);
                },
                m, n, a, lda, jpvt, tau, work, info))
            return ERR_STOPPED;
    } else {
        if (StoppableOn(
                (double)m * n * k,
                [](int& m, int& n, auto& a, int& lda, auto& tau, auto& work, int& lwork, int& info) {
                    dgeqrf_(&m, &n, a.data(), &lda, tau.data(), work.data(), &lwork, &info);
                },
                m, n, a, lda, tau, work, lwork, info))
            return ERR_STOPPED;
    }
    if (info != 0) return LapackFailure(info, kQrTexts);
    if (mode == QR_FACTORS) {
        out->Clear();
        // The packed result from dgeqrf or dgeqpf, as Real cells, is the only output.
        RealPartsToValueMatrix(a.data(), m, n, out->MakeMatrix(0, 0));
        return 0;
    }
    CValueMatrix& outs = MakeOutputs(out, mode == QR_QRE ? 3 : 2);
    // R is m x n; rows at and past k stay zero through UpperTriangle's Fill.
    UpperTriangle(a.data(), m, m, n, OutputMatrix(outs, 1));
    // Q from the reflectors in the first k columns, grown to m x m.
    std::vector<double> q = RealArray((size_t)m * m, (size_t)m);
    for (int j = 0; j < k; j++)
        for (int i = 0; i < m; i++) q[(size_t)j * m + i] = a[(size_t)j * m + i];
    if (StoppableOn(
            (double)m * m * k,
            [](int& m, int& k, auto& q, int& lda, auto& tau, auto& work, int& lwork, int& info) {
                // Called with m rows, m columns and k reflectors, so Q comes out square even when
                // n < m; lda = m matches q's rows.
                dorgqr_(&m, &m, &k, q.data(), &lda, tau.data(), work.data(), &lwork, &info);
            },
            m, k, q, lda, tau, work, lwork, info))
        return ERR_STOPPED;
    if (info != 0) return LapackFailure(info, kQrTexts);
    RealPartsToValueMatrix(q.data(), m, m, OutputMatrix(outs, 0));
    if (mode == QR_QRE) {
        CValueMatrix& E = OutputMatrix(outs, 2);
        E.Fill(n, n, CValue(0.0));
        for (int j = 0; j < n; j++)
            if (jpvt[j] >= 1 && jpvt[j] <= n) E.Cell(jpvt[j] - 1, j).SetReal(1.0);
    }
    return 0;
}

// The complex counterpart of RealQrHandler, with the same outputs per mode; an all-Real matrix is
// passed to RealQrHandler first.
StatusWord QrHandler(CValue* x, CValue* out, QrMode mode)
{
    if (x->Type() != VT_MATRIX) return ERR_ARGUMENT_TYPE;
    std::vector<double> r;
    if (ToRealArray(x->Matrix(), r)) return RealQrHandler(r, x->Matrix().Rows(), x->Matrix().Cols(), out, mode);
    std::vector<Complex> a;
    // Non-numeric cells return ERR_ARGUMENT_TYPE with no message.
    if (!ToComplexArray(x->Matrix(), a)) return ERR_ARGUMENT_TYPE;
    int m = x->Matrix().Rows(), n = x->Matrix().Cols(), k = std::min(m, n);
    // zgeqrf needs at least n and zungqr at least m (the columns of Q), so max(6n, m) covers both.
    int lda = m, lwork = std::max(6 * n, m), info = 0;
    std::vector<Complex> tau = ComplexArray(k), work = ComplexArray(lwork);
    std::vector<int> jpvt;
    if (mode == QR_QRE) {
        jpvt = IntArray(n);  // every column free
        // zgeqpf uses n complex work cells and 2n real ones, without an lwork argument.
        std::vector<double> rwork = RealArray(2 * (size_t)n);
        if (StoppableOn(
                (double)m * n * k, [](int& m, int& n, auto& a, int& lda, auto& jpvt, auto& tau, auto& work, auto& rwork, int& info) {
                    zgeqpf_(&m, &n, a.data(), &lda, jpvt.data(), tau.data(), work.data(), rwork.data(), &info);
                },
                m, n, a, lda, jpvt, tau, work, rwork, info))
            return ERR_STOPPED;
    } else {
        if (StoppableOn(
                (double)m * n * k, [](int& m, int& n, auto& a, int& lda, auto& tau, auto& work, int& lwork, int& info) {
                    zgeqrf_(&m, &n, a.data(), &lda, tau.data(), work.data(), &lwork, &info);
                },
                m, n, a, lda, tau, work, lwork, info))
            return ERR_STOPPED;
    }
    if (info != 0) return LapackFailure(info, kQrTexts);
    if (mode == QR_FACTORS) {
        out->Clear();
        ArrayToValueMatrix(a.data(), m, n, out->MakeMatrix(0, 0));
        return 0;
    }
    CValueMatrix& outs = MakeOutputs(out, mode == QR_QRE ? 3 : 2);
    UpperTriangle(a.data(), m, m, n, OutputMatrix(outs, 1));
    // Q from the reflectors in the first k columns, grown to m x m.
    std::vector<Complex> q = AllocSquareWork(m);
    for (int j = 0; j < k; j++)
        for (int i = 0; i < m; i++) q[(size_t)j * m + i] = a[(size_t)j * m + i];
    if (StoppableOn(
            (double)m * m * k, [](int& m, int& k, auto& q, int& lda, auto& tau, auto& work, int& lwork, int& info) {
                zungqr_(&m, &m, &k, q.data(), &lda, tau.data(), work.data(), &lwork, &info);
            },
            m, k, q, lda, tau, work, lwork, info))
        return ERR_STOPPED;
    if (info != 0) return LapackFailure(info, kQrTexts);
    ArrayToValueMatrix(q.data(), m, m, OutputMatrix(outs, 0));
    // The same permutation matrix as in the real path, with ones as Real cells.
    if (mode == QR_QRE) {
        CValueMatrix& E = OutputMatrix(outs, 2);
        E.Fill(n, n, CValue(0.0));
        for (int j = 0; j < n; j++)
            if (jpvt[j] >= 1 && jpvt[j] <= n) E.Cell(jpvt[j] - 1, j).SetReal(1.0);
    }
    return 0;
}

}  // namespace

StatusWord BuiltinQr(CValue* x, CValue* out) { return QrHandler(x, out, QR_FACTORS); }
StatusWord BuiltinQrQR(CValue* x, CValue* out) { return QrHandler(x, out, QR_QR); }
StatusWord BuiltinQrQRE(CValue* x, CValue* out) { return QrHandler(x, out, QR_QRE); }

namespace {

// With withP false, the single output is the upper factor R, with R^H R = X, or an error if X is
// not positive definite. With withP true, there are two outputs: the factor of the leading block
// that succeeded, and info.
StatusWord CholHandler(CValue* x, CValue* out, bool withP)
{
    if (!CheckSquareArgument(*x)) return ERR_ARGUMENT_TYPE;
    std::vector<Complex> a;
    std::vector<double> r;
    const bool real = ToRealArray(x->Matrix(), r);
    if (!real && !ToComplexArray(x->Matrix(), a)) return ERR_ARGUMENT_TYPE;
    int n = x->Matrix().Rows(), lda = n, info = 0;
    // Both slots are made before the routine runs, so every later return in the withP case finds
    // them in place.
    if (withP) MakeOutputs(out, 2);
    // A real matrix through the real routine: the same factor.
    if (real ? StoppableOn((double)n * n * n,
                           [](int& n, auto& r, int& lda, int& info) { dpotrf_("U", &n, r.data(), &lda, &info, 1); },
                           n, r, lda, info)
             : StoppableOn((double)n * n * n,
                           [](int& n, auto& a, int& lda, int& info) { zpotrf_("U", &n, a.data(), &lda, &info, 1); },
                           n, a, lda, info))
        return ERR_STOPPED;
    // An argument error is reported in both modes.
    if (info < 0) {
        ForgetArgumentError(info);
        ReportError() << "Cholesky: One or more argument(s) has invalid value(s)";
        return ERR_INTERNAL;
    }
    if (!withP) {
        // Positive info means the leading minor of that order is not positive definite.
        if (info > 0) {
            ReportError() << "Cholesky: Matrix must be positive definite";
            return ERR_INTERNAL;
        }
        out->Clear();
        if (real)
            UpperTriangle(r.data(), n, n, n, out->MakeMatrix(0, 0));
        else
            UpperTriangle(a.data(), n, n, n, out->MakeMatrix(0, 0));
        return 0;
    }
    // The leading block that did factor.
    int q = info > 0 ? info - 1 : n;
    CValueMatrix& outs = out->Matrix();
    if (q > 0 && real)
        UpperTriangle(r.data(), n, q, q, OutputMatrix(outs, 0));
    else if (q > 0)
        UpperTriangle(a.data(), n, q, q, OutputMatrix(outs, 0));
    else
        OutputMatrix(outs, 0);
    // The raw info is the second output.
    outs.Cell(0, 1).SetReal((double)info);
    return 0;
}

}  // namespace

StatusWord BuiltinChol(CValue* x, CValue* out) { return CholHandler(x, out, false); }
StatusWord BuiltinCholRP(CValue* x, CValue* out) { return CholHandler(x, out, true); }

namespace {

// EigHandler's work for a matrix without imaginary parts: the real routine
// gives a conjugate pair as one value and its vector as two real columns,
// which become both values and both vectors, in the same Complex cells.
StatusWord RealEigHandler(NumberVector& ar, int n, CValue* out, bool vectors)
{
    // Left vectors are never computed (jobvl "N"), so vl is one cell with ld 1, the smallest
    // LAPACK accepts; vr likewise when vectors are not wanted.
    int lda = n, ldvl = 1, ldvr = vectors ? n : 1, info = 0;
    std::vector<double> wr = RealArray(n), wi = RealArray(n),
                        vl = RealArray(1), vr = vectors ? RealArray((size_t)n * n, (size_t)n) : RealArray(1), work;
    // The two output slots exist before the call, so a failed run still returns them.
    if (vectors) MakeOutputs(out, 2);
    const char* jobv = vectors ? "V" : "N";
    if (StoppableOn(
            IterativeCost(10.0 * n * n * n),
            [jobv](int& n, auto& a, int& lda, auto& wr, auto& wi, auto& vl, int& ldvl, auto& vr, int& ldvr,
                   auto& work, int& info) {
                // The best work size first: the blocked reduction needs room.
                double best = 0.0;
                // lwork = -1 only asks dgeev for its best work size, placed in best, and computes
                // nothing. The second call then runs with that size.
                int lwork = -1;
                dgeev_("N", jobv, &n, a.data(), &lda, wr.data(), wi.data(), vl.data(), &ldvl, vr.data(), &ldvr, &best,
                       &lwork, &info, 1, 1);
                if (info != 0) return;
                lwork = (int)best;
                work = RealArray((size_t)lwork);
                dgeev_("N", jobv, &n, a.data(), &lda, wr.data(), wi.data(), vl.data(), &ldvl, vr.data(), &ldvr,
                       work.data(), &lwork, &info, 1, 1);
            },
            n, ar, lda, wr, wi, vl, ldvl, vr, ldvr, work, info))
        return ERR_STOPPED;
    if (info != 0) {
        ForgetArgumentError(info);
        ReportError() << "Eig: Solution will not converge";
        return ERR_INTERNAL;
    }
    std::vector<Complex> w = ComplexArray(n);
    // dgeev lists a conjugate pair consecutively, the eigenvalue with positive imaginary part
    // first; w joins wr and wi into one Complex per eigenvalue.
    for (int i = 0; i < n; i++) w[i] = Complex(wr[i], wi[i]);
    if (!vectors) {
        out->Clear();
        ComplexRow(w.data(), n, out->MakeMatrix(0, 0));
        return 0;
    }
    CValueMatrix& outs = out->Matrix();
    ComplexDiagonal(w.data(), n, OutputMatrix(outs, 1));
    bool pairs = false;
    // Any nonzero imaginary part means some vector is stored as a real and imaginary column pair.
    for (int i = 0; i < n; i++) pairs = pairs || wi[i] != 0.0;
    if (!pairs) {
        // With no pairs, the columns of vr are the eigenvectors as they stand.
        RealPartsToValueMatrix(vr.data(), n, n, OutputMatrix(outs, 0));
        return 0;
    }
    std::vector<Complex> v = AllocSquareWork(n);
    for (int j = 0; j < n; j++) {
        const double* re = &vr[(size_t)j * n];
        // A real eigenvalue copies its column. The j + 1 == n guard keeps a lone last column from
        // reading past vr.
        if (wi[j] == 0.0 || j + 1 == n) {
            for (int i = 0; i < n; i++) v[(size_t)j * n + i] = Complex(re[i], 0.0);
            continue;
        }
        // dgeev stores the pair's vectors as vr(:,j) plus or minus i vr(:,j+1). Example n=2, w =
        // [1+2i, 1-2i], columns c0 and c1: V = [c0 + i c1, c0 - i c1].
        const double* im = re + n;
        for (int i = 0; i < n; i++) {
            v[(size_t)j * n + i] = Complex(re[i], im[i]);
            v[(size_t)(j + 1) * n + i] = Complex(re[i], -im[i]);
        }
        // Skips the partner column, which was filled together with column j.
        j++;
    }
    ComplexArrayToPackedValueMatrix(v.data(), n, n, OutputMatrix(outs, 0));
    return 0;
}

// Eigenvalues of a square matrix, as a row, or with vectors as two outputs: V, then the
// eigenvalues on a diagonal. All-Real cells use RealEigHandler, other numeric cells zgeev.
StatusWord EigHandler(CValue* x, CValue* out, bool vectors)
{
    if (!CheckSquareArgument(*x)) return ERR_ARGUMENT_TYPE;
    NumberVector r;
    if (ToRealArray(x->Matrix(), r)) {
        const int n = x->Matrix().Rows();
        if (RefuseNonFinite(r, (size_t)n * n, "Eig")) {
            if (vectors) MakeOutputs(out, 2);
            return ERR_INTERNAL;
        }
        return RealEigHandler(r, n, out, vectors);
    }
    std::vector<Complex> a;
    // Non-numeric cells return ERR_MATRIX_ARGUMENT with no message.
    if (!ToComplexArray(x->Matrix(), a)) return ERR_MATRIX_ARGUMENT;
    // lwork = 2n is zgeev's minimum work; rwork = 2n is its required real work.
    int n = x->Matrix().Rows(), lda = n, lwork = 2 * n, info = 0;
    if (RefuseNonFinite(a, (size_t)n * n, "Eig")) {
        if (vectors) MakeOutputs(out, 2);
        return ERR_INTERNAL;
    }
    int ldvl = 1, ldvr = vectors ? n : 1;
    std::vector<Complex> w = ComplexArray(n), work = ComplexArray(lwork), vl = ComplexArray(1),
                         vr = vectors ? AllocSquareWork(n) : ComplexArray(1);
    std::vector<double> rwork = RealArray(2 * (size_t)n);
    if (vectors) MakeOutputs(out, 2);
    const char* jobv = vectors ? "V" : "N";
    if (StoppableOn(
            IterativeCost(10.0 * n * n * n), [jobv](int& n, auto& a, int& lda, auto& w, auto& vl, int& ldvl, auto& vr, int& ldvr, auto& work,
                   int& lwork, auto& rwork, int& info) {
                zgeev_("N", jobv, &n, a.data(), &lda, w.data(), vl.data(), &ldvl, vr.data(), &ldvr, work.data(),
                       &lwork, rwork.data(), &info, 1, 1);
            },
            n, a, lda, w, vl, ldvl, vr, ldvr, work, lwork, rwork, info))
        return ERR_STOPPED;
    if (info != 0) {
        ForgetArgumentError(info);
        ReportError() << "Eig: Solution will not converge";
        return ERR_INTERNAL;
    }
    if (!vectors) {
        out->Clear();
        ComplexRow(w.data(), n, out->MakeMatrix(0, 0));
        return 0;
    }
    CValueMatrix& outs = out->Matrix();
    // The columns of vr are the right eigenvectors, in the order of w.
    ArrayToValueMatrix(vr.data(), n, n, OutputMatrix(outs, 0));
    ComplexDiagonal(w.data(), n, OutputMatrix(outs, 1));
    return 0;
}

// Generalized eigenvalues of the pencil (x, y) through zggev, with the same output layout as
// EigHandler. Each eigenvalue is formed as alpha / beta.
StatusWord Eig2Handler(CValue* x, CValue* y, CValue* out, bool vectors)
{
    if (!IsSquareMatrix(*x)) {
        ReportError() << "First argument must be a square matrix";
        return ERR_ARGUMENT_TYPE;
    }
    if (!IsSquareMatrix(*y)) {
        ReportError() << "Second argument must be a square matrix";
        return ERR_ARGUMENT_TYPE;
    }
    // Both matrices are square; differing orders get their own message and ERR_FUNCTION_ARGUMENTS.
    if (x->Matrix().Rows() != y->Matrix().Rows()) {
        ReportError() << "Matrices must be a same sizes";
        return ERR_FUNCTION_ARGUMENTS;
    }
    std::vector<Complex> a, b;
    if (!ToComplexArray(x->Matrix(), a) || !ToComplexArray(y->Matrix(), b)) return ERR_MATRIX_ARGUMENT;
    // lwork = 2n is zggev's minimum work, and rwork = 8n its required real work.
    int n = x->Matrix().Rows(), lda = n, lwork = 2 * n, info = 0;
    if (RefuseNonFinite(a, (size_t)n * n, "Eig generalized") || RefuseNonFinite(b, (size_t)n * n, "Eig generalized")) {
        if (vectors) MakeOutputs(out, 2);
        return ERR_INTERNAL;
    }
    int ldvl = 1, ldvr = vectors ? n : 1;
    std::vector<Complex> alpha = ComplexArray(n), beta = ComplexArray(n), work = ComplexArray(lwork),
                         vl = ComplexArray(1), vr = vectors ? AllocSquareWork(n) : ComplexArray(1);
    std::vector<double> rwork = RealArray(8 * (size_t)n);
    if (vectors) MakeOutputs(out, 2);
    const char* jobv = vectors ? "V" : "N";
    if (StoppableOn(
            IterativeCost(10.0 * n * n * n), [jobv](int& n, auto& a, int& lda, auto& b, auto& alpha, auto& beta, auto& vl, int& ldvl, auto& vr,
                   int& ldvr, auto& work, int& lwork, auto& rwork, int& info) {
                // x and y have the same order n, so lda serves as the leading dimension of both.
                zggev_("N", jobv, &n, a.data(), &lda, b.data(), &lda, alpha.data(), beta.data(), vl.data(), &ldvl,
                       vr.data(), &ldvr, work.data(), &lwork, rwork.data(), &info, 1, 1);
            },
            n, a, lda, b, alpha, beta, vl, ldvl, vr, ldvr, work, lwork, rwork, info))
        return ERR_STOPPED;
    if (info != 0) {
        ForgetArgumentError(info);
        ReportError() << "Eig generalized: Solution will not converge";
        return ERR_INTERNAL;
    }
    // zggev returns each eigenvalue as a ratio alpha / beta; the division is done in place in
    // alpha.
    for (int i = 0; i < n; i++) alpha[i] /= beta[i];
    if (!vectors) {
        out->Clear();
        ComplexRow(alpha.data(), n, out->MakeMatrix(0, 0));
        return 0;
    }
    CValueMatrix& outs = out->Matrix();
    ArrayToValueMatrix(vr.data(), n, n, OutputMatrix(outs, 0));
    ComplexDiagonal(alpha.data(), n, OutputMatrix(outs, 1));
    return 0;
}

}  // namespace

StatusWord BuiltinEig(CValue* x, CValue* out) { return EigHandler(x, out, true); }
StatusWord BuiltinEigValues(CValue* x, CValue* out) { return EigHandler(x, out, false); }
StatusWord BuiltinEig2(CValue* x, CValue* y, CValue* out) { return Eig2Handler(x, y, out, true); }
StatusWord BuiltinEig2Values(CValue* x, CValue* y, CValue* out) { return Eig2Handler(x, y, out, false); }

// An estimate of the reciprocal 1-norm condition number: the 1-norm of the matrix, an LU
// factorization, then the condition estimate from the factors. All-Real cells use the d routines
// and other numeric cells the z routines.
StatusWord BuiltinRcond(CValue* x, CValue* out)
{
    if (!CheckSquareArgument(*x)) return ERR_ARGUMENT_TYPE;
    std::vector<Complex> a;
    std::vector<double> r;
    const bool real = ToRealArray(x->Matrix(), r);
    if (!real && !ToComplexArray(x->Matrix(), a)) return ERR_ARGUMENT_TYPE;
    int n = x->Matrix().Rows(), lda = n, info = 0;
    // A NaN cell leaves the condition undefined: NaN, as norm and cond give
    // (the estimate would take the NaN norm for a zero one and answer 0).
    const bool nan = real ? std::any_of(r.begin(), r.end(), [](double v) { return std::isnan(v); })
                          : std::any_of(a.begin(), a.end(), [](const Complex& z) {
                                return std::isnan(z.re) || std::isnan(z.im);
                            });
    if (nan) {
        out->SetReal(NAN);
        return 0;
    }
    // The real path gives dgecon 4n real work and n integers. The complex path gives zgecon 2n
    // complex and 2n real work, and its rwork also serves zlange.
    std::vector<double> rwork = RealArray(real ? 4 * (size_t)n : 2 * (size_t)n);
    std::vector<Complex> work = ComplexArray(real ? 1 : 2 * (size_t)n);
    std::vector<int> ipiv = IntArray(n), iwork = IntArray(real ? n : 1);
    double rc = 0.0;
    // A real matrix through the real routines: the same estimate at a quarter of the work.
    if (real ? StoppableOn(
                   (double)n * n * n,
                   [](int& n, int& lda, int& info, double& rc, auto& r, auto& ipiv, auto& iwork, auto& rwork) {
                       // The norm must be taken before dgetrf overwrites r with its LU factors,
                       // because dgecon needs the norm of the original matrix.
                       double anorm = dlange_("1", &n, &n, r.data(), &lda, rwork.data(), 1);
                       dgetrf_(&n, &n, r.data(), &lda, ipiv.data(), &info);
                       // The factorization's info is cleared, so a singular factor (info > 0)
                       // still goes on to the estimate; only dgecon's info reaches the check
                       // below.
                       info = 0;
                       dgecon_("1", &n, r.data(), &lda, &anorm, &rc, rwork.data(), iwork.data(), &info, 1);
                       if (info < 0) TakeLapackArgumentError(nullptr, nullptr);
                   },
                   n, lda, info, rc, r, ipiv, iwork, rwork)
             : StoppableOn(
            (double)n * n * n,
            [](int& n, int& lda, int& info, double& rc, auto& a, auto& ipiv, auto& work, auto& rwork) {
                double anorm = zlange_("1", &n, &n, a.data(), &lda, rwork.data(), 1);
                zgetrf_(&n, &n, a.data(), &lda, ipiv.data(), &info);
                info = 0;
                zgecon_("1", &n, a.data(), &lda, &anorm, &rc, work.data(), rwork.data(), &info, 1);
                if (info < 0) TakeLapackArgumentError(nullptr, nullptr);  // on the thread that ran it
            },
            n, lda, info, rc, a, ipiv, work, rwork))
        return ERR_STOPPED;
    // Only an argument error of the estimate can make info nonzero here.
    if (info != 0) {
        ForgetArgumentError(info);
        ReportError() << "rcond: Computing error";
        return ERR_INTERNAL;
    }
    out->SetReal(rc);
    return 0;
}

namespace {

// Real generalized Schur form: XX quasi-triangular, YY triangular, Q and Z
// orthogonal, all of Real cells.
StatusWord RealQz(int n, std::vector<double>& a, std::vector<double>& b, CValue* out)
{
    // lwork = 8n + 16 is dgges's minimum work. With sort "N", no selection function or bool work
    // is needed (both nullptr), and sdim stays 0.
    int lda = n, sdim = 0, lwork = 8 * n + 16, info = 0;
    std::vector<double> ar = RealArray(n), ai = RealArray(n), beta = RealArray(n), vsl = RealArray((size_t)n * n),
                        vsr = RealArray((size_t)n * n), work = RealArray(lwork);
    // The four output slots exist before the call, so a failed run still returns them.
    CValueMatrix& outs = MakeOutputs(out, 4);
    if (StoppableOn(
            IterativeCost(30.0 * n * n * n),
            [](int& n, int& lda, int& sdim, int& lwork, int& info, auto& a, auto& b, auto& ar, auto& ai, auto& beta,
               auto& vsl, auto& vsr, auto& work) {
                // Afterwards a holds the quasi-triangular S, b the triangular T, vsl Q and vsr Z,
                // with x = Q S Z^T and y = Q T Z^T.
                dgges_("V", "V", "N", nullptr, &n, a.data(), &lda, b.data(), &lda, &sdim, ar.data(), ai.data(),
                       beta.data(), vsl.data(), &lda, vsr.data(), &lda, work.data(), &lwork, nullptr, &info, 1, 1, 1);
                if (info < 0) TakeLapackArgumentError(nullptr, nullptr);  // on the thread that ran it
            },
            n, lda, sdim, lwork, info, a, b, ar, ai, beta, vsl, vsr, work))
        return ERR_STOPPED;
    if (info != 0) return LapackFailure(info, kQzTexts);
    RealArrayToValueMatrix(a.data(), n, n, OutputMatrix(outs, 0));
    RealArrayToValueMatrix(b.data(), n, n, OutputMatrix(outs, 1));
    RealArrayToValueMatrix(vsl.data(), n, n, OutputMatrix(outs, 2));
    RealArrayToValueMatrix(vsr.data(), n, n, OutputMatrix(outs, 3));
    return 0;
}

}  // namespace

// Four outputs: the two triangular forms, then Q and Z. The character flag 'c' or 'r' forces the
// complex or real routine. Without a character flag, the real routine runs only when both matrices
// have no imaginary parts.
StatusWord BuiltinQz(CValue* x, CValue* y, CValue* flg, CValue* out)
{
    if (!IsSquareMatrix(*x) || !IsSquareMatrix(*y) || x->Matrix().Rows() != y->Matrix().Rows()) {
        ReportError() << "Arguments must be a square matrices of same sizes";
        return ERR_ARGUMENT_TYPE;
    }
    int n = x->Matrix().Rows();
    bool useComplex;
    // Any other character returns ERR_MATRIX_ARGUMENT with no message.
    if (flg->Type() == VT_CHAR) {
        if (flg->CharCode() == 'c')
            useComplex = true;
        else if (flg->CharCode() == 'r')
            useComplex = false;
        else
            return ERR_MATRIX_ARGUMENT;
    } else {
        bool realX = false, realY = false;
        std::vector<Complex> probe;
        // probe only serves to learn realX and realY; the second call overwrites it.
        if (!ToComplexArray(x->Matrix(), probe, &realX) || !ToComplexArray(y->Matrix(), probe, &realY)) {
            ReportError() << "Argument must be complex or real square matrix";
            return ERR_ARGUMENT_TYPE;
        }
        useComplex = !(realX && realY);
    }
    if (!useComplex) {
        std::vector<double> a, b;
        // A forced 'r' with a complex cell fails here, because ToRealArray refuses it.
        if (!ToRealArray(x->Matrix(), a) || !ToRealArray(y->Matrix(), b)) {
            ReportError() << "Argument must be complex or real square matrix";
            return ERR_ARGUMENT_TYPE;
        }
        if (RefuseNonFinite(a, (size_t)n * n, "qz") || RefuseNonFinite(b, (size_t)n * n, "qz")) {
            MakeOutputs(out, 4);
            return ERR_INTERNAL;
        }
        return RealQz(n, a, b, out);
    }
    std::vector<Complex> a, b;
    if (!ToComplexArray(x->Matrix(), a) || !ToComplexArray(y->Matrix(), b)) {
        ReportError() << "Argument must be complex or real square matrix";
        return ERR_ARGUMENT_TYPE;
    }
    if (RefuseNonFinite(a, (size_t)n * n, "qz") || RefuseNonFinite(b, (size_t)n * n, "qz")) {
        MakeOutputs(out, 4);
        return ERR_INTERNAL;
    }
    // lwork = 2n is zgges's minimum work, and rwork = 8n its required real work; vsl and vsr are n
    // x n.
    int lda = n, sdim = 0, lwork = 2 * n, info = 0;
    std::vector<Complex> alpha = ComplexArray(n), beta = ComplexArray(n), vsl = AllocSquareWork(n),
                         vsr = AllocSquareWork(n), work = ComplexArray(lwork);
    std::vector<double> rwork = RealArray(8 * (size_t)n);
    CValueMatrix& outs = MakeOutputs(out, 4);
    if (StoppableOn(
            IterativeCost(30.0 * n * n * n),
            [](int& n, int& lda, int& sdim, int& lwork, int& info, auto& a, auto& b, auto& alpha, auto& beta,
               auto& vsl, auto& vsr, auto& work, auto& rwork) {
                // As in RealQz, sort "N" needs no selection function or bool work. Both triangular
                // results are complex upper triangular.
                zgges_("V", "V", "N", nullptr, &n, a.data(), &lda, b.data(), &lda, &sdim, alpha.data(), beta.data(),
                       vsl.data(), &lda, vsr.data(), &lda, work.data(), &lwork, rwork.data(), nullptr, &info, 1, 1, 1);
                if (info < 0) TakeLapackArgumentError(nullptr, nullptr);  // on the thread that ran it
            },
            n, lda, sdim, lwork, info, a, b, alpha, beta, vsl, vsr, work, rwork))
        return ERR_STOPPED;
    if (info != 0) return LapackFailure(info, kQzTexts);
    ArrayToValueMatrix(a.data(), n, n, OutputMatrix(outs, 0));
    ArrayToValueMatrix(b.data(), n, n, OutputMatrix(outs, 1));
    ArrayToValueMatrix(vsl.data(), n, n, OutputMatrix(outs, 2));
    ArrayToValueMatrix(vsr.data(), n, n, OutputMatrix(outs, 3));
    return 0;
}
