// Factorizations through LAPACK, checked by reconstruction and unitarity
// rather than by the signs or phases of the factors.
#include <atomic>
#include <functional>

#include "matrix_support.h"
#include "values/stop_probe.h"

namespace {

using namespace mt;
using vb::Mat;

// Absolute tolerance for the reconstruction and orthonormality checks. Products that go through
// more factors, such as the generalized eigenproblem, use looser bounds in place of this one.
constexpr double kTol = 1e-12;

// One test input: an m by n matrix, with real or complex cells.
struct Shape {
    int m, n;
    bool complex;
};
// Covers a tall, a wide, a 1 x 1 and a square matrix, mixing real and complex, so the full and
// economy shapes differ in most cases.
const Shape kShapes[] = {{3, 2, false}, {2, 3, true}, {1, 1, false}, {4, 4, true}, {5, 3, true}};

using Decomposition = MatrixLibTest;

// Compares the factors only through U S V^H == A and the unitarity of U and V. The signs and
// phases of the columns of U and V are free, so they are never compared directly.
TEST_F(Decomposition, SvdFactorsReconstructTheMatrix)
{
    for (const Shape& s : kShapes) {
        // Tags every failure inside the loop with the shape, for example "5x3 complex".
        SCOPED_TRACE(testing::Message() << s.m << "x" << s.n << (s.complex ? " complex" : ""));
        CComplexMatrix A = Sample(s.m, s.n, s.complex);
        CValue x = Val(A), full, econ, values;
        // k is the number of singular values. For 5 x 3 it is 3, so the economy U is 5 x 3 and S
        // is 3 x 3.
        const int k = std::min(s.m, s.n);
        ASSERT_EQ(BuiltinSvd(&x, &full), 0);
        // The full form returns a list whose parts 0, 1 and 2 are U, S and V, with S the same m x
        // n shape as A.
        CComplexMatrix U = Num(Part(full, 0)), S = Num(Part(full, 1)), V = Num(Part(full, 2));
        EXPECT_EQ(U.Rows(), s.m);
        EXPECT_EQ(U.Cols(), s.m);
        EXPECT_EQ(S.Rows(), s.m);
        EXPECT_EQ(S.Cols(), s.n);
        EXPECT_EQ(V.Rows(), s.n);
        EXPECT_EQ(V.Cols(), s.n);
        EXPECT_LT(OrthonormalError(U), kTol);
        EXPECT_LT(OrthonormalError(V), kTol);
        EXPECT_LT(MaxDiff(U * S * Adj(V), A), kTol);

        // The economy form drops the columns of U that meet only zero rows of S. The product Ue Se
        // Ve^H must therefore still give back A exactly as the full form does.
        ASSERT_EQ(BuiltinSvd0(&x, &econ), 0);
        CComplexMatrix Ue = Num(Part(econ, 0)), Se = Num(Part(econ, 1)), Ve = Num(Part(econ, 2));
        EXPECT_EQ(Ue.Cols(), k);
        EXPECT_EQ(Se.Rows(), k);
        EXPECT_EQ(Se.Cols(), k);
        EXPECT_EQ(Ve.Rows(), s.n);
        EXPECT_EQ(Ve.Cols(), k);
        EXPECT_LT(OrthonormalError(Ue), kTol);
        EXPECT_LT(OrthonormalError(Ve), kTol);
        EXPECT_LT(MaxDiff(Ue * Se * Adj(Ve), A), kTol);

        // The values-only form gives a 1 x k row of plain reals, not complex cells. It must match
        // the diagonal of the full S.
        ASSERT_EQ(BuiltinSvdValues(&x, &values), 0);
        ASSERT_EQ(values.Type(), (uint32_t)VT_MATRIX);
        ASSERT_EQ(values.Matrix().Rows(), 1);
        ASSERT_EQ(values.Matrix().Cols(), k);
        for (int i = 0; i < k; i++) {
            const CValue& c = values.Matrix().Cell(0, i);
            ASSERT_EQ(c.Type(), (uint32_t)VT_REAL);
            EXPECT_NEAR(c.Real(), S.Cell(i, i).re, kTol);
            // Singular values are real, so the full S must carry exactly zero imaginary parts on
            // its diagonal.
            EXPECT_EQ(S.Cell(i, i).im, 0.0);
            if (i) {
                // Each value may not exceed the one before it, so the row is in nonincreasing
                // order.
                EXPECT_LE(c.Real(), values.Matrix().Cell(0, i - 1).Real());
            }
        }
    }
    // cap collects reported error messages; every successful call above must leave it empty.
    EXPECT_TRUE(cap.messages.empty());
}

TEST_F(Decomposition, SvdOfTheThreeByTwoExampleThroughAnExpression)
{
    CValue v;
    ASSERT_EQ(Eval("svd([1,2;3,4;5,6])", v), 0);
    ASSERT_EQ(v.Matrix().Cols(), 2);
    // Singular values of this matrix: sqrt of the eigenvalues of X'X = [35,44;44,56].
    double tr = 91, det = 35 * 56 - 44 * 44, disc = std::sqrt(tr * tr / 4 - det);
    // With tr = 91 and det = 24, disc = sqrt(2070.25 - 24), about 45.235. The larger value is
    // sqrt(90.735), about 9.525, and the smaller is sqrt(0.265), about 0.514, in that order in the
    // row.
    EXPECT_NEAR(v.Matrix().Cell(0, 0).Real(), std::sqrt(tr / 2 + disc), 1e-12);
    EXPECT_NEAR(v.Matrix().Cell(0, 1).Real(), std::sqrt(tr / 2 - disc), 1e-12);
}

TEST_F(Decomposition, SvdOfNonNumbers)
{
    // A plain string is refused by both forms with a type error and no reported message.
    CValue s(std::string("abc")), out;
    EXPECT_EQ(BuiltinSvd(&s, &out), ERR_ARGUMENT_TYPE);
    EXPECT_EQ(BuiltinSvdValues(&s, &out), ERR_ARGUMENT_TYPE);
    EXPECT_TRUE(cap.messages.empty());

    // A cell that is not a number: [U,S,V] falls back to the value-cell
    // algorithm, the singular values alone refuse.
    CValue x = Mat({{1, 2}, {3, 4}});
    // Only one cell is replaced by a string, so the value stays a matrix, but it is no longer
    // numeric.
    x.Matrix().Cell(0, 1) = CValue(std::string("ab"));
    CValueMatrix U, W, V;
    // The expected status comes from calling the value-cell Svd directly on the same matrix. The
    // builtin is only required to agree with that fallback, whatever it returns.
    int expected = x.Matrix().Svd(U, W, V);
    cap.Reset();
    EXPECT_EQ(BuiltinSvd(&x, &out), expected);
    ASSERT_EQ(out.Type(), (uint32_t)VT_MATRIX);
    // Even through the fallback, the result is a three-part row holding U, S and V.
    EXPECT_EQ(out.Matrix().Cols(), 3);
    cap.Reset();
    // The values-only form has no fallback, so it refuses the mixed matrix outright and reports
    // nothing.
    EXPECT_EQ(BuiltinSvdValues(&x, &out), ERR_ARGUMENT_TYPE);
    EXPECT_TRUE(cap.messages.empty());
}

TEST_F(Decomposition, PseudoInverse)
{
    // For a scalar, pinv is its reciprocal: 1/4 = 0.25, and 1/(2i) = -0.5i, printed as "0-0.5i".
    EXPECT_EQ(EvalReal("pinv(4)"), 0.25);
    CValue v;
    ASSERT_EQ(Eval("pinv(2i)", v), 0);
    EXPECT_EQ(vb::Text(v), "0-0.5i");

    // Full column rank: pinv(A) A = I.
    CComplexMatrix A = Sample(4, 2, true);
    CValue x = Val(A), none, out;
    ASSERT_EQ(BuiltinPinv(&x, &none, &out), 0);
    // The test relies on the 4 x 2 complex sample having full column rank, so pinv(A) acts as a
    // left inverse and gives the 2 x 2 identity.
    EXPECT_LT(MaxDiff(Num(out) * A, Eye(2)), 1e-12);

    // Rank deficient: the Penrose conditions hold with the tiny singular value dropped.
    CValue r = Mat({{1, 2}, {2, 4}});
    // [1,2;2,4] has singular values 5 and 0. Only the zero one is dropped, and two of the Penrose
    // conditions are checked on the result.
    ASSERT_EQ(BuiltinPinv(&r, &none, &out), 0);
    CComplexMatrix R = Num(r), P = Num(out);
    EXPECT_LT(MaxDiff(R * P * R, R), 1e-12);
    EXPECT_LT(MaxDiff(P * R * P, P), 1e-12);

    // A tolerance above every singular value leaves nothing.
    CValue big(100.0);
    // A tolerance of 100 exceeds the only nonzero singular value, 5, so every value is dropped and
    // the result is the 2 x 2 zero matrix.
    ASSERT_EQ(BuiltinPinv(&r, &big, &out), 0);
    EXPECT_LT(MaxDiff(Num(out), CComplexMatrix(2, 2)), 0.0 + 1e-300);
    EXPECT_TRUE(cap.messages.empty());

    // Non-matrix arguments that are not numbers are refused. The message names the type of the
    // argument.
    const struct {
        CValue arg;
        const char* message;
    } bad[] = {
        {CValue(std::string("ab")), "Error: Invalid argument of pinv function; String"},
        {CValue('a'), "Error: Invalid argument of pinv function; Char"},
    };
    for (const auto& b : bad) {
        cap.Reset();
        CValue a(b.arg);
        EXPECT_EQ(BuiltinPinv(&a, &none, &out), ERR_ARGUMENT_TYPE);
        EXPECT_EQ(cap.Text(), b.message);
    }
}

TEST_F(Decomposition, SchurRealAndComplexForms)
{
    // The rotation [0,1;-1,0] has the complex pair +-i as eigenvalues, so a real upper triangular
    // T cannot exist.
    CValue rot = Mat({{0, 1}, {-1, 0}}), none, out;
    ASSERT_EQ(BuiltinSchur(&rot, &none, &out), 0);
    CComplexMatrix X = Num(rot), U = Num(Part(out, 0)), T = Num(Part(out, 1));
    EXPECT_LT(OrthonormalError(U), kTol);
    EXPECT_LT(MaxDiff(U * T * Adj(U), X), kTol);
    // Real path: real cells and a 2 x 2 block for the pair +-i.
    EXPECT_GT(std::fabs(T.Cell(1, 0).re), 0.5);
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++) EXPECT_EQ(T.Cell(i, j).im, 0.0);

    // The char 'c' asks for the complex Schur form. T then becomes triangular, and its diagonal
    // holds +-i, so the imaginary part has magnitude 1.
    CValue c('c');
    ASSERT_EQ(BuiltinSchur(&rot, &c, &out), 0);
    U = Num(Part(out, 0));
    T = Num(Part(out, 1));
    EXPECT_LT(OrthonormalError(U), kTol);
    EXPECT_LT(MaxDiff(U * T * Adj(U), X), kTol);
    EXPECT_LT(BelowDiagonal(T), kTol);
    EXPECT_NEAR(std::fabs(T.Cell(0, 0).im), 1.0, kTol);

    // A complex matrix takes the complex path without the flag.
    CComplexMatrix A = Sample(4, 4, true);
    CValue a = Val(A);
    ASSERT_EQ(BuiltinSchur(&a, &none, &out), 0);
    U = Num(Part(out, 0));
    T = Num(Part(out, 1));
    EXPECT_LT(MaxDiff(U * T * Adj(U), A), 1e-12);
    EXPECT_LT(BelowDiagonal(T), 1e-12);

    // T alone: triangular with the eigenvalues on the diagonal.
    CValue v;
    // The one-output form returns T only, not the pair U and T.
    ASSERT_EQ(Eval("schur([1,2;3,4])", v), 0);
    T = Num(v);
    EXPECT_LT(BelowDiagonal(T), kTol);
    // [1,2;3,4] has trace 5 and determinant -2, so its eigenvalues are (5 +- sqrt(25 + 8))/2.
    // Their order on the diagonal is not fixed, so they are compared through max and min.
    double e1 = (5 + std::sqrt(33.0)) / 2, e2 = (5 - std::sqrt(33.0)) / 2;
    double d0 = T.Cell(0, 0).re, d1 = T.Cell(1, 1).re;
    EXPECT_NEAR(std::fmax(d0, d1), e1, kTol);
    EXPECT_NEAR(std::fmin(d0, d1), e2, kTol);
    EXPECT_TRUE(cap.messages.empty());
}

TEST_F(Decomposition, HessenbergForm)
{
    CComplexMatrix A = Sample(5, 5, true);
    CValue x = Val(A), out;
    ASSERT_EQ(BuiltinHess(&x, &out), 0);
    CComplexMatrix Q = Num(Part(out, 0)), H = Num(Part(out, 1));
    EXPECT_LT(OrthonormalError(Q), kTol);
    EXPECT_LT(MaxDiff(Q * H * Adj(Q), A), 1e-12);
    // Hessenberg form allows one subdiagonal. BelowDiagonal(H, 1) looks only below that line, and
    // the cells there must be exactly zero.
    EXPECT_EQ(BelowDiagonal(H, 1), 0.0);
}

TEST_F(Decomposition, QrForms)
{
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(testing::Message() << s.m << "x" << s.n);
        CComplexMatrix A = Sample(s.m, s.n, s.complex, 3);
        CValue x = Val(A), y, qr, qre;
        // The one-output form returns the factored array itself, with the same m x n shape as A.
        ASSERT_EQ(BuiltinQr(&x, &y), 0);
        EXPECT_EQ(Num(y).Rows(), s.m);
        EXPECT_EQ(Num(y).Cols(), s.n);

        ASSERT_EQ(BuiltinQrQR(&x, &qr), 0);
        CComplexMatrix Q = Num(Part(qr, 0)), R = Num(Part(qr, 1));
        EXPECT_EQ(Q.Rows(), s.m);
        EXPECT_EQ(Q.Cols(), s.m);
        EXPECT_EQ(R.Rows(), s.m);
        EXPECT_EQ(R.Cols(), s.n);
        EXPECT_LT(OrthonormalError(Q), kTol);
        // R must be exactly upper triangular, not just close to it.
        EXPECT_EQ(BelowDiagonal(R), 0.0);
        EXPECT_LT(MaxDiff(Q * R, A), kTol);
        // R's upper part is the factored array's.
        for (int i = 0; i < s.m; i++)
            for (int j = i; j < s.n; j++) EXPECT_EQ(MaxDiff(CComplexMatrix(1, 1, R.Cell(i, j)),
                                                           CComplexMatrix(1, 1, Num(y).Cell(i, j))), 0.0);

        // The three-output form pivots columns. E is an n x n permutation, so A E = Q R.
        ASSERT_EQ(BuiltinQrQRE(&x, &qre), 0);
        Q = Num(Part(qre, 0));
        R = Num(Part(qre, 1));
        CComplexMatrix E = Num(Part(qre, 2));
        ASSERT_EQ(E.Rows(), s.n);
        ASSERT_EQ(E.Cols(), s.n);
        for (int j = 0; j < s.n; j++) {
            double colSum = 0;
            for (int i = 0; i < s.n; i++) {
                // A permutation matrix has only 0 or 1 in each cell and exactly one 1 in each
                // column. For example, a column [0,1,0] sums to 1.
                EXPECT_TRUE(E.Cell(i, j).re == 0.0 || E.Cell(i, j).re == 1.0);
                colSum += E.Cell(i, j).re;
            }
            EXPECT_EQ(colSum, 1.0);
        }
        EXPECT_LT(OrthonormalError(Q), kTol);
        EXPECT_LT(MaxDiff(A * E, Q * R), kTol);
        // With column pivoting, the magnitudes on R's diagonal do not increase. kTol absorbs ties
        // that differ only by rounding.
        for (int i = 1; i < std::min(s.m, s.n); i++)
            EXPECT_LE(ComplexAbsOf(R.Cell(i, i)), ComplexAbsOf(R.Cell(i - 1, i - 1)) + kTol);
    }
    CValue s(std::string("ab")), out;
    EXPECT_EQ(BuiltinQr(&s, &out), ERR_ARGUMENT_TYPE);
    EXPECT_TRUE(cap.messages.empty());
}

TEST_F(Decomposition, Cholesky)
{
    const struct {
        CComplexMatrix x;
    } cases[] = {{Num(Mat({{4, 2}, {2, 3}}))}, {[] {
                     CComplexMatrix m(2, 2);
                     m.Cell(0, 0) = Complex(2, 0);
                     m.Cell(0, 1) = Complex(0, 1);
                     m.Cell(1, 0) = Complex(0, -1);
                     m.Cell(1, 1) = Complex(2, 0);
                     return m;
                 }()}};
    for (const auto& c : cases) {
        CValue x = Val(c.x), out;
        ASSERT_EQ(BuiltinChol(&x, &out), 0);
        CComplexMatrix R = Num(out);
        EXPECT_EQ(BelowDiagonal(R), 0.0);
        EXPECT_LT(MaxDiff(Adj(R) * R, c.x), kTol);
    }
    CValue v;
    ASSERT_EQ(Eval("chol([4,2;2,3])", v), 0);

    CValue indefinite = Mat({{1, 2}, {2, 1}}), out;
    // [1,2;2,1] fails: r11 = 1 and r12 = 2 leave r22^2 = 1 - 4 = -3. The plain form reports this
    // as an internal error.
    EXPECT_EQ(BuiltinChol(&indefinite, &out), ERR_INTERNAL);
    EXPECT_EQ(cap.Text(), "Error: Cholesky: Matrix must be positive definite");

    cap.Reset();
    // The two-output form does not fail on the same matrix. Part 0 holds the factor of the leading
    // 1 x 1 block, [1], and part 1 is 2, the column where the factorization stopped.
    ASSERT_EQ(BuiltinCholRP(&indefinite, &out), 0);
    EXPECT_TRUE(cap.messages.empty());
    EXPECT_EQ(vb::Text(Part(out, 0)), "[1+0i]");
    EXPECT_EQ(vb::Text(Part(out, 1)), "2");

    CValue spd = Mat({{4, 2}, {2, 3}});
    ASSERT_EQ(BuiltinCholRP(&spd, &out), 0);
    // For a positive definite matrix, part 1 is 0 and the factor keeps all 2 rows.
    EXPECT_EQ(vb::Text(Part(out, 1)), "0");
    EXPECT_EQ(Num(Part(out, 0)).Rows(), 2);

    CValue wide = Mat({{1, 2, 3}, {4, 5, 6}});
    EXPECT_EQ(BuiltinChol(&wide, &out), ERR_ARGUMENT_TYPE);
    EXPECT_EQ(cap.Text(), "Error: Argument must be square matrix");
}

TEST_F(Decomposition, Eigenvalues)
{
    CValue v;
    // Eigenvalues come back as a row of complex cells, even for a real diagonal matrix.
    ASSERT_EQ(Eval("eig([2,0;0,3])", v), 0);
    EXPECT_EQ(vb::Text(v), "[2+0i,3+0i]");

    CComplexMatrix A = Sample(4, 4, false, 5);
    CValue x = Val(A), out;
    ASSERT_EQ(BuiltinEig(&x, &out), 0);
    CComplexMatrix V = Num(Part(out, 0)), D = Num(Part(out, 1));
    EXPECT_EQ(BelowDiagonal(D), 0.0);
    // D is checked to be diagonal: zero below its diagonal, and zero below the diagonal of its
    // adjoint, which is zero above its own.
    EXPECT_EQ(BelowDiagonal(Adj(D)), 0.0);
    EXPECT_LT(MaxDiff(A * V, V * D), 1e-12);

    // Generalized: X V = Y V D.
    CComplexMatrix B = Sample(4, 4, true, 7);
    CValue y = Val(B);
    ASSERT_EQ(BuiltinEig2(&x, &y, &out), 0);
    V = Num(Part(out, 0));
    D = Num(Part(out, 1));
    // A real X with a complex Y. The looser 1e-10 allows for the extra factor in the product Y V
    // D.
    EXPECT_LT(MaxDiff(A * V, B * V * D), 1e-10);
    CValue row;
    ASSERT_EQ(BuiltinEig2Values(&x, &y, &row), 0);
    CComplexMatrix W = Num(row);
    ASSERT_EQ(W.Rows(), 1);
    // The values-only generalized form must agree cell by cell with the diagonal of D from the
    // full form, in the same order.
    for (int i = 0; i < 4; i++) EXPECT_LT(MaxDiff(CComplexMatrix(1, 1, W.Cell(0, i)), CComplexMatrix(1, 1, D.Cell(i, i))), 1e-12);
    EXPECT_TRUE(cap.messages.empty());
}

TEST_F(Decomposition, EigenvalueArgumentErrors)
{
    // row is 1 x 2, big is 3 x 3, and str is 2 x 2 with one string cell.
    CValue sq = Mat({{1, 2}, {3, 4}}), row = Mat({{1, 2}}), big = Mat({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), out;
    CValue str = Mat({{1, 2}, {3, 4}});
    str.Matrix().Cell(1, 1) = CValue(std::string("ab"));
    const struct {
        CValue* x;
        CValue* y;
        StatusWord status;
        const char* message;
    } cases[] = {
        {&row, nullptr, ERR_ARGUMENT_TYPE, "Error: Argument must be square matrix"},
        {&str, nullptr, ERR_MATRIX_ARGUMENT, ""},
        {&row, &row, ERR_ARGUMENT_TYPE, "Error: First argument must be a square matrix"},
        {&sq, &row, ERR_ARGUMENT_TYPE, "Error: Second argument must be a square matrix"},
        {&sq, &big, ERR_FUNCTION_ARGUMENTS, "Error: Matrices must be a same sizes"},
        {&sq, &str, ERR_MATRIX_ARGUMENT, ""},
    };
    for (const auto& c : cases) {
        cap.Reset();
        // A null y picks the one-matrix form. Otherwise the generalized form runs with x and y.
        StatusWord st = c.y ? BuiltinEig2Values(c.x, c.y, &out) : BuiltinEigValues(c.x, &out);
        // A cell that is not a number gives ERR_MATRIX_ARGUMENT with an empty message. Shape
        // errors report which argument is wrong.
        EXPECT_EQ(st, c.status) << c.message;
        EXPECT_EQ(cap.Text(), c.message);
    }
}

TEST_F(Decomposition, ReciprocalCondition)
{
    EXPECT_EQ(EvalReal("rcond([1,0,0;0,1,0;0,0,1])"), 1.0);
    // 1 / (||A||1 ||A^-1||1) = 1 / (6 * 3.5).
    EXPECT_NEAR(EvalReal("rcond([1,2;3,4])"), 1.0 / 21.0, 1e-12);
    // [1,2;2,4] is singular, so its reciprocal condition number is exactly 0.
    EXPECT_EQ(EvalReal("rcond([1,2;2,4])"), 0.0);
    CValue s = Mat({{1, 2}}), out;
    EXPECT_EQ(BuiltinRcond(&s, &out), ERR_ARGUMENT_TYPE);
    EXPECT_EQ(cap.Text(), "Error: Argument must be square matrix");
}

TEST_F(Decomposition, QzFactorization)
{
    for (bool complex : {false, true}) {
        SCOPED_TRACE(complex ? "complex" : "real");
        CComplexMatrix A = Sample(3, 3, complex, 2), B = Sample(3, 3, complex, 9);
        CValue x = Val(A), y = Val(B), none, out;
        ASSERT_EQ(BuiltinQz(&x, &y, &none, &out), 0);
        CComplexMatrix XX = Num(Part(out, 0)), YY = Num(Part(out, 1)), Q = Num(Part(out, 2)), Z = Num(Part(out, 3));
        EXPECT_LT(OrthonormalError(Q), kTol);
        EXPECT_LT(OrthonormalError(Z), kTol);
        EXPECT_LT(MaxDiff(Q * XX * Adj(Z), A), 1e-12);
        EXPECT_LT(MaxDiff(Q * YY * Adj(Z), B), 1e-12);
        EXPECT_EQ(BelowDiagonal(YY), 0.0);
        EXPECT_EQ(BelowDiagonal(XX, complex ? 0 : 1), 0.0);
    }
    // 'c' forces the complex form on real matrices: both triangular.
    CValue x = Mat({{0, 1}, {-1, 0}}), y = Mat({{1, 0}, {0, 1}}), c('c'), bad('x'), out;
    ASSERT_EQ(BuiltinQz(&x, &y, &c, &out), 0);
    EXPECT_LT(BelowDiagonal(Num(Part(out, 0))), kTol);
    EXPECT_EQ(BuiltinQz(&x, &y, &bad, &out), ERR_MATRIX_ARGUMENT);
    EXPECT_TRUE(cap.messages.empty());
    CValue small = Mat({{1}}), none;
    // A 1 x 1 second matrix does not match the 2 x 2 first one, so the call fails on size.
    EXPECT_EQ(BuiltinQz(&x, &small, &none, &out), ERR_ARGUMENT_TYPE);
    EXPECT_EQ(cap.Text(), "Error: Arguments must be a square matrices of same sizes");
}

TEST_F(Decomposition, SquareShapeMessages)
{
    CValue wide = Mat({{1, 2, 3}, {4, 5, 6}}), none, out;
    // These handlers share one signature and one message for a 2 x 3 argument.
    StatusWord (*handlers[])(CValue*, CValue*) = {BuiltinSchurT, BuiltinHess, BuiltinChol, BuiltinCholRP,
                                                  BuiltinEig, BuiltinRcond};
    for (auto h : handlers) {
        cap.Reset();
        EXPECT_EQ(h(&wide, &out), ERR_ARGUMENT_TYPE);
        EXPECT_EQ(cap.Text(), "Error: Argument must be square matrix");
    }
    cap.Reset();
    EXPECT_EQ(BuiltinSchur(&wide, &none, &out), ERR_ARGUMENT_TYPE);
    EXPECT_EQ(cap.Text(), "Error: Argument must be square matrix");

    CValue str = Mat({{1, 2}, {3, 4}});
    str.Matrix().Cell(0, 0) = CValue(std::string("ab"));
    // A string cell gets different treatment. The Schur T and Hess handlers report a message,
    // while Chol and Rcond return the same status silently.
    const struct {
        StatusWord (*h)(CValue*, CValue*);
        const char* message;
    } cells[] = {{BuiltinSchurT, "Error: Argument must be complex square matrix"},
                 {BuiltinHess, "Error: Argument must be complex square matrix"},
                 {BuiltinChol, ""},
                 {BuiltinRcond, ""}};
    for (const auto& c : cells) {
        cap.Reset();
        EXPECT_EQ(c.h(&str, &out), ERR_ARGUMENT_TYPE);
        EXPECT_EQ(cap.Text(), c.message);
    }
    cap.Reset();
    // The two-argument Schur reports a third wording for the same mixed matrix.
    EXPECT_EQ(BuiltinSchur(&str, &none, &out), ERR_ARGUMENT_TYPE);
    EXPECT_EQ(cap.Text(), "Error: Argument must be complex or real square matrix");
}

}  // namespace

namespace {

using namespace mt;

// The eigenvalue, Schur, singular value and QZ drivers are not defined on INF
// or NAN (they looped for ever or freed memory they never had): every form
// refuses such a matrix, naming itself, before LAPACK sees it.
TEST_F(MatrixLibTest, IterativeDriversRefuseNonFiniteCells)
{
    CValue none, c('c'), r('r');
    // good is const, while the handlers take non-const pointers. Each generalized case therefore
    // copies it into a local y before the call.
    const CValue good = Val(Sample(3, 3, false, 4));
    for (double bad : {NAN, INFINITY, -INFINITY}) {
        CComplexMatrix A = Sample(3, 3, false);
        // A is real with the bad value in a real cell. Z is complex with it in the imaginary part,
        // so both kinds of cell are tested.
        A.Cell(2, 0) = Complex(bad, 0.0);
        CComplexMatrix Z = Sample(3, 3, true);
        Z.Cell(0, 2) = Complex(1.0, bad);
        for (const CComplexMatrix* m : {&A, &Z}) {
            const struct {
                const char* prefix;
                // Each entry holds the name expected in the message, with a wrapper that gives
                // every handler one call shape.
                std::function<StatusWord(CValue&, CValue&)> call;
            } cases[] = {
                {"Svd", [](CValue& x, CValue& out) { return BuiltinSvd(&x, &out); }},
                {"Svd", [](CValue& x, CValue& out) { return BuiltinSvd0(&x, &out); }},
                {"Svd", [](CValue& x, CValue& out) { return BuiltinSvdValues(&x, &out); }},
                {"pinv", [&](CValue& x, CValue& out) { return BuiltinPinv(&x, &none, &out); }},
                {"Schur", [&](CValue& x, CValue& out) { return BuiltinSchur(&x, &none, &out); }},
                {"Schur", [&](CValue& x, CValue& out) { return BuiltinSchur(&x, &c, &out); }},
                {"Schur", [](CValue& x, CValue& out) { return BuiltinSchurT(&x, &out); }},
                {"Eig", [](CValue& x, CValue& out) { return BuiltinEig(&x, &out); }},
                {"Eig", [](CValue& x, CValue& out) { return BuiltinEigValues(&x, &out); }},
                {"Eig generalized", [&](CValue& x, CValue& out) {
                     CValue y = good;
                     return BuiltinEig2(&x, &y, &out);
                 }},
                {"Eig generalized", [&](CValue& x, CValue& out) {
                     CValue y = good;
                     // In these generalized cases the bad matrix is the second argument, while the
                     // cases before put it first. Both positions are checked.
                     return BuiltinEig2Values(&y, &x, &out);
                 }},
                {"qz", [&](CValue& x, CValue& out) {
                     CValue y = good;
                     return BuiltinQz(&x, &y, &none, &out);
                 }},
                {"qz", [&](CValue& x, CValue& out) {
                     CValue y = good;
                     // The same split holds for qz: the bad matrix comes first with no flag and
                     // second with 'c'.
                     return BuiltinQz(&y, &x, &c, &out);
                 }},
            };
            for (const auto& k : cases) {
                SCOPED_TRACE(k.prefix);
                cap.Reset();
                CValue x = Val(*m), out;
                EXPECT_EQ(k.call(x, out), ERR_INTERNAL);
                // Every refusal is ERR_INTERNAL. Its message has the form "Error: <prefix>: Matrix
                // holds INF or NAN".
                EXPECT_EQ(cap.Text(), std::string("Error: ") + k.prefix + ": Matrix holds INF or NAN");
            }
        }
    }
    // The norm built on the singular values gives INF, or NAN where a cell is NAN, without the driver.
    cap.Reset();
    CValue v;
    // The 2-norm of a matrix with an INF cell is INF, and with a NAN cell it is NAN. Neither case
    // reports an error.
    ASSERT_EQ(Eval("norm([1, INF; 2, 3], 2)", v), 0);
    EXPECT_EQ(v.GetComplex().re, INFINITY);
    ASSERT_EQ(Eval("norm([1, NAN; 2, INF], 2)", v), 0);
    EXPECT_TRUE(std::isnan(v.GetComplex().re));
    EXPECT_TRUE(cap.messages.empty()) << cap.Text();
    // rank counts singular values, which such a matrix does not have: refused as svd refuses it.
    EXPECT_NE(Eval("rank([1, INF; 2, 3])", v), 0);
    EXPECT_EQ(cap.Text(), "Error: Svd: Matrix holds INF or NAN");
}

// Iterative drivers run where Stop ends them whatever the matrix's size: on a
// program thread whose stop is asked, even a 3 x 3 call ends with the stop status.
TEST_F(MatrixLibTest, AStopEndsIterativeCallsOfAnySize)
{
    // The flag is already raised before any call, so each call below must end with ERR_STOPPED
    // even on a 3 x 3 input.
    std::atomic<uint8_t> stop{1};
    SetThreadStopFlag(&stop);
    CValue none, out;
    CValue x = Val(Sample(3, 3, false)), y = Val(Sample(3, 3, false, 4));
    EXPECT_EQ(BuiltinEigValues(&x, &out), ERR_STOPPED);
    EXPECT_EQ(BuiltinEig(&x, &out), ERR_STOPPED);
    EXPECT_EQ(BuiltinEig2Values(&x, &y, &out), ERR_STOPPED);
    EXPECT_EQ(BuiltinSvdValues(&x, &out), ERR_STOPPED);
    EXPECT_EQ(BuiltinSchur(&x, &none, &out), ERR_STOPPED);
    EXPECT_EQ(BuiltinSchurT(&x, &out), ERR_STOPPED);
    EXPECT_EQ(BuiltinQz(&x, &y, &none, &out), ERR_STOPPED);
    EXPECT_EQ(BuiltinPinv(&x, &none, &out), ERR_STOPPED);
    // Without a stop the same calls run to their end (on the helper thread).
    stop = 0;
    EXPECT_EQ(BuiltinEigValues(&x, &out), 0);
    EXPECT_EQ(out.Matrix().Cols(), 3);
    EXPECT_EQ(BuiltinQz(&x, &y, &none, &out), 0);
    // stop is a local. Clearing the registration keeps the thread from holding a pointer to it
    // after the test returns.
    SetThreadStopFlag(nullptr);
    EXPECT_TRUE(cap.messages.empty()) << cap.Text();
}

// Non-finite cells end every handler with a result or a reported failure.
TEST_F(MatrixLibTest, NonFiniteCellsEndCleanly)
{
    for (double bad : {NAN, INFINITY}) {
        CComplexMatrix A = Sample(3, 3, false);
        A.Cell(1, 1) = Complex(bad, 0.0);
        // Each handler is only required to return. The status may be success, an internal error or
        // a type error, never a hang or any other status.
        StatusWord (*one[])(CValue*, CValue*) = {BuiltinSvd,  BuiltinSvd0, BuiltinSvdValues, BuiltinSchurT,
                                                 BuiltinHess, BuiltinQr,   BuiltinQrQR,      BuiltinQrQRE,
                                                 BuiltinChol, BuiltinCholRP, BuiltinEig,     BuiltinEigValues,
                                                 BuiltinRcond, BuiltinDet, BuiltinInv,       BuiltinOrth,
                                                 BuiltinLu,   BuiltinSvdOld, BuiltinEign,    BuiltinEignValues,
                                                 BuiltinExpm, BuiltinLogm, BuiltinSqrtm};
        for (auto h : one) {
            CValue x = Val(A), out;
            StatusWord st = h(&x, &out);
            EXPECT_TRUE(st == 0 || st == ERR_INTERNAL || st == ERR_ARGUMENT_TYPE) << st;
        }
        CValue x = Val(A), y = Val(Sample(3, 3, false, 4)), none, out;
        // For these calls the status is ignored. The test only checks that each call comes back at
        // all.
        BuiltinPinv(&x, &none, &out);
        BuiltinSchur(&x, &none, &out);
        BuiltinEig2(&x, &y, &out);
        BuiltinQz(&x, &y, &none, &out);
        CValue fun(std::string("exp"));
        BuiltinFunm(&x, &fun, &out, &block);
    }
}

}  // namespace
