/*
 * Exercises the value-cell matrix algebra: sums, pivot search, products and quotients,
 * determinants, inversion, solving, LU and cell maps. It also checks how whole-matrix operations
 * behave when a cell is not a number. Matrices are built with Mat, changed through CValueMatrix
 * members or free functions, and read back as Text or by cell, with Wrap giving a bare
 * CValueMatrix result a CValue to print from. The inverse is checked against CComplexMatrix fed
 * the same cells, and LU against P*A = L*U. The failure tests plant a structure, string, byte or
 * pointer cell, sometimes a level down, and require status 10 or an empty value with exactly one
 * message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "support/capture.h"
#include "values/matrix_families.h"
#include "values/numeric_matrix.h"
#include "values/operators.h"
#include "values/power.h"
#include "values/value_elimination.h"
#include "values/value_matrix.h"
#include "value_builders.h"

using namespace vb;

namespace {

// Hands m to a new CValue by swapping it with the empty matrix that MakeMatrix(0, 0) creates.
CValue Wrap(CValueMatrix&& m)
{
    CValue v;
    v.MakeMatrix(0, 0).Swap(m);
    return v;
}

TEST(ValueMatrixSums, TraceAndSumAll)
{
    CValue out;
    Mat({{1, 2}, {3, 4}}).Matrix().Trace(out);
    EXPECT_EQ(Text(out), "5");
    // On a 2 by 3 matrix the trace sums the diagonal that exists, 1 + 5 = 6, and on an empty
    // matrix it is 0.
    Mat({{1, 2, 3}, {4, 5, 6}}).Matrix().Trace(out);
    EXPECT_EQ(Text(out), "6");
    CValueMatrix().Trace(out);
    EXPECT_EQ(Text(out), "0");

    CValue m = Mat({{1, 2}, {3, 4}});
    m.Matrix().Cell(1, 1) = Cx(0, 2);
    // One Complex cell makes the sum complex: 1 + 2 + 3 + 2i = 6+2i.
    m.Matrix().SumAll(out);
    EXPECT_EQ(Text(out), "6+2i");
    CValueMatrix().SumAll(out);
    EXPECT_EQ(Text(out), "0");
}

TEST(ValueMatrixSums, SwapPivotRow)
{
    CValue m = Mat({{1, 9}, {3, 8}, {-5, 7}});
    // Column 0's largest modulus is |-5| in row 2, so that row is swapped up and 2 returned; on
    // the second call the pivot is already on top, so the result is 0.
    EXPECT_EQ(m.Matrix().SwapPivotRow(0), 2);
    EXPECT_EQ(Text(m), "[-5,7;3,8;1,9]");
    EXPECT_EQ(m.Matrix().SwapPivotRow(0), 0);
    CValue z = Mat({{0, 1}, {0, 2}});
    // A column of zeros has no pivot, which is signalled by -1.
    EXPECT_EQ(z.Matrix().SwapPivotRow(0), -1);
    CValue tie = Mat({{2, 0}, {1, 0}, {-2, 0}});
    // The moduli are 2, 2 and 2, with the middle one complex, so no row beats row 0.
    tie.Matrix().Cell(1, 0) = Cx(0, 2);
    EXPECT_EQ(tie.Matrix().SwapPivotRow(0), 0);  // the first of equal moduli stays
}

TEST(ValueMatrixProducts, MemberForms)
{
    CValue a = Mat({{1, 2}, {3, 4}});
    // [1,2;3,4] times [5;6] is [1*5+2*6; 3*5+4*6] = [17;39], and the result replaces a with its
    // new 2 by 1 shape.
    EXPECT_EQ(a.Matrix().Multiply(Mat({{5}, {6}}).Matrix()), 0);
    EXPECT_EQ(Text(a), "[17;39]");

    CValue same = Mat({{1, 2}});
    // Two 1 by 2 matrices cannot be multiplied as matrices but have the same size, so Multiply
    // goes cell by cell: [1*3, 2*4] = [3,8].
    EXPECT_EQ(same.Matrix().Multiply(Mat({{3, 4}}).Matrix()), 0);
    EXPECT_EQ(Text(same), "[3,8]");

    CCaptureStream cap;
    CValue bad = Mat({{1, 2}});
    // 1 by 2 times 3 by 2 neither agrees nor matches in size, so the status is 10 and a keeps
    // [1,2].
    EXPECT_EQ(bad.Matrix().Multiply(Mat({{1, 2}, {3, 4}, {5, 6}}).Matrix()), 10);
    EXPECT_EQ(Text(bad), "[1,2]");
    EXPECT_EQ(cap.Text(), "Error: Multiplication, matrix dimensions must be an agree");

    CValueMatrix q;
    // 2 divided by diag(2,4) is 2 times diag(0.5, 0.25), which is [1,0;0,0.5], written into the
    // empty q.
    EXPECT_EQ(q.ScalarDivide(Real(2), Mat({{2, 0}, {0, 4}}).Matrix()), 0);
    EXPECT_EQ(Text(Wrap(std::move(q))), "[1,0;0,0.5]");
    CValueMatrix r;
    EXPECT_EQ(r.ScalarDivide(Real(1), Mat({{4}}).Matrix()), 0);  // 1 x 1: plain quotient
    EXPECT_EQ(Text(Wrap(std::move(r))), "[0.25]");

    CValue d = Mat({{1, 2}, {3, 4}});
    // Right division by diag(2,4) divides column 0 by 2 and column 1 by 4: [1/2, 2/4; 3/2, 4/4].
    EXPECT_EQ(d.Matrix().DivideRight(Mat({{2, 0}, {0, 4}}).Matrix()), 0);
    EXPECT_EQ(Text(d), "[0.5,0.5;1.5,1]");
    CValue v = Mat({{2, 9}});
    // Two rows of the same size divide cell by cell: [2/4, 9/3] = [0.5,3].
    EXPECT_EQ(v.Matrix().DivideRight(Mat({{4, 3}}).Matrix()), 0);
    EXPECT_EQ(Text(v), "[0.5,3]");
}

TEST(ValueElimination, Determinants)
{
    CCaptureStream cap;
    // The determinant of [1,2;3,4] is 1*4 - 2*3 = -2. The swap matrix needs one row exchange and
    // gives -1, and the singular matrix gives 0 without any message.
    EXPECT_EQ(Text(Mat({{1, 2}, {3, 4}}).Matrix().DetValue()), "-2");
    EXPECT_EQ(Text(Mat({{0, 1}, {1, 0}}).Matrix().DetValue()), "-1");
    EXPECT_EQ(Text(Mat({{0, 1}, {0, 2}}).Matrix().DetValue()), "0");
    EXPECT_EQ(cap.Text(), "");

    CValue m = Mat({{1, 2, 3}, {4, 5, 6}});
    CValue det;
    // Det still returns a value, printed as 0, while the error names the 2 by 3 shape.
    EXPECT_EQ(Text(m.Matrix().Det(det)), "0");
    EXPECT_EQ(cap.Text(), "Error: Argument of det function must be a square matrix vs (2,3)");
}

TEST(ValueElimination, InverseMatchesTheComplexTwin)
{
    // Mixed Real and Complex cells; the value and complex routines take the same steps.
    CValue m = Mat({{2, 1, 0}, {1, 3, 1}, {0, 1, 4}});
    m.Matrix().Cell(0, 2) = Cx(0, 1);
    m.Matrix().Cell(2, 0) = Cx(1, -1);
    // The complex twin is filled with GetComplex of each cell, so both routines start from the
    // same numbers.
    CComplexMatrix c(3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) c.Cell(i, j) = m.Matrix().Cell(i, j).GetComplex();

    CValueMatrix inv(m.Matrix());
    ASSERT_EQ(inv.Invert(), 0);
    ASSERT_EQ(c.Invert(), 0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            Complex v = inv.Cell(i, j).GetComplex();
            EXPECT_NEAR(v.re, c.Cell(i, j).re, 1e-14);
            EXPECT_NEAR(v.im, c.Cell(i, j).im, 1e-14);
        }

    // Real cells stay Real, and a cyclic permutation inverts to its transpose.
    CValue p = Mat({{0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {1, 0, 0, 0}});
    // Row i of p has its 1 in column i+1 mod 4, so its inverse, the transpose, has its 1 in column
    // i-1 mod 4, as the expected Text shows.
    ASSERT_EQ(InvertValueMatrix(p.Matrix()), 0);
    EXPECT_EQ(Text(p), "[0,0,0,1;1,0,0,0;0,1,0,0;0,0,1,0]");
}

TEST(ValueElimination, SingularAndNonSquareInverse)
{
    CCaptureStream cap;
    CValue s = Mat({{1, 2}, {2, 4}});
    // A singular matrix still returns status 0, but it posts a warning.
    EXPECT_EQ(s.Matrix().Invert(), 0);
    EXPECT_EQ(cap.Text(), "Warning: Inverse: Matrix is close to singular or badly scaled");
    cap.Reset();
    CValue r = Mat({{1, 2, 3}});
    EXPECT_EQ(r.Matrix().Invert(), 10);
    EXPECT_EQ(cap.Text(), "Error: Inversion of not-square matrix");
}

TEST(ValueElimination, SolveAndLU)
{
    CValueMatrix x;
    // [2,1;1,3] has determinant 5, so x = (3*3 - 1*5)/5 = 0.8 and y = (2*5 - 1*3)/5 = 1.4.
    ASSERT_EQ(Mat({{2, 1}, {1, 3}}).Matrix().Solve(Mat({{3}, {5}}).Matrix(), x), 0);
    ASSERT_EQ(x.Rows(), 2);
    EXPECT_NEAR(x.Cell(0, 0).GetComplex().re, 0.8, 1e-15);
    EXPECT_NEAR(x.Cell(1, 0).GetComplex().re, 1.4, 1e-15);

    CCaptureStream cap;
    // The test expects a right-hand side with two columns to be refused with status 10.
    EXPECT_EQ(Mat({{2, 1}, {1, 3}}).Matrix().Solve(Mat({{3, 1}, {5, 1}}).Matrix(), x), 10);
    EXPECT_EQ(cap.Text(), "Error: Solving a system of linear equations, matrices must be agree");

    CValue a = Mat({{1, 2}, {3, 4}, {5, 7}});
    CValueMatrix l, u, p;
    // For a 3 by 2 matrix, L is 3 by 2, U has two rows and P has three, and the loop below checks
    // P*A against L*U cell by cell.
    ASSERT_EQ(a.Matrix().LU(l, u, p), 0);
    EXPECT_EQ(l.Rows(), 3);
    EXPECT_EQ(l.Cols(), 2);
    EXPECT_EQ(u.Rows(), 2);
    EXPECT_EQ(p.Rows(), 3);
    CValue pa = Wrap(MatrixProduct(p, a.Matrix()));
    CValue lu = Wrap(MatrixProduct(l, u));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            EXPECT_NEAR(pa.Matrix().Cell(i, j).Real(), lu.Matrix().Cell(i, j).Real(), 1e-14);
}

TEST(MatrixFamilies, CellFunctionsAndNaNSearch)
{
    CValue m = Mat({{1, -2}});
    // MapValueCells gives a new matrix of ValueNegated applied to each cell.
    EXPECT_EQ(Text(Wrap(MapValueCells(m.Matrix(), ValueNegated))), "[-1,2]");
    auto isNaN = [](const CValue& v) { return v.Type() == VT_REAL && std::isnan(v.Real()) ? 1 : 0; };
    // MatrixHasNaN returns 1 once the predicate holds for some cell, so the result is 0 until cell
    // (0,1) is set to NaN.
    EXPECT_EQ(MatrixHasNaN(m.Matrix(), isNaN), 0);
    m.Matrix().Cell(0, 1).SetReal(std::nan(""));
    EXPECT_EQ(MatrixHasNaN(m.Matrix(), isNaN), 1);
}

// ---- the first failing cell ends a whole-matrix operation -------------------
// One message, a failing status (or an empty value from the three-operand
// forms), and an operand the caller keeps left as it was.
CValue Record()
{
    CValue r;
    r.MakeStruct();
    return r;
}

// m with cell (r, c) replaced by v.
CValue With(CValue m, int r, int c, const CValue& v)
{
    m.Matrix().Cell(r, c) = v;
    return m;
}

// [x] as a one-cell matrix, for cells a level down.
CValue Nest(const CValue& x) { return With(Mat({{0}}), 0, 0, x); }

// Types and numbers all the way down, so that a kept operand is seen whole.
std::string Whole(const CValue& v)
{
    // Structures print as S and other non-matrix cells by CellText. Cells are joined with , within
    // a row and ; before each new row, so a structure at (0,1) of [1,2;3,4] gives [1,S;3,4].
    if (v.Type() != VT_MATRIX) return v.Type() == VT_STRUCT ? "S" : CellText(v);
    const CValueMatrix& m = v.Matrix();
    std::string s = "[";
    for (int i = 0; i < m.Rows(); ++i)
        for (int j = 0; j < m.Cols(); ++j) s += (i || j ? (j ? "," : ";") : "") + Whole(m.Cell(i, j));
    return s + "]";
}

TEST(CellFailure, InPlaceOperatorsStopAtTheFirstFailingCell)
{
    // square has a structure at (0,1) of [1,2;3,4], and nestedSquare has [S] there, one level
    // down.
    const CValue square = With(Mat({{1, 2}, {3, 4}}), 0, 1, Record());
    const CValue nestedSquare = With(Mat({{1, 2}, {3, 4}}), 0, 1, Nest(Record()));
    // The expected message names the step that first meets the bad cell, left operand type first.
    // Powers of -1 and divisions by square fail at operator >, the nested -1 and nested division
    // at an addition, and the others at a multiplication.
    const struct {
        const char* name;
        int (*op)(CValue&, const CValue&);
        CValue a, b;
        const char* message;
    } cases[] = {
        {"scalar ^ square", ValuePower, Real(2), Nest(Record()),
         "Error: Calculating a multiplication, Struct and Real type"},
        {"complex ^ square", ValuePower, Cx(1, 2), With(Mat({{1, 2}, {3, 4}}), 0, 1, Chr(0x41, true)),
         "Error: Calculating a multiplication, Char and Complex type"},
        {"square ^ -1", ValuePower, square, Real(-1), "Error: Calculating an operator >, Struct and Real type"},
        {"square ^ 0.5", ValuePower, square, Real(0.5), "Error: Calculating a multiplication, Real and Struct type"},
        {"square ^ complex", ValuePower, With(Mat({{1, 2}, {3, 4}}), 0, 1, Str("ab")), Cx(1, 2),
         "Error: Calculating a multiplication, Real and String type"},
        {"nested square ^ 0.5", ValuePower, With(Mat({{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}), 0, 1, Nest(Record())),
         Real(0.5), "Error: Calculating a multiplication, Real and Struct type"},
        {"nested square ^ -1", ValuePower, nestedSquare, Real(-1),
         "Error: Calculating an addition, Real and Struct type"},
        {"scalar / square", ValueDiv, Real(1), square, "Error: Calculating an operator >, Struct and Real type"},
        {"row / square", ValueDiv, Mat({{1, 2}}), square, "Error: Calculating an operator >, Struct and Real type"},
        {"scalar / nested square", ValueDiv, Real(2), nestedSquare,
         "Error: Calculating an addition, Real and Struct type"},
        {"nested product", ValueMul, Nest(Record()), Nest(Record()),
         "Error: Calculating a multiplication, Struct and Struct type"},
        {"nested strings product", ValueMul, Nest(Str("ab")), Nest(Str("ab")),
         "Error: Calculating a multiplication, String and String type"},
        {"nested cell times matrix", ValueMul, nestedSquare, Mat({{1, 2}, {3, 4}}),
         "Error: Calculating a multiplication, Struct and Real type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // a is a copy, so the in-place operator cannot change the table row, and Whole(a) can be
        // compared with c.a.
        CValue a = c.a;
        CCaptureStream cap;
        EXPECT_EQ(c.op(a, c.b), 10);
        // ASSERT ends this case before messages[0] is read when the count is wrong.
        ASSERT_EQ(cap.messages.size(), 1u) << cap.Text();
        EXPECT_EQ(cap.messages[0], c.message);
        // A scalar on the left and the product and quotients are made aside.
        if (c.op != ValuePower || c.a.Type() != VT_MATRIX) EXPECT_EQ(Whole(a), Whole(c.a));
    }
}

TEST(CellFailure, ThreeOperandFormsGiveNothing)
{
    const CValue square = With(Mat({{1, 2}, {3, 4}}), 0, 1, Record());
    const struct {
        const char* name;
        CValue (*op)(const CValue&, const CValue&);
        CValue a, b;
    } cases[] = {
        {"product of nested cells", ValueProduct, Nest(Record()), Nest(Record())},
        {"product of nested strings", ValueProduct, Nest(Str("ab")), Nest(Str("ab"))},
        {"scalar times nested", ValueProduct, Real(2), Nest(Nest(Record()))},
        {"sum of nested cells", ValueSum, Nest(Nest(Record())), Nest(Nest(Real(1)))},
        {"scalar over square", ValueQuotient, Real(1), square},
        {"matrix over square", ValueQuotient, Mat({{1, 2}, {3, 4}}), square},
        {"square to a root", ValuePowerOf, square, Real(0.5)},
        {"square to -1", ValuePowerOf, square, Real(-1)},
        {"scalar to a square", ValuePowerOf, Real(2), square},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCaptureStream cap;
        // Each three-operand form must return an empty value and post exactly one message, whether
        // the bad cell is in the left operand, in the right one or two levels down.
        EXPECT_TRUE(c.op(c.a, c.b).IsEmpty());
        EXPECT_EQ(cap.messages.size(), 1u) << cap.Text();
    }
}

TEST(CellFailure, EliminationAndDecompositionsStopWithTheCell)
{
    // Both bad matrices share one 3 by 3 base, and each of the eight kernels must return 10 with
    // one message for both.
    const CValue square = With(Mat({{1, 2, 0}, {3, 4, 1}, {0, 1, 5}}), 0, 1, Record());
    const CValue nested = With(Mat({{1, 2, 0}, {3, 4, 1}, {0, 1, 5}}), 1, 1, Nest(Str("ab")));
    CValueMatrix a, b, c;
    CValue det;
    const struct {
        const char* name;
        std::function<int(CValueMatrix&)> run;
    } cases[] = {
        {"inverse", [](CValueMatrix& m) { return m.Invert(); }},
        {"determinant", [&](CValueMatrix& m) { return m.Determinant(det); }},
        {"LU", [&](CValueMatrix& m) { return m.LU(a, b, c); }},
        {"solve", [&](CValueMatrix& m) { return m.Solve(Mat({{1}, {2}, {3}}).Matrix(), a); }},
        {"exponential", [&](CValueMatrix& m) { return m.Expm(a); }},
        {"eigenvalues", [&](CValueMatrix& m) { return m.EigValues(a); }},
        {"eigenvectors", [&](CValueMatrix& m) { return m.EigDecompose(a, b); }},
        {"singular values", [&](CValueMatrix& m) { return m.Svd(a, b, c); }},
    };
    for (const CValue* bad : {&square, &nested})
        for (const auto& k : cases) {
            SCOPED_TRACE(std::string(k.name) + (bad == &square ? "" : ", nested"));
            // A fresh copy for each kernel, since Invert, among them, works in place.
            CValue m = *bad;
            CCaptureStream cap;
            EXPECT_EQ(k.run(m.Matrix()), 10);
            EXPECT_EQ(cap.messages.size(), 1u) << cap.Text();
        }
}

// A refused cell that no step combines with a number (alone, or its whole
// column, where the column's size is taken first) still ends the value-cell
// decompositions, with one message.
TEST(CellFailure, RefusedColumnsEndTheValueKernels)
{
    CValue pointer;
    pointer.SetPointer(nullptr);
    const struct {
        const char* name;
        CValue m;
    } matrices[] = {
        {"structure", With(Mat({{0}}), 0, 0, Record())},
        {"string", With(Mat({{0}}), 0, 0, Str("ab"))},
        {"binary string", With(Mat({{0}}), 0, 0, Bin({0x41, 0x42}))},
        {"nested", With(Mat({{0}}), 0, 0, Nest(Record()))},
        {"column", With(With(Mat({{0, 1}, {0, 2}}), 0, 0, Record()), 1, 0, Record())},
        {"pointer column", With(With(Mat({{1, 0}, {2, 0}}), 0, 1, pointer), 1, 1, pointer)},
    };
    CValueMatrix a, b, c;
    const struct {
        const char* name;
        std::function<int(CValueMatrix&)> run;
    } kernels[] = {
        {"singular values", [&](CValueMatrix& m) { return m.Svd(a, b, c); }},
        {"eigenvalues", [&](CValueMatrix& m) { return m.EigValues(a); }},
        {"eigenvectors", [&](CValueMatrix& m) { return m.EigDecompose(a, b); }},
    };
    for (const auto& m : matrices)
        for (const auto& k : kernels) {
            SCOPED_TRACE(std::string(k.name) + ", " + m.name);
            // A fresh copy for each kernel, which must return 10 with one message.
            CValue w = m.m;
            CCaptureStream cap;
            EXPECT_EQ(k.run(w.Matrix()), 10);
            EXPECT_EQ(cap.messages.size(), 1u) << cap.Text();
        }
}

}  // namespace
