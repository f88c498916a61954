/*
 * Tests the value arithmetic operators in three forms: in-place forms that change the left operand
 * and return a status, three-operand forms that return a new value, and the matrix element loops.
 * Each case runs under a CCaptureStream, which collects the printed messages, then compares the
 * status, the Text() rendering of the result and the captured text. The cases mix real, complex,
 * char, byte, string, String0, binary and matrix operands, and cover shape mismatches, singular
 * and empty matrices, and cells that fail partway through a matrix walk. Failing in-place calls
 * are expected to return 10 with one error message, and several cases check that the left operand
 * keeps its old value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "support/capture.h"
#include "values/matrix_families.h"
#include "values/operators.h"
#include "value_builders.h"

using namespace vb;

namespace {

using InPlace = int (*)(CValue&, const CValue&);

// One row of the in-place table; a is changed by op in place, so the loop takes each row by
// reference and then reads the result back from a.
struct InPlaceCase {
    const char* name;
    CValue a, b;
    InPlace op;
    int status;
    std::string result;   // Text() of a afterwards
    std::string message;  // the only message expected, or ""
};

TEST(ArithmeticOperators, InPlaceTable)
{
    const double nan = std::nan("");
    (void)nan;
    // Worked rows: [1,2] times [3;4] is 1*3+2*4 = 11, kept as a Complex cell; [1,2;3,4] over
    // diag(2,4) is A*inv(B) = [0.5,0.5;1.5,1]; 250+10 = 260 wraps to 4; 100-'a'(97) = 3; -1.9 is
    // truncated to -1, so 'b'(98)-1 gives 'a'; 1/i = -i; (1+2i)(3+4i) = -5+10i. In the failing
    // rows the left operand keeps its old value, and a string renders as "?". Scalar over a
    // non-square matrix divides cell by cell instead of inverting, so 5/3 gives 1.66667.
    InPlaceCase cases[] = {
        {"row times column keeps a Complex cell", Mat({{1, 2}}), Mat({{3}, {4}}), ValueMul, 0, "[11+0i]", ""},
        {"same shapes multiply cell by cell", Mat({{1, 2}}), Mat({{3, 4}}), ValueMul, 0, "[3+0i,8+0i]", ""},
        {"scalar over square matrix inverts", Real(1), Mat({{2, 0}, {0, 4}}), ValueDiv, 0,
         "[0.5+0i,0+0i;0+0i,0.25+0i]", ""},
        {"scalar over a row divides each cell", Real(2), Mat({{1, 2}}), ValueDiv, 0, "[2+0i,1+0i]", ""},
        {"matrix over square matrix", Mat({{1, 2}, {3, 4}}), Mat({{2, 0}, {0, 4}}), ValueDiv, 0,
         "[0.5+0i,0.5+0i;1.5+0i,1+0i]", ""},
        {"row over row of the same shape", Mat({{2, 9}}), Mat({{4, 3}}), ValueDiv, 0, "[0.5+0i,3+0i]", ""},
        {"char plus one", Chr('a'), Real(1), ValueAdd, 0, "'b'", ""},
        {"one plus char", Real(1), Chr('a'), ValueAdd, 0, "'b'", ""},
        {"char codes wrap", Chr(250), Real(10), ValueAdd, 0, "'\x04'", ""},
        {"real minus char", Real(100), Chr('a'), ValueSub, 0, "'\x03'", ""},
        {"double truncated before the code", Real(-1.9), Chr('b'), ValueAdd, 0, "'a'", ""},
        {"real minus complex", Real(2), Cx(1, 3), ValueSub, 0, "1-3i", ""},
        {"real over complex", Real(1), Cx(0, 1), ValueDiv, 0, "0-1i", ""},
        {"complex times complex", Cx(1, 2), Cx(3, 4), ValueMul, 0, "-5+10i", ""},
        {"real over zero", Real(1), Real(0), ValueDiv, 0, "inf", ""},
        {"matrix plus scalar", Mat({{1, 2}}), Cx(0, 1), ValueAdd, 0, "[1+1i,2+1i]", ""},
        {"scalar minus matrix", Real(10), Mat({{1, 2}, {3, 4}}), ValueSub, 0, "[9,8;7,6]", ""},
        {"element product with scalar", Real(2), Mat({{1, 2}}), ValueElemMul, 0, "[2,4]", ""},
        {"element quotient", Mat({{1, 6}}), Mat({{2, 3}}), ValueElemDiv, 0, "[0.5,2]", ""},
        {"real plus string", Real(1), Str("ab"), ValueAdd, 10, "1",
         "Error: Calculating an addition, Real and String type"},
        {"binary string times two", Bin({1, 2}), Real(2), ValueMul, 10, "?",
         "Error: Calculating a multiplication, String and Real type"},
        {"byte named as char", Real(2), Chr(3, true), ValueMul, 10, "2",
         "Error: Calculating a multiplication, Real and Char type"},
        {"complex plus char", Cx(1, 1), Chr('a'), ValueAdd, 10, "1+1i",
         "Error: Calculating an addition, Complex and Char type"},
        {"string0 minus string0", Str0("ab"), Str0("a"), ValueSub, 10, "?",
         "Error: Calculating a subtraction, String0 and String0 type"},
        {"string over real", Str("ab"), Real(2), ValueDiv, 10, "?",
         "Error: Calculating a division, String and Real type"},
        {"char element product", Chr('a'), Real(2), ValueElemMul, 10, "'a'",
         "Error: Calculating a multiplication, Char and Real type"},
        {"sum of different shapes", Mat({{1, 2}, {3, 4}}), Mat({{1, 2}}), ValueAdd, 10, "[1,2;3,4]",
         "Error: Addition, matrices must be a same sizes"},
        {"difference of different shapes", Mat({{1, 2}, {3, 4}}), Mat({{1, 2}}), ValueSub, 10, "[1,2;3,4]",
         "Error: Subtraction, matrices must be a same sizes"},
        {"product of disagreeing shapes leaves the left alone", Mat({{1, 2}}), Mat({{1, 2}, {3, 4}, {5, 6}}),
         ValueMul, 10, "[1,2]", "Error: Multiplication, matrix dimensions must be an agree"},
        {"division by a non-square matrix leaves the left alone", Mat({{1, 2}, {3, 4}}), Mat({{1, 2, 3}}),
         ValueDiv, 10, "[1,2;3,4]", "Error: Inversion of not-square matrix"},
        {"scalar over non-square inversion keeps the scalar", Real(5), Mat({{1, 2, 3}, {4, 5, 6}}), ValueDiv, 0,
         "[5+0i,2.5+0i,1.66667+0i;1.25+0i,1+0i,0.833333+0i]", ""},
        {"element product of different shapes", Mat({{1, 2}}), Mat({{1, 2, 3}}), ValueElemMul, 10, "[1,2]",
         "Error: Multiplication, matrix dimensions must be an agree"},
        {"element quotient of different shapes", Mat({{1, 2}}), Mat({{1}}), ValueElemDiv, 10, "[1,2]",
         "Error: Division, matrix dimensions must be an agree"},
    };
    // Each case gets its own capture, so one case's messages never leak into the next case's
    // comparison.
    for (InPlaceCase& c : cases) {
        CCaptureStream cap;
        int st = c.op(c.a, c.b);
        EXPECT_EQ(st, c.status) << c.name;
        EXPECT_EQ(Text(c.a), c.result) << c.name;
        EXPECT_EQ(cap.Text(), c.message) << c.name;
    }
}

TEST(ArithmeticOperators, SingularDivisorWarnsAndGoesOn)
{
    CCaptureStream cap;
    CValue a = Real(1);
    // [1,2;2,4] has determinant 1*4-2*2 = 0; the division only warns, returns 0 and still leaves a
    // matrix in a.
    EXPECT_EQ(ValueDiv(a, Mat({{1, 2}, {2, 4}})), 0);
    EXPECT_EQ(a.Type(), (uint32_t)VT_MATRIX);
    EXPECT_EQ(cap.Text(), "Warning: Inverse: Matrix is close to singular or badly scaled");
}

TEST(ArithmeticOperators, StringsAndCharsUnderPlus)
{
    CValue a = Str("ab");
    EXPECT_EQ(ValueAdd(a, Str("cd")), 0);
    // Two strings concatenate: "ab" + "cd" gives the codes 97..100, and the result is not marked
    // binary.
    EXPECT_EQ(Codes(a), "97,98,99,100");
    EXPECT_FALSE(a.IsBinary());

    CValue b = Chr('a');
    // Two chars under plus become a two-character VT_STRING, not a char whose code is a sum.
    ValueAdd(b, Chr('b'));
    EXPECT_EQ(b.Type(), (uint32_t)VT_STRING);
    EXPECT_EQ(Codes(b), "97,98");

    CValue c = Str("ab");
    ValueAdd(c, Chr('z'));
    EXPECT_EQ(Codes(c), "97,98,122");

    CValue d = Chr('z');
    ValueAdd(d, Str("ab"));
    EXPECT_EQ(Codes(d), "122,97,98");

    CValue e = Str0("ab");
    ValueAdd(e, Str0("cd"));
    // String0 operands also concatenate and stay String0.
    EXPECT_STREQ(e.String0(), "abcd");
}

TEST(ArithmeticOperators, BinaryOperandsAddCodes)
{
    // Over the shorter length, keeping the left length; codes wrap.
    CValue a = Bin({0xF0, 0x01, 0x05});
    // The sums 0xF0+0x20 = 0x110 wraps to 0x10 = 16, and 1+2 = 3; the third byte, 5, has no
    // partner and is kept because the left operand is longer.
    EXPECT_EQ(ValueAdd(a, Bin({0x20, 0x02})), 0);
    EXPECT_EQ(Codes(a), "16,3,5");
    EXPECT_TRUE(a.IsBinary());

    CValue b = Bin({0x10, 0x20});
    // A char counts as a one-code operand, so only the first code changes: 0x10+1 = 17, and 32 is
    // untouched.
    ValueAdd(b, Chr(1));
    EXPECT_EQ(Codes(b), "17,32");

    CValue c = Chr(1, true);
    // 1 + 0xFF = 256 wraps to 0, and the result keeps the VT_BYTE tag.
    ValueAdd(c, Chr(0xFF, true));
    EXPECT_EQ(c.Tag(), VT_BYTE);
    EXPECT_EQ(c.CharCode(), 0);

    CValue d = Chr('a');
    // The shorter length here is 1, so only the first binary code is added: 'a'(97)+2 = 99, giving
    // 'c'.
    ValueAdd(d, Bin({2, 9}));
    EXPECT_EQ(CellText(d), "'c'");
}

TEST(ArithmeticOperators, StringSubtractionKeepsLength)
{
    CValue a = Str("abc");
    EXPECT_EQ(ValueSub(a, Str("ab")), 0);
    // Subtraction works code by code over the shorter length: 97-97 = 0 and 98-98 = 0, and the
    // third code, 99, is kept.
    EXPECT_EQ(Codes(a), "0,0,99");

    CValue b = Chr('c');
    ValueSub(b, Chr('a'));
    // 'c'(99) minus 'a'(97) gives code 2.
    EXPECT_EQ(b.CharCode(), 2);
}

TEST(ArithmeticOperators, CellErrorsInMatrixWalks)
{
    // Every loop stops at the bad cell with its status, reported once: the
    // cells before it are done, the cells after it untouched.
    const struct {
        const char* name;
        int (*op)(CValue&, const CValue&);
        const char* message;
        const char* after;
    } cases[] = {
        {"+", ValueAdd, "Error: Calculating an addition, String and Real type", "[11,?,3]"},
        {"-", ValueSub, "Error: Calculating a subtraction, String and Real type", "[-9,?,3]"},
        {"*", ValueMul, "Error: Calculating a multiplication, String and Real type", "[10,?,3]"},
        {"/", ValueDiv, "Error: Calculating a division, String and Real type", "[0.1,?,3]"},
        {".*", ValueElemMul, "Error: Calculating a multiplication, String and Real type", "[10,?,3]"},
        {"./", ValueElemDiv, "Error: Calculating a division, String and Real type", "[0.1,?,3]"},
    };
    for (const auto& c : cases) {
        CValue m = Mat({{1, 2, 3}});
        // A string in the middle cell makes each walk fail at index 1, after cell 0 is done and
        // before cell 2.
        m.Matrix().Cell(0, 1) = Str("ab");
        {
            CCaptureStream cap;
            // With Real(10) on the right, cell 0 becomes 1+10 = 11, 1-10 = -9, 1*10 = 10 or 1/10 =
            // 0.1, and the trailing 3 stays, as each row's after text shows.
            EXPECT_EQ(c.op(m, Real(10)), 10) << c.name;
            EXPECT_EQ(cap.Text(), c.message) << c.name;
        }
        EXPECT_EQ(Text(m), c.after) << c.name;

        // The scalar on the left, and two matrices.
        CValue s = Real(10);
        CValue bad = Mat({{1, 2, 3}});
        bad.Matrix().Cell(0, 1) = Str("ab");
        {
            CCaptureStream cap;
            EXPECT_EQ(c.op(s, bad), 10) << c.name;
            // Exactly one message, so a failing cell is reported once even when the scalar is on
            // the left.
            EXPECT_EQ(cap.messages.size(), 1u) << c.name;
        }
        CValue left = Mat({{1, 2, 3}});
        CCaptureStream cap;
        // Same check with two matrices where only the right one holds the bad cell.
        EXPECT_EQ(c.op(left, bad), 10) << c.name;
        EXPECT_EQ(cap.messages.size(), 1u) << c.name;
    }
}

TEST(ArithmeticOperators, ValueCellPathForNonNumbers)
{
    // A matrix cell inside a matrix keeps the value path: Real cells come back.
    CValue a = Mat({{1, 2}});
    // The nested cell makes the row [[1,1],2]; times [3;4] this gives [1,1]*3 + 2*4 = [11,11], and
    // the cells come back Real, with no +0i.
    a.Matrix().Cell(0, 0) = Mat({{1, 1}});
    EXPECT_EQ(ValueMul(a, Mat({{3}, {4}})), 0);
    EXPECT_EQ(Text(a), "[[11,11]]");
}

TEST(ArithmeticOperators, DoubleForms)
{
    CValue a = Cx(1, 2);
    // (1+2i)*2 = 2+4i, then +1 gives 3+4i; below, [2,4]/2 gives [1,2].
    ValueMulReal(a, 2);
    EXPECT_EQ(Text(a), "2+4i");
    ValueAddReal(a, 1);
    EXPECT_EQ(Text(a), "3+4i");
    CValue m = Mat({{2, 4}});
    ValueDivReal(m, 2);
    EXPECT_EQ(Text(m), "[1,2]");

    CCaptureStream cap;
    CValue s = Str("ab");
    ValueDivReal(s, 2);
    EXPECT_EQ(cap.Text(), "Error: Calculating a division, String and Real type");
    // A failed division by a double reports the operand types and leaves the string's codes
    // unchanged.
    EXPECT_EQ(Codes(s), "97,98");
}

// One row of the three-operand table; the call is wrapped in a lambda so it runs inside that row's
// capture.
struct ThreeCase {
    const char* name;
    std::function<CValue()> run;
    std::string result;
    std::string message;
};

TEST(ArithmeticOperators, ThreeOperandTable)
{
    // Worked rows: [1,2;3,4]*[5;6] = [17;39]; ValueQuotient gives inv(diag(2,4))*A =
    // [0.5,1;0.75,1]; [0,0;0,1] has determinant 0; 'a'-'c' = 97-99 = -2 wraps to 0xFE. Each
    // failing row returns an empty value ("empty") instead of a status. RealOverValue names Real
    // first in its message, while ValueTimesReal names the other operand first.
    ThreeCase cases[] = {
        {"product of value cells stays Real", [] { return ValueProduct(Mat({{1, 2}, {3, 4}}), Mat({{5}, {6}})); },
         "[17;39]", ""},
        {"quotient is inverse of the right times the left",
         [] { return ValueQuotient(Mat({{1, 2}, {3, 4}}), Mat({{2, 0}, {0, 4}})); }, "[0.5,1;0.75,1]", ""},
        {"quotient by a singular matrix", [] { return ValueQuotient(Mat({{1, 2}, {3, 4}}), Mat({{0, 0}, {0, 1}})); },
         "empty", "Error: Division, matrix is close to singular"},
        {"quotient with disagreeing shapes", [] { return ValueQuotient(Mat({{1, 2}}), Mat({{1, 2}, {3, 4}})); },
         "empty", "Error: Division, matrix dimensions must be an agree"},
        {"sum of different shapes", [] { return ValueSum(Mat({{1, 2}, {3, 4}}), Mat({{1, 2}})); }, "empty",
         "Error: Addition, matrices must be a same sizes"},
        {"same-shape product", [] { return ValueProduct(Mat({{1, 2}}), Mat({{3, 4}})); }, "[3,8]", ""},
        {"scalar over square matrix", [] { return RealOverValue(2, Mat({{2, 0}, {0, 4}})); }, "[1,0;0,0.5]", ""},
        {"scalar over row", [] { return RealOverValue(2, Mat({{1, 4}})); }, "[2,0.5]", ""},
        {"real plus char has no three-operand form", [] { return ValueSum(Real(1), Chr('a')); }, "empty",
         "Error: Calculating an addition, Real and Char type"},
        {"char minus char wraps", [] { return ValueDifference(Chr('a'), Chr('c')); }, "'\xfe'", ""},
        {"negated matrix", [] { return ValueNegated(Mat({{1, -2}})); }, "[-1,2]", ""},
        {"negated complex", [] { return ValueNegated(Cx(1, -2)); }, "-1+2i", ""},
        {"negated string", [] { return ValueNegated(Str("ab")); }, "empty",
         "Error: Invalid operand type (String) of an unary minus operator"},
        {"times real names the double", [] { return ValueTimesReal(Str("ab"), 2); }, "empty",
         "Error: Calculating a multiplication, String and Real type"},
        {"real over value names the double first", [] { return RealOverValue(2, Chr('a')); }, "empty",
         "Error: Calculating a division, Real and Char type"},
    };
    for (ThreeCase& c : cases) {
        CCaptureStream cap;
        // The lambda runs only here, so its messages land in this iteration's capture.
        CValue r = c.run();
        EXPECT_EQ(Text(r), c.result) << c.name;
        EXPECT_EQ(cap.Text(), c.message) << c.name;
    }
}

TEST(ArithmeticOperators, ThreeOperandStringsAndOperandsUntouched)
{
    CValue a = Str("ab"), b = Bin({1});
    CValue r = ValueSum(a, Chr('c'));
    EXPECT_EQ(Codes(r), "97,98,99");
    EXPECT_FALSE(r.IsBinary());
    // The three-operand sum of a char and a binary string concatenates to 120,1,2 and stays
    // binary, while the in-place ValueAdd of a char and a binary string above adds codes.
    CValue s = ValueSum(Chr('x'), Bin({1, 2}));
    EXPECT_TRUE(s.IsBinary());
    EXPECT_EQ(Codes(s), "120,1,2");
    // The three-operand form leaves its arguments as they were.
    EXPECT_EQ(Codes(a), "97,98");

    CValue m = Mat({{1, 2}});
    CValue p = ValueSum(m, Real(1));
    EXPECT_EQ(Text(p), "[2,3]");
    EXPECT_EQ(Text(m), "[1,2]");
}

TEST(ArithmeticOperators, ElementLoops)
{
    // a is 2x3 and b is 3x2, with the same cell count but different shapes; the addition must fail
    // and leave a's shape and cell (1,2) = 6 unchanged.
    CValueMatrix a = Mat({{1, 2, 3}, {4, 5, 6}}).Matrix();
    CValueMatrix b = Mat({{1, 2}, {3, 4}, {5, 6}}).Matrix();
    CCaptureStream cap;
    EXPECT_EQ(MatrixAddMatrix(a, b), 10);
    EXPECT_EQ(cap.Text(), "Error: Addition, matrices must be a same sizes");
    EXPECT_EQ(a.Rows(), 2);
    EXPECT_EQ(a.Cell(1, 2).Real(), 6);

    CValueMatrix d;
    // ScalarSubMatrix fills d with 1 minus each cell: 1-[1,2;3,4] = [0,-1;-2,-3].
    EXPECT_EQ(ScalarSubMatrix(d, Real(1), Mat({{1, 2}, {3, 4}}).Matrix()), 0);
    CValue v;
    // The result is swapped into a matrix value so it can be rendered with Text().
    v.MakeMatrix(0, 0).Swap(d);
    EXPECT_EQ(Text(v), "[0,-1;-2,-3]");
}

}  // namespace

namespace {

// Every listed operator meets an empty matrix, a scalar and a 1x2 matrix in each order, to check
// that no pairing crashes.
TEST(ArithmeticOperators, EmptyMatricesEverywhere)
{
    using Op = int (*)(CValue&, const CValue&);
    Op ops[] = {ValueAdd, ValueSub, ValueMul, ValueDiv, ValueElemMul, ValueElemDiv,
                ValueCompareEqual, ValueCompareLess, ValueAnd};
    CValue empties[] = {Mat({}), Real(2), Mat({{1, 2}})};
    CCaptureStream cap;
    for (Op op : ops)
        for (const CValue& left : empties)
            for (const CValue& right : empties) {
                // Pairs without a matrix are skipped; among these operands that is only Real(2)
                // with Real(2).
                if (left.Type() != VT_MATRIX && right.Type() != VT_MATRIX) continue;
                // The operator changes its left operand, so each call works on a copy and the
                // empties table stays intact for later pairs.
                CValue a(left);
                op(a, right);  // results vary; none may crash or leak
            }
    CValue a = Mat({});
    // An empty times an empty succeeds with status 0 and stays empty.
    EXPECT_EQ(ValueMul(a, Mat({})), 0);
    EXPECT_EQ(Text(a), "[]");
    CValue s = Real(1);
    // A scalar over an empty matrix succeeds and turns the scalar into an empty matrix.
    EXPECT_EQ(ValueDiv(s, Mat({})), 0);
    EXPECT_EQ(Text(s), "[]");
    EXPECT_EQ(Text(ValueQuotient(Mat({}), Mat({}))), "[]");
    EXPECT_EQ(Text(ValueProduct(Mat({}), Mat({}))), "[]");
}

}  // namespace
