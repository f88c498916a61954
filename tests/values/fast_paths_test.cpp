// The faster routes of the value core give what the general routes give: the
// element loops against the cell operators, the library product against the
// product loop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "interpreter/operator_builtins.h"
#include "support/capture.h"
#include "values/matrix_families.h"
#include "values/numeric_matrix.h"
#include "values/numeric_path.h"
#include "values/real_cells.h"
#include "values/operators.h"
#include "value_builders.h"

using namespace vb;

namespace {

// A 2 x 4 matrix mixing the commonest cell with the others.
CValue Mixed(double base)
{
    // The cells cover a plain Real, negative zero, a Complex, an infinity, a NaN, a fraction,
    // positive zero and a Chr cell, so each operator meets signed zeros, non-finite values and a
    // non-numeric cell in one matrix.
    CValue v;
    CValueMatrix& m = v.MakeMatrix(2, 4);
    m.Cell(0, 0).SetReal(base);
    m.Cell(0, 1).SetReal(-0.0);
    m.Cell(0, 2).SetComplex(Complex(base, -2.0));
    m.Cell(0, 3).SetReal(std::numeric_limits<double>::infinity());
    m.Cell(1, 0).SetReal(std::nan(""));
    m.Cell(1, 1).SetReal(base / 3.0);
    m.Cell(1, 2).SetReal(0.0);
    // The Chr cell sits last, at (1,3), so an operator that fails on it fails after every other
    // cell has been worked.
    m.Cell(1, 3) = Chr('a');
    return v;
}

using InPlace = int (*)(CValue&, const CValue&);

// For each of the four operators, the reference is built one cell at a time with the cell
// operator, and the matrix loop must then leave the same cells and print the same messages.
TEST(FastPaths, ElementLoopsMatchTheCellOperators)
{
    struct Case {
        const char* name;
        int (*loop)(CValueMatrix&, const CValueMatrix&);
        InPlace cell;
    } cases[] = {
        {"+", MatrixAddMatrix, ValueAdd},
        {"-", MatrixSubMatrix, ValueSub},
        {".*", MatrixElemMulMatrix, ValueElemMul},
        {"./", MatrixElemDivMatrix, ValueElemDiv},
    };
    for (const Case& c : cases) {
        CValue a = Mixed(1.5), b = Mixed(-4.25);
        // expected starts as a copy of the left operand and is changed in place, as the loop
        // changes a.
        CValueMatrix expected(a.Matrix());
        std::vector<std::string> expectedMessages;
        {
            // The reference gets its own capture scope, so the later capture holds only the loop's
            // messages.
            CCaptureStream cap;
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 4; ++j) {
                    int st = c.cell(expected.Cell(i, j), b.Matrix().Cell(i, j));
                    // A nonzero status pushes i and j to their limits, which ends both loops at
                    // once; cells after the failing one keep the left operand's value, so the loop
                    // under test must stop at that same cell.
                    if (st) i = 2, j = 4;
                }
            expectedMessages = cap.messages;
        }
        CCaptureStream cap;
        // The loop's status is not checked here; the test compares only its messages and its
        // cells.
        c.loop(a.Matrix(), b.Matrix());
        EXPECT_EQ(cap.messages, expectedMessages) << c.name;
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_TRUE(SameCell(a.Matrix().Cell(i, j), expected.Cell(i, j))) << c.name << " " << i << "," << j;
    }
}

// The copy form writes into a separate empty matrix and leaves the left operand as it is. It must
// give the same status, messages, shape and cells as copying the left operand and then running the
// in-place loop.
TEST(FastPaths, ElementwiseCopyMatchesCopyThenLoop)
{
    struct Case {
        ElementOp op;
        int (*loop)(CValueMatrix&, const CValueMatrix&);
    } cases[] = {{ELEM_ADD, MatrixAddMatrix}, {ELEM_SUB, MatrixSubMatrix},
                 {ELEM_MUL, MatrixElemMulMatrix}, {ELEM_DIV, MatrixElemDivMatrix}};
    // Each case starts from the same a and b, because the reference works on a copy and the form
    // under test only reads a.
    CValue a = Mixed(2.5), b = Mixed(-1.0);
    // A string cell on the right stops .* and ./ in the middle of the matrix.
    b.Matrix().Cell(0, 3) = Str("xy");
    for (const Case& c : cases) {
        CValueMatrix expected(a.Matrix());
        int expectedStatus;
        std::vector<std::string> expectedMessages;
        {
            CCaptureStream cap;
            // The reference: the in-place loop run on a copy of a, giving the expected status,
            // messages and cells.
            expectedStatus = c.loop(expected, b.Matrix());
            expectedMessages = cap.messages;
        }
        CCaptureStream cap;
        CValueMatrix out;
        // out starts empty, so the copy form has to size it to 2 x 4 itself.
        EXPECT_EQ(MatrixElementwiseCopy(out, a.Matrix(), b.Matrix(), c.op), expectedStatus) << c.op;
        EXPECT_EQ(cap.messages, expectedMessages) << c.op;
        ASSERT_EQ(out.Rows(), 2);
        ASSERT_EQ(out.Cols(), 4);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_TRUE(SameCell(out.Cell(i, j), expected.Cell(i, j))) << c.op << " " << i << "," << j;
        EXPECT_EQ(a.Matrix().Cell(0, 0).Real(), 2.5);  // the left operand is only read
    }
}

// The loops that also tell whether every cell came out Real: the same cells,
// status and messages as the plain loops, and the kind of the cells.
TEST(FastPaths, LoopsThatTellAllRealMatchThePlainLoops)
{
    struct Case {
        ElementOp op;
        int (*loop)(CValueMatrix&, const CValueMatrix&);
    } cases[] = {{ELEM_ADD, MatrixAddMatrix}, {ELEM_SUB, MatrixSubMatrix},
                 {ELEM_MUL, MatrixElemMulMatrix}, {ELEM_DIV, MatrixElemDivMatrix}};
    // reals is all Real, and 1e308 overflows under + and .*. wide is 1 x 4, a shape that matches
    // neither reals nor Mixed.
    CValue reals = Mat({{1.5, -0.0, 1e308}, {3, 0, -7}}), wide = Mat({{1, 2, 3, 4}});
    for (const Case& c : cases)
        for (const CValue* right : {&reals, &wide}) {
            CValue a = Mixed(2.5), b = Mixed(-1.0);
            for (bool mixed : {true, false}) {
                // The first pass uses the Mixed operands; the second replaces both with reals, so
                // every cell is Real.
                if (!mixed) a = reals, b = reals;
                const CValueMatrix& rhs = right == &wide ? wide.Matrix() : b.Matrix();
                CValueMatrix expected(a.Matrix()), got(a.Matrix());
                int expectedStatus;
                std::vector<std::string> expectedMessages;
                {
                    CCaptureStream cap;
                    expectedStatus = c.loop(expected, rhs);
                    expectedMessages = cap.messages;
                }
                CCaptureStream cap;
                // allReal goes in as whether the operands are all Real. It must come back true
                // only when they are and the shapes agree.
                bool allReal = !mixed;
                EXPECT_EQ(MatrixElementwise(got, rhs, c.op, allReal), expectedStatus) << c.op;
                EXPECT_EQ(cap.messages, expectedMessages) << c.op;
                EXPECT_EQ(allReal, !mixed && right != &wide) << c.op;
                ASSERT_EQ(got.Cols(), expected.Cols());
                for (int i = 0; i < got.Rows(); ++i)
                    for (int j = 0; j < got.Cols(); ++j) EXPECT_TRUE(SameCell(got.Cell(i, j), expected.Cell(i, j))) << c.op;
                // A mismatched right operand is checked only in the in-place form.
                if (right == &wide) continue;
                CValueMatrix out;
                // The flag is seeded with the opposite of the expected answer, so the copy form
                // passes only if it writes the flag.
                allReal = mixed;
                // Messages are captured here only to keep them out of the test output; they are
                // not compared.
                CCaptureStream quiet;
                MatrixElementwiseCopy(out, a.Matrix(), b.Matrix(), c.op, &allReal);
                EXPECT_EQ(allReal, !mixed) << c.op;
            }
        }
}

TEST(FastPaths, OperandTwiceAndScalarForms)
{
    // x .* x and x + x read each cell before writing it.
    CValue x = Mat({{3, -0.5, 1e300}});
    // The same object is both operands. Worked numbers: 3 * 3 = 9, -0.5 * -0.5 = 0.25, and 1e300 *
    // 1e300 overflows to +infinity.
    ASSERT_EQ(ValueElemMul(x, x), 0);
    EXPECT_EQ(x.Matrix().Cell(0, 0).Real(), 9.0);
    EXPECT_EQ(x.Matrix().Cell(0, 1).Real(), 0.25);
    EXPECT_EQ(x.Matrix().Cell(0, 2).Real(), std::numeric_limits<double>::infinity());

    // Scalar on the left: each cell is scalar op cell, in that order.
    CValue m = Mixed(2.0);
    // ValueMul is included because a scalar Real on the left is expected to act cell by cell here,
    // like .*.
    for (InPlace op : {ValueAdd, ValueSub, ValueMul, ValueElemMul, ValueElemDiv}) {
        CValue s = Real(7.0);
        CValue expected;
        CValueMatrix& e = expected.MakeMatrix(2, 4);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 4; ++j) {
                // Each reference cell starts as the scalar 7, and the matrix cell is applied as
                // the right operand, which keeps 7 - cell and 7 ./ cell in that order.
                e.Cell(i, j) = s;
                CCaptureStream quiet;
                op(e.Cell(i, j), m.Matrix().Cell(i, j));
            }
        CCaptureStream quiet;
        // s starts as a Real and must come back as a matrix of the same shape as m.
        op(s, m);
        ASSERT_EQ(s.Type(), (uint32_t)VT_MATRIX);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_TRUE(SameCell(s.Matrix().Cell(i, j), e.Cell(i, j))) << i << "," << j;
    }

    // The three-operand forms make new matrices of the same numbers.
    CValue a = Mixed(1.25), b = Mixed(0.5);
    // MatrixArith builds a new matrix; each cell must equal ValueSum or ValueDifference of the two
    // matching cells.
    for (ArithOp op : {ARITH_ADD, ARITH_SUB}) {
        CCaptureStream quiet;
        CValueMatrix r = MatrixArith(a.Matrix(), b.Matrix(), op);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 4; ++j) {
                CValue e = op == ARITH_ADD ? ValueSum(a.Matrix().Cell(i, j), b.Matrix().Cell(i, j))
                                           : ValueDifference(a.Matrix().Cell(i, j), b.Matrix().Cell(i, j));
                EXPECT_TRUE(SameCell(r.Cell(i, j), e)) << i << "," << j;
            }
    }
    {
        // A cell that fails (a Real times a Char) ends the walk: nothing is made.
        CCaptureStream cap;
        // Mixed(1.25) has its Chr cell at (1,3), so Real 3 times that cell fails. The result is
        // empty and exactly one message is printed.
        EXPECT_TRUE(ScalarArithMatrix(Real(3.0), a.Matrix(), ARITH_MUL).IsEmpty());
        EXPECT_EQ(cap.messages.size(), 1u);
    }
    // With a Complex in place of the Chr cell, every product succeeds and the whole matrix is
    // made.
    a.Matrix().Cell(1, 3).SetComplex(Complex(1.0, 2.0));
    CValueMatrix q = ScalarArithMatrix(Real(3.0), a.Matrix(), ARITH_MUL);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_TRUE(SameCell(q.Cell(i, j), ValueProduct(Real(3.0), a.Matrix().Cell(i, j)))) << i << "," << j;
}

// BuiltinFvec(start, stop, step) must give 73 points for 0.1:0.1:7.3, 10001 for 0:0.01:100 and 11
// for 1:-0.3:-2, all in one row.
TEST(FastPaths, RealRangePointsAreComputedEachAndStopAtTheEnd)
{
    struct Case {
        double start, stop, step;
        int count;
    };
    for (const Case& c : {Case{0.1, 7.3, 0.1, 73}, Case{0, 100, 0.01, 10001}, Case{1, -2, -0.3, 11}}) {
        CValue start = Real(c.start), stop = Real(c.stop), step = Real(c.step), out;
        ASSERT_EQ(BuiltinFvec(&start, &stop, &step, &out), 0);
        ASSERT_EQ(out.Type(), (uint32_t)VT_MATRIX);
        const CValueMatrix& m = out.Matrix();
        ASSERT_EQ(m.Rows(), 1);
        ASSERT_EQ(m.Cols(), c.count);
        for (int i = 0; i < m.Cols(); ++i) {
            // Each point is start + i * step with a single rounding, not a running sum, so error
            // does not build up over 10001 steps.
            double x = std::fma((double)i, c.step, c.start);
            // A point that rounds past stop in the step's direction is held at stop; with the
            // last-cell check below, the range ends exactly on stop.
            if (c.step > 0 ? x > c.stop : x < c.stop) x = c.stop;
            EXPECT_TRUE(SameCell(m.Cell(0, i), Real(x))) << c.start << " " << i;
        }
        EXPECT_EQ(m.Cell(0, c.count - 1).Real(), c.stop);
    }
}

// The product loop's own result, written out here as the reference.
CComplexMatrix LoopProduct(const CComplexMatrix& a, const CComplexMatrix& b)
{
    // The reference sums the real and imaginary parts separately, each starting from +0.0 and
    // adding the products in order of k.
    CComplexMatrix t(a.Rows(), b.Cols());
    for (int i = 0; i < a.Rows(); i++)
        for (int j = 0; j < b.Cols(); j++) {
            double sr = 0.0, si = 0.0;
            for (int k = 0; k < a.Cols(); k++) {
                Complex p = a.Cell(i, k);
                p *= b.Cell(k, j);
                sr += p.re;
                si += p.im;
            }
            t.Cell(i, j) = Complex(sr, si);
        }
    return t;
}

// Cells come from sin and cos of the seed and indices, so the values are deterministic. When
// complex is false, every imaginary part is exactly 0.
CComplexMatrix Filled(int rows, int cols, double seed, bool complex)
{
    CComplexMatrix m(rows, cols);
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++)
            m.Cell(i, j) = Complex(std::sin(seed * (i + 1) + j), complex ? std::cos(seed * j - i) : 0.0);
    return m;
}

// A 40 x 50 times 50 x 45 product is checked against the loop, once for real inputs and once for
// complex inputs.
TEST(FastPaths, LargeProductsDifferFromTheLoopByRoundingOnly)
{
    for (bool complex : {false, true}) {
        CComplexMatrix a = Filled(40, 50, 0.37, complex), b = Filled(50, 45, 1.13, complex);
        CComplexMatrix ref = LoopProduct(a, b);
        CComplexMatrix c = a * b;
        ASSERT_EQ(c.Rows(), 40);
        ASSERT_EQ(c.Cols(), 45);
        for (int i = 0; i < 40; i++)
            for (int j = 0; j < 45; j++) {
                // The 1e-12 tolerance allows only differences in summation order and rounding.
                EXPECT_NEAR(c.Cell(i, j).re, ref.Cell(i, j).re, 1e-12);
                EXPECT_NEAR(c.Cell(i, j).im, ref.Cell(i, j).im, 1e-12);
                if (!complex) {
                    // The loop's imaginary sums of zeros are exactly +0.
                    EXPECT_EQ(c.Cell(i, j).im, 0.0);
                    // signbit catches -0.0, which the equality check just above accepts.
                    EXPECT_FALSE(std::signbit(c.Cell(i, j).im));
                }
            }
    }
}

TEST(FastPaths, RealProductsWithInfinitiesStayReal)
{
    // Past the library: INF and NaN cells take the loop, which multiplies
    // real operands as reals (no INF * 0 in an imaginary part).
    CComplexMatrix a = Filled(40, 40, 0.5, false), b = Filled(40, 40, 0.25, false);
    // The infinity at a(3,7) reaches every cell of row 3. At (3,1) it must come out as +infinity.
    a.Cell(3, 7) = Complex(std::numeric_limits<double>::infinity(), 0.0);
    // The NaN at b(0,0) makes column 0 of every row NaN.
    b.Cell(0, 0) = Complex(std::nan(""), 0.0);
    CComplexMatrix c = a * b;
    for (int i = 0; i < 40; i++)
        for (int j = 0; j < 40; j++) {
            double s = 0.0;
            // The reference adds the real products only, in the loop's order, so each result must
            // match bit for bit.
            for (int k = 0; k < 40; k++) s += a.Cell(i, k).re * b.Cell(k, j).re;
            const Complex x = c.Cell(i, j);
            // memcmp tells -0 from +0; NaNs are matched with isnan, since their bits may differ.
            EXPECT_TRUE(std::memcmp(&x.re, &s, sizeof s) == 0 || (std::isnan(x.re) && std::isnan(s))) << i << "," << j;
            EXPECT_EQ(x.im, 0.0) << i << "," << j;
            EXPECT_FALSE(std::signbit(x.im));
        }
    EXPECT_EQ(c.Cell(3, 1).re, std::numeric_limits<double>::infinity());
}

// A product of two 36 x 36 Real-cell matrices must give a Complex cell everywhere, with imaginary
// part 0 and real part near the real sum.
TEST(FastPaths, ValueProductOfLargeMatricesIsComplexThroughout)
{
    CValue a, b;
    CValueMatrix& A = a.MakeMatrix(36, 36);
    CValueMatrix& B = b.MakeMatrix(36, 36);
    for (int i = 0; i < 36; i++)
        for (int j = 0; j < 36; j++) {
            A.Cell(i, j).SetReal(i - j * 0.5);
            B.Cell(i, j).SetReal(1.0 / (1 + i + j));
        }
    // c is a copy because ValueMul replaces its left operand with the product.
    CValue c(a);
    ASSERT_EQ(ValueMul(c, b), 0);
    const CValueMatrix& C = c.Matrix();
    for (int i = 0; i < 36; i++)
        for (int j = 0; j < 36; j++) {
            double s = 0.0;
            for (int k = 0; k < 36; k++) s += A.Cell(i, k).Real() * B.Cell(k, j).Real();
            ASSERT_EQ(C.Cell(i, j).Type(), (uint32_t)VT_COMPLEX);
            EXPECT_NEAR(C.Cell(i, j).ComplexRef().re, s, 1e-11);
            EXPECT_EQ(C.Cell(i, j).ComplexRef().im, 0.0);
        }
}

// Cells where (i + j) % 5 == 0, such as (0,0), (1,4) and (2,3), are Complex with zero imaginary
// part; the others are Real. Both kinds must be taken as the same real number.
CValueMatrix RealCells(int rows, int cols, double seed)
{
    CValueMatrix m(rows, cols);
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++) {
            const double x = std::sin(seed * (i + 1) + j * 0.7);
            // This mixes the two cell kinds so the product must read both.
            if ((i + j) % 5 == 0)
                m.Cell(i, j).SetComplex(Complex(x, 0.0));  // read as its real part
            else
                m.Cell(i, j).SetReal(x);
        }
    return m;
}

// Large products write their Complex cells over the work arrays of the
// library's product; each shape puts a different operand beside the result.
TEST(FastPaths, LargeRealCellProductsAreTheLibraryProductInComplexCells)
{
    // The first shape squares a with itself, so both operands are one matrix. The other shapes
    // vary which dimension is largest.
    struct Shape {
        int m, k, n;
        bool same;
    } shapes[] = {{130, 130, 130, true}, {150, 120, 140, false}, {200, 150, 100, false}, {130, 200, 130, false}};
    for (const Shape& s : shapes) {
        CValueMatrix a = RealCells(s.m, s.k, 0.37), b = RealCells(s.k, s.n, 1.13);
        // right is a itself when same is set, so the product sees aliased operands.
        const CValueMatrix& right = s.same ? a : b;
        std::vector<double> A, B, C((size_t)s.m * s.n);
        for (int i = 0; i < s.m; i++)
            for (int j = 0; j < s.k; j++) A.push_back(a.Cell(i, j).GetComplex().re);
        for (int i = 0; i < s.k; i++)
            for (int j = 0; j < s.n; j++) B.push_back(right.Cell(i, j).GetComplex().re);
        // The library product on plain arrays is the reference the cell product must match.
        ASSERT_TRUE(RealArrayProduct(A.data(), B.data(), C.data(), s.m, s.k, s.n));
        CValueMatrix r;
        // A true return means the cell product took this road and filled r.
        ASSERT_TRUE(RealCellMatrixProduct(a, right, r)) << s.m << "x" << s.k << "x" << s.n;
        ASSERT_EQ(r.Rows(), s.m);
        ASSERT_EQ(r.Cols(), s.n);
        for (int i = 0; i < s.m; i++)
            for (int j = 0; j < s.n; j++) {
                const CValue& c = r.Cell(i, j);
                ASSERT_EQ(c.Type(), (uint32_t)VT_COMPLEX);
                const double x = C[(size_t)i * s.n + j];
                // Each result cell must equal the library's number bit for bit, with imaginary
                // part +0.
                ASSERT_EQ(std::memcmp(&c.ComplexRef().re, &x, sizeof x), 0) << i << "," << j;
                ASSERT_EQ(c.ComplexRef().im, 0.0);
                ASSERT_FALSE(std::signbit(c.ComplexRef().im));
            }
        // The cells are ordinary pool cells: dropped on another thread.
        std::thread([&] { r.Free(); }).join();
    }
}

// A product that turns out to take another road leaves no payloads behind.
TEST(FastPaths, RefusedLargeProductsKeepNoPayloads)
{
    // The test is skipped when there is no pool, as the skip message says.
    CCellPool* pool = ComplexCellPool();
    if (!pool) GTEST_SKIP() << "payloads are heap blocks in this build";
    CValueMatrix a = RealCells(300, 300, 0.5);  // more cells than any test frees
    // The carved count before the attempts; a refused product must leave it unchanged.
    const size_t carved = pool->CarvedCells();
    // Round 0 makes the last cell Complex with a nonzero imaginary part; round 1 makes it NaN.
    // Each must refuse the product.
    for (int round = 0; round < 2; ++round) {
        // The last cell read: complex, then not finite.
        if (round)
            a.Cell(299, 299).SetReal(std::nan(""));
        else
            a.Cell(299, 299).SetComplex(Complex(1.0, 2.0));
        CValueMatrix r;
        // A refused product returns false and leaves r empty.
        EXPECT_FALSE(RealCellMatrixProduct(a, a, r));
        EXPECT_TRUE(r.IsEmpty());
        EXPECT_EQ(pool->CarvedCells(), carved);
    }
}

TEST(FastPaths, CopiesOfInlineAndOwnedPayloads)
{
    CValue s = Str("abc");
    // The copy below must carry this Chr cell as it is, alongside the string's own cells.
    s.Cells()[1] = Chr(0xFE, true);
    CValue t(s);
    // The copy must own a separate cell array, not share the source's.
    ASSERT_NE(t.Cells(), s.Cells());
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(SameCell(t.Cells()[i], s.Cells()[i])) << i;
    // Four cells are counted for the three-letter string, the same number the loop above compares.
    EXPECT_EQ(ValueArrayCount(t.Cells()), 4u);

    CValue r = Real(2.5), h;
    h.SetHandle(&r);
    // Copying a handle keeps the same target; it does not copy the target.
    CValue hc(h);
    EXPECT_EQ(hc.HandleTarget(), &r);
    // A Real's number is its payload word: the copy carries it, owning nothing.
    CValue rc(r);
    EXPECT_FALSE(rc.OwnsPayload());
    EXPECT_EQ(rc.Real(), 2.5);
    // Changing r after the copy leaves rc as it was, which shows rc kept its own number.
    r.Real() = 3.5;
    EXPECT_EQ(rc.Real(), 2.5);
}

}  // namespace
