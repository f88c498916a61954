/*
 * Tests of the expression evaluator through the ExprTest fixture. Eval runs a text and returns its
 * status (0 on success), Real returns the scalar result, Var finds a variable, and ShapeOf
 * flattens a value row by row into its rows, columns and real and imaginary parts. Statements in
 * one test share the variable table, so each relies on what earlier ones assigned. cap collects
 * the error messages and is reset before a check counts them.
 */
#include <cmath>
#include <sstream>
#include <string>

#include "interpreter/expressions/harness.h"
#include "interpreter/operator_builtins.h"
#include "values/struct_value.h"
#include "values/value_text.h"

namespace {

TEST_F(ExprTest, Assignments)
{
    // Chained assignment gives both names 5. A matrix of names takes the leading elements of a
    // longer row (x = 1, y = 2, the 3 dropped) or the same scalar in each name.
    ASSERT_EQ(Eval("a = b = 5"), 0);
    EXPECT_EQ(Var("a")->Real(), 5);
    EXPECT_EQ(Var("b")->Real(), 5);

    ASSERT_EQ(Eval("[x, y] = [1, 2, 3]"), 0);
    EXPECT_EQ(Var("x")->Real(), 1);
    EXPECT_EQ(Var("y")->Real(), 2);
    ASSERT_EQ(Eval("[x, y] = 7"), 0);
    EXPECT_EQ(Var("x")->Real(), 7);
    EXPECT_EQ(Var("y")->Real(), 7);

    ASSERT_EQ(Eval("x += 1"), 0);
    EXPECT_EQ(Var("x")->Real(), 8);
    // Both names double: x from 8 to 16, y from 7 to 14. y -= 4 then gives 10, which the outer
    // assignment also stores in x.
    ASSERT_EQ(Eval("[x, y] *= 2"), 0);
    EXPECT_EQ(Var("y")->Real(), 14);
    EXPECT_DOUBLE_EQ(Real("x = y -= 4"), 10);
    EXPECT_EQ(Var("x")->Real(), 10);

    const struct {
        const char* text;
        int code;
    } errors[] = {{"u += 1", 50}, {"u + 1", 50}, {"1 + u", 50}, {"1 = 2", 48},
                  {"twice(u)", 50}, {"5++", 48}, {"++u", 50}, {"u++", 50}, {"[u] = 1..2..3..4", 78}};
    // Each bad text must return its exact status; u is assigned nowhere in these tests.
    for (const auto& e : errors) EXPECT_EQ(Eval(e.text), e.code) << e.text;
}

TEST_F(ExprTest, StructureFields)
{
    // Assigning through a field path creates the nested structures on the way.
    ASSERT_EQ(Eval("s.a.b = 1"), 0);
    CValue* s = Var("s");
    ASSERT_EQ(s->Type(), (uint32_t)VT_STRUCT);
    CStructField* a = s->Struct().Find("a");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->m_value.Type(), (uint32_t)VT_STRUCT);
    EXPECT_EQ(a->m_value.Struct().Find("b")->m_value.Real(), 1);

    ASSERT_EQ(Eval("x = 5"), 0);
    // Assigning a field to the scalar x turns x into a structure with that one field.
    ASSERT_EQ(Eval("x.a = 1"), 0);
    ASSERT_EQ(Var("x")->Type(), (uint32_t)VT_STRUCT);
    EXPECT_EQ(Var("x")->Struct().Count(), 1u);

    // Reading a missing field gives 0 and, as the Find check shows, adds that field to s.
    EXPECT_DOUBLE_EQ(Real("y = s.missing"), 0);
    EXPECT_NE(s->Struct().Find("missing"), nullptr);
    EXPECT_DOUBLE_EQ(Real("s.a.b + 1"), 2);
    // Fields of a constant or of a parenthesised result are refused.
    EXPECT_EQ(Eval("PI.x"), ERR_STRUCT_FIELD);
    EXPECT_EQ(Eval("(1+2).x"), ERR_STRUCT_FIELD);
}

TEST_F(ExprTest, ShortCircuitAndFoldOrder)
{
    // 0 && and 1 || decide without calling f, so g_fCalls stays 0. 1 && must call f once.
    EXPECT_DOUBLE_EQ(Real("0 && f()"), 0);
    EXPECT_DOUBLE_EQ(Real("1 || f()"), 1);
    EXPECT_EQ(g_fCalls, 0);
    EXPECT_DOUBLE_EQ(Real("1 && f()"), 1);
    EXPECT_EQ(g_fCalls, 1);

    // A handler that writes an error and returns 0 gives 10; later operands never run.
    g_fCalls = 0;
    cap.Reset();
    EXPECT_EQ(Eval("fail()"), ERR_INTERNAL);
    EXPECT_EQ(Eval("1 + fail() + f()"), ERR_INTERNAL);
    EXPECT_EQ(g_fCalls, 0);
    ASSERT_FALSE(cap.messages.empty());
    // The first captured message is the one fail wrote; warn writes without failing.
    EXPECT_EQ(cap.messages[0], "Error: boom");
    EXPECT_EQ(Eval("warn()"), 0);  // a warning is no failure
}

// Chains of the element-wise operators over matrix variables, with Real
// cells only and with others, give what the cell operators give in order.
TEST_F(ExprTest, ElementwiseChains)
{
    ASSERT_EQ(Eval("x = [1, -2.5, 4]"), 0);
    ASSERT_EQ(Eval("y = [0.5, 3, -1]"), 0);
    ASSERT_EQ(Eval("z = x .* y + x - y ./ x"), 0);
    const double x[] = {1, -2.5, 4}, y[] = {0.5, 3, -1};
    CValue* z = Var("z");
    ASSERT_EQ(z->Type(), (uint32_t)VT_MATRIX);
    for (int j = 0; j < 3; ++j) {
        ASSERT_EQ(z->Matrix().Cell(0, j).Type(), (uint32_t)VT_REAL);
        // The expected cells use the same double operations in the same order, so exact equality
        // holds. For j = 1: -2.5 * 3 + -2.5 - 3 / -2.5 = -7.5 - 2.5 + 1.2 = -8.8.
        EXPECT_EQ(z->Matrix().Cell(0, j).Real(), x[j] * y[j] + x[j] - y[j] / x[j]) << j;
    }
    // -2.5 + 3 = 0.5 is the second element, so indexing starts at 1.
    EXPECT_DOUBLE_EQ(Real("(x + y)[2]"), 0.5);

    ASSERT_EQ(Eval("w = [1, 2i, 3]"), 0);
    ASSERT_EQ(Eval("z = w .* w + x"), 0);
    z = Var("z");
    EXPECT_EQ(z->Matrix().Cell(0, 1).Type(), (uint32_t)VT_COMPLEX);
    // 2i * 2i = -4, and adding x's -2.5 gives a Complex cell with real part -6.5. The third cell
    // is 3 * 3 + 4 = 13.
    EXPECT_EQ(z->Matrix().Cell(0, 1).ComplexRef().re, -6.5);
    EXPECT_EQ(z->Matrix().Cell(0, 2).Real(), 13);

    cap.Reset();
    // Sizes 3 and 2 differ, so the addition fails with exactly one message, whose text is pinned.
    EXPECT_EQ(Eval("x .* y + [1, 2]"), ERR_INTERNAL);
    ASSERT_EQ(cap.messages.size(), 1u);
    EXPECT_EQ(cap.messages[0], "Error: Addition, matrices must be a same sizes");
}

TEST_F(ExprTest, Ranges)
{
    CValue v;
    // The middle number is the step, as 1..2..6 giving 1, 3, 5 shows. 0 to 0.3 by 0.1 gives four
    // cells, so the end is counted in despite binary rounding of 0.1.
    ASSERT_EQ(Eval("0..0.1..0.3", v), 0);
    EXPECT_EQ(ShapeOf(v).cols, 4);
    ASSERT_EQ(Eval("1..2..6", v), 0);
    EXPECT_EQ(ShapeOf(v).re, (std::vector<double>{1, 3, 5}));
    ASSERT_EQ(Eval("1..5", v), 0);
    EXPECT_EQ(ShapeOf(v).re, (std::vector<double>{1, 2, 3, 4, 5}));
    // A start above the end with no step gives an empty row, not an error.
    ASSERT_EQ(Eval("5..1", v), 0);
    EXPECT_EQ(ShapeOf(v).cols, 0);
    ASSERT_EQ(Eval("5..0..1", v), 0);  // -INF count: empty
    EXPECT_EQ(ShapeOf(v).cols, 0);
    ASSERT_EQ(Eval("n = 3", v), 0);
    ASSERT_EQ(Eval("n..n+1", v), 0);
    EXPECT_EQ(ShapeOf(v).re, (std::vector<double>{3, 4}));

    const struct {
        const char* text;
        int code;
    } errors[] = {{"1..2..3..4", 78}, {"1..0..5", 76}, {"3..0..3", 76},
                  {"1..1e12", 10},  // the limits error, reported by the range itself
                  {"[1,2]..3", 76}, {"1..u", 50}};
    for (const auto& e : errors) EXPECT_EQ(Eval(e.text), e.code) << e.text;
}

TEST_F(ExprTest, FvecCountsAndAliasing)
{
    CValue start(1.0), stop(2.0), step(0.1);
    // out aliases start, so start must be read before it is overwritten. 1 to 2 by 0.1 gives 11
    // cells beginning at 1.
    ASSERT_EQ(BuiltinFvec(&start, &stop, &step, &start), 0);  // out is start
    Shape s = ShapeOf(start);
    ASSERT_EQ(s.cols, 11);
    EXPECT_EQ(s.re[0], 1.0);
    CValue a(0.0), b(1.0), c(0.3), out;
    ASSERT_EQ(BuiltinFvec(&a, &b, &c, &out), 0);
    // 0 to 1 by 0.3 gives 0, 0.3, 0.6 and 0.9.
    EXPECT_EQ(ShapeOf(out).cols, 4);
    // Cells by repeated addition.
    EXPECT_EQ(ShapeOf(out).re[3], 0.0 + 0.3 + 0.3 + 0.3);
}

TEST_F(ExprTest, TranspositionsAndUnary)
{
    CValue v;
    // ' conjugates, so 1+2i becomes 1-2i; .' transposes without conjugating.
    ASSERT_EQ(Eval("(1+2i)'", v), 0);
    ASSERT_EQ(v.Type(), (uint32_t)VT_COMPLEX);
    EXPECT_EQ(v.ComplexRef().im, -2.0);
    ASSERT_EQ(Eval("(1+2i).'", v), 0);
    EXPECT_EQ(v.ComplexRef().im, 2.0);
    ASSERT_EQ(Eval("[1,2;3,4].'", v), 0);
    EXPECT_EQ(ShapeOf(v).re, (std::vector<double>{1, 3, 2, 4}));
    // The row [1+2i, 3] becomes a two-row column with imaginary parts -2 and 0.
    ASSERT_EQ(Eval("[1+2i, 3]'", v), 0);
    Shape s = ShapeOf(v);
    EXPECT_EQ(s.rows, 2);
    EXPECT_EQ(s.im, (std::vector<double>{-2, 0}));
    ASSERT_EQ(Eval("\"abc\"'", v), 0);
    EXPECT_EQ(v.Type(), (uint32_t)VT_STRING);
    cap.Reset();
    // A string alone transposes to a string. A matrix with a string cell fails, and the message
    // shows ' applies conj to the cells.
    EXPECT_EQ(Eval("[\"ab\", 1]'"), ERR_INTERNAL);
    ASSERT_EQ(cap.messages.size(), 1u);
    EXPECT_EQ(cap.messages[0], "Error: Invalid argument of conj function (String)");

    ASSERT_EQ(Eval("x = 5"), 0);
    // x++ gives the old 5 and stores 6, and ++x stores and gives 7. ! of a nonzero value gives 0.
    EXPECT_DOUBLE_EQ(Real("x++"), 5);
    EXPECT_EQ(Var("x")->Real(), 6);
    EXPECT_DOUBLE_EQ(Real("++x"), 7);
    EXPECT_DOUBLE_EQ(Real("-x"), -7);
    EXPECT_DOUBLE_EQ(Real("!x"), 0);
    ASSERT_EQ(Eval("m = [1, 2]"), 0);
    ASSERT_EQ(Eval("m[2]++"), 0);
    EXPECT_EQ(ShapeOf(*Var("m")).re, (std::vector<double>{1, 3}));
    EXPECT_EQ(Eval("-\"a\""), ERR_INTERNAL);
}

TEST_F(ExprTest, Indexing)
{
    ASSERT_EQ(Eval("x = [1, 2, 3]"), 0);
    ASSERT_EQ(Eval("x[2] = 9"), 0);
    EXPECT_EQ(ShapeOf(*Var("x")).re, (std::vector<double>{1, 9, 3}));
    // Writing past the end grows the row with zeros: x[5] on three cells gives 1, 9, 3, 0, 1.
    ASSERT_EQ(Eval("x[5] = 1"), 0);
    EXPECT_EQ(ShapeOf(*Var("x")).re, (std::vector<double>{1, 9, 3, 0, 1}));
    EXPECT_DOUBLE_EQ(Real("x[1] + x[2]"), 10);
    // A vector index writes each listed place, here the first and third.
    ASSERT_EQ(Eval("x[[1, 3]] = 4"), 0);
    EXPECT_EQ(ShapeOf(*Var("x")).re, (std::vector<double>{4, 9, 4, 0, 1}));

    ASSERT_EQ(Eval("m = [1, 2; 3, 4]"), 0);
    EXPECT_DOUBLE_EQ(Real("m[2, 1]"), 3);
    EXPECT_DOUBLE_EQ(Real("m[2][1]"), 3);  // one index down the first column, then the scalar
    // m[3, 3] grows the 2x2 matrix to three rows.
    ASSERT_EQ(Eval("m[3, 3] = 7"), 0);
    EXPECT_EQ(ShapeOf(*Var("m")).rows, 3);

    CValue v;
    ASSERT_EQ(Eval("\"abc\"[2]", v), 0);
    ASSERT_EQ(v.Type(), (uint32_t)VT_CHAR);
    EXPECT_EQ(v.CharCode(), 'b');
    ASSERT_EQ(Eval("[5, 6, 7][[3, 1]]", v), 0);
    EXPECT_EQ(ShapeOf(v).re, (std::vector<double>{7, 5}));

    const struct {
        const char* text;
        int code;
    } errors[] = {{"x[u]", 50}, {"[1, 2][3]", 60}, {"(5)[1]", 61}, {"x[\"a\"]", 62},
                  {"x[0] = 1", 60}, {"PI[1] = 2", 61}, {"\"abc\"[0]", 60}};
    for (const auto& e : errors) EXPECT_EQ(Eval(e.text), e.code) << e.text;

    // While the table is blocked elements are read-only.
    CCompiledExpr write, read;
    ASSERT_EQ(Parse("x[[1, 2]] = 5", write), 0);
    ASSERT_EQ(Parse("x[2]", read), 0);
    // With blocked set, element writes return ERR_NOT_LVALUE while reads still work. x[1] reading
    // 4 afterward shows the refused write changed nothing.
    block.Vars()->blocked = 1;
    CValue r;
    EXPECT_EQ(block.Evaluate(write.root, &r), ERR_NOT_LVALUE);
    ASSERT_EQ(block.Evaluate(read.root, &r), 0);
    EXPECT_EQ(r.Real(), 9);
    block.Vars()->blocked = 0;
    EXPECT_EQ(ShapeOf(*Var("x")).re[0], 4.0);
}

// Elements and blocks of a packed matrix read and written by index: the
// values the cells would give, and the matrix stays packed (a Complex written
// makes it cells).
TEST_F(ExprTest, PackedMatrixIndexing)
{
    CValueMatrix probe;
    // ShapePacked returns false where matrices are never packed, and the test is skipped then.
    if (!probe.ShapePacked(1, 1)) GTEST_SKIP() << "this build keeps every matrix in cells";
    ASSERT_EQ(Eval("A = 0"), 0);
    CValueMatrix& a = Var("A")->MakeMatrix(0, 0);
    ASSERT_TRUE(a.ShapePacked(3, 4));
    for (int i = 0; i < 12; ++i) a.PackedData()[i] = i + 1;  // A[r, c] = 4 (r - 1) + c
    auto packed = [&](const char* name) { return Var(name)->Type() == VT_MATRIX && Var(name)->Matrix().IsPacked(); };

    const struct {
        const char* text;
        double value;
    } reads[] = {{"A[2, 3]", 7}, {"A[3]", 9}, {"A[2.9, 4]", 8}, {"A[1, 1] + A[3, 4]", 13}, {"x = A[2, 2]", 6},
                 {"-A[1, 2] * A[2, 1]", -10}, {"A[3, 4] = -0.5", -0.5}, {"y = A[1, 4] = 2", 2}};
    for (const auto& r : reads) EXPECT_DOUBLE_EQ(Real(r.text), r.value) << r.text;
    EXPECT_TRUE(packed("A"));
    EXPECT_EQ(Var("y")->Real(), 2.0);

    const struct {
        const char* text;
        int rows, cols;
        std::vector<double> re;
    } blocks[] = {{"B = A[2..3, [4, 1]]", 2, 2, {8, 5, -0.5, 9}},
                  {"B = A[[3, 1]]", 2, 1, {9, 1}},
                  {"B = A[2, 1..4]", 1, 4, {5, 6, 7, 8}},
                  {"B = A[1..3, 2]", 3, 1, {2, 6, 10}}};
    // A[2..3, [4, 1]] takes rows 2 and 3 and columns 4 then 1, in that order: row 2 gives 8 and 5,
    // and row 3 gives the -0.5 written above and 9. Each block must come out packed.
    for (const auto& b : blocks) {
        ASSERT_EQ(Eval(b.text), 0) << b.text;
        EXPECT_TRUE(packed("B")) << b.text;
        const Shape s = ShapeOf(*Var("B"));
        EXPECT_EQ(s.rows, b.rows) << b.text;
        EXPECT_EQ(s.cols, b.cols) << b.text;
        EXPECT_EQ(s.re, b.re) << b.text;
    }
    EXPECT_TRUE(packed("A"));

    // Growth fills with 0 and keeps every number where it was.
    ASSERT_EQ(Eval("A[4, 6] = 3"), 0);
    ASSERT_EQ(Eval("E[2, 3] = 1.5"), 0);
    ASSERT_EQ(Eval("v[2] = 1"), 0);
    ASSERT_EQ(Eval("v[4] = 4"), 0);
    ASSERT_EQ(Eval("w = A[1..4, 1]"), 0);
    ASSERT_EQ(Eval("w[6] = 7"), 0);
    ASSERT_EQ(Eval("C = A[1..2, 1..2]"), 0);
    ASSERT_EQ(Eval("D = C"), 0);
    for (const char* name : {"A", "E", "v", "w", "C", "D"}) EXPECT_TRUE(packed(name)) << name;
    EXPECT_EQ(ShapeOf(*Var("A")).re, (std::vector<double>{1, 2, 3, 2, 0, 0, 5, 6, 7, 8, 0, 0, 9, 10, 11, -0.5, 0, 0,
                                                           0, 0, 0, 0, 0, 3}));
    EXPECT_EQ(ShapeOf(*Var("E")).re, (std::vector<double>{0, 0, 0, 0, 0, 1.5}));
    EXPECT_EQ(ShapeOf(*Var("v")).re, (std::vector<double>{0, 1, 0, 4}));
    EXPECT_EQ(ShapeOf(*Var("w")).re, (std::vector<double>{1, 5, 9, 0, 0, 7}));
    EXPECT_EQ(ShapeOf(*Var("w")).cols, 1);

    // A Complex turns C into cells, while the other cells keep their numbers with imaginary part
    // 0.
    ASSERT_EQ(Eval("C[2, 2] = 1 + 2i"), 0);
    EXPECT_FALSE(packed("C"));
    const Shape c = ShapeOf(*Var("C"));
    EXPECT_EQ(c.re, (std::vector<double>{1, 2, 5, 1}));
    EXPECT_EQ(c.im, (std::vector<double>{0, 0, 0, 2}));

    // Indices the plain road does not take still give their errors.
    const struct {
        const char* text;
        int code;
    } errors[] = {{"D[0, 1] = 1", 60}, {"D[1, -1]", 60}, {"D[\"a\"] = 1", 62}, {"D[[1, 2; 3, 4], 1]", 62}};
    // Each bad index returns its status, and D stays packed.
    for (const auto& e : errors) {
        EXPECT_EQ(Eval(e.text), e.code) << e.text;
        EXPECT_TRUE(packed("D")) << e.text;
    }
}

// The logical operators and ! of variables holding packed matrices give
// the numbers the same cells give, packed; a mixed pair takes the cell road.
TEST_F(ExprTest, PackedLogicOfVariables)
{
    CValueMatrix probe;
    if (!probe.ShapePacked(1, 1)) GTEST_SKIP() << "this build keeps every matrix in cells";
    // NaN, -0.0 and infinities are included so that the packed results must match the cells on
    // these numbers too.
    const std::vector<double> a = {1, 0, NAN, -0.0, 2.5, -INFINITY}, b = {0, 0, 1, 1, NAN, 3};
    // Makes name a 2x3 matrix filled row by row from d, either packed or as Real cells.
    auto set = [&](const char* name, const std::vector<double>& d, bool packed) {
        ASSERT_EQ(Eval(std::string(name) + " = 0"), 0);
        CValueMatrix& m = Var(name)->MakeMatrix(0, 0);
        if (packed) {
            ASSERT_TRUE(m.ShapePacked(2, 3));
            for (int i = 0; i < 6; ++i) m.PackedData()[i] = d[(size_t)i];
        } else {
            ASSERT_TRUE(m.Resize(2, 3));
            for (int i = 0; i < 6; ++i) m.Cell(i / 3, i % 3).SetReal(d[(size_t)i]);
        }
    };
    set("P", a, true);
    set("Q", b, true);
    set("R", a, false);
    set("S", b, false);
    ASSERT_EQ(Eval("z = 0"), 0);
    const struct {
        const char *packed, *cells;
        bool stays;
    } cases[] = {{"L = P & Q", "M = R & S", true}, {"L = P | Q", "M = R | S", true}, {"L = P ~ Q", "M = R ~ S", true},
                 {"L = P & 1", "M = R & 1", true}, {"L = P | z", "M = R | z", true}, {"L = P ~ 1", "M = R ~ 1", true},
                 {"L = !P", "M = !R", true},        {"L = 1 ~ P", "M = 1 ~ R", true}, {"L = P & S", "M = R & S", false},
                 {"L = P & Q | P", "M = R & S | R", true}};
    // L must match M number for number, and stay packed where stays is true. P and Q must still be
    // packed afterward. P & S mixes packed and cells, so only its numbers are compared.
    for (const auto& k : cases) {
        ASSERT_EQ(Eval(k.packed), 0) << k.packed;
        ASSERT_EQ(Eval(k.cells), 0) << k.cells;
        if (k.stays) EXPECT_TRUE(Var("L")->Matrix().IsPacked()) << k.packed;
        EXPECT_EQ(ShapeOf(*Var("L")).re, ShapeOf(*Var("M")).re) << k.packed;
        ASSERT_TRUE(Var("P")->Matrix().IsPacked() && Var("Q")->Matrix().IsPacked()) << k.packed;
    }
}

TEST_F(ExprTest, StringTargets)
{
    ASSERT_EQ(Eval("s = \"abcd\""), 0);
    // Each index takes one character. Reading back stops at the first cell that is not a Char.
    ASSERT_EQ(Eval("s[[2, 3]] = \"XY\""), 0);
    ASSERT_EQ(Eval("s[4] = \"z\""), 0);
    CValue* s = Var("s");
    ASSERT_EQ(s->Type(), (uint32_t)VT_STRING);
    std::string text;
    for (const CValue* c = s->Cells(); c->Type() == VT_CHAR; ++c) text += (char)c->CharCode();
    EXPECT_EQ(text, "aXYz");
    // A number cannot be written into the string's cells.
    EXPECT_EQ(Eval("s[[1, 2]] = 5"), ERR_INVALID_OPERAND);
}

// A compound assignment or step that fails at a refused cell (of either
// operand, a level down too) leaves every place it writes as it was: a
// variable, a field, an element, several elements (one of them twice).
TEST_F(ExprTest, FailedCompoundKeepsTarget)
{
    // The refused cells are a structure, a string, a binary string, a function pointer, and a row
    // holding a structure.
    const std::string refused[] = {"{a=1}", "\"ab\"", "<41 42>", "@twice", "[2, {a=1}]"};
    const char* ops[] = {"+=", "-=", "*=", "/="};
    // The target's value and the right side; R stands for a refused cell.
    // row: the value has the three cells the places of several elements
    // take (the others would grow, and may stay grown).
    const struct {
        const char* target;
        const char* right;
        bool row;
    } operands[] = {{"[1, 2, 3]", "[1, R, 3]", true},
                    {"[1, R, 3]", "2", true},
                    {"7", "[1, R; 3, 4]", false},
                    {"[1, [2, R]]", "1", false},
                    {"[1, 2]", "[[1, 2], [3, R]]", false},
                    {"[[1, 2], 3, R]", "[2, 2, 2]", true}};
    // How the place is set and written; V is the target's value.
    const struct {
        const char* set;
        const char* place;
        const char* shown;
    } places[] = {{"x = V", "x", "x"},
                  {"s.a = V", "s.a", "s"},
                  {"x = [9, V]", "x[2]", "x"},
                  {"x = V", "x[[1, 2, 3]]", "x"},
                  {"x = V", "x[[3, 1, 3]]", "x"}};
    auto text = [](const CValue* v) {
        std::ostringstream os;
        if (v) os << *v;
        return os.str();
    };
    // Every R in the text is replaced with the refused value.
    auto put = [](std::string t, const std::string& bad) {
        for (size_t at; (at = t.find('R')) != std::string::npos;) t.replace(at, 1, bad);
        return t;
    };
    int failed = 0;
    for (const auto& bad : refused)
        for (const auto& o : operands)
            for (const auto& p : places) {
                std::string set = p.set;
                set.replace(set.find('V'), 1, put(o.target, bad));
                const bool vectorPlace = std::string(p.place).find("[[") != std::string::npos;
                // A vector place writes three elements, so only targets that are a three-cell row
                // go with it.
                if (vectorPlace && !o.row) continue;
                std::string writes[6];
                // Six writes per place: the four compound operators with the right side, then
                // postfix ++ and prefix --.
                for (int i = 0; i < 4; ++i) writes[i] = std::string(p.place) + " " + ops[i] + " " + put(o.right, bad);
                writes[4] = std::string(p.place) + "++";
                writes[5] = "--" + std::string(p.place);
                for (const auto& w : writes) {
                    ASSERT_EQ(Eval(set), 0) << set;
                    // The shown variable is printed through operator<< before and after; a missing
                    // variable prints as empty.
                    const std::string before = text(Var(p.shown));
                    if (Eval(w) == 0) continue;  // not every pair is refused: a product's shapes, ...
                    ++failed;
                    EXPECT_EQ(text(Var(p.shown)), before) << set << "; " << w;
                }
            }
    // Every refused value is paired with each operand pair and place, and more than 500 of those
    // writes must fail.
    EXPECT_GT(failed, 500);
}

TEST_F(ExprTest, PointerCalls)
{
    CValue v;
    ASSERT_EQ(Eval("p = @twice", v), 0);
    EXPECT_EQ(v.Type(), (uint32_t)VT_POINTER);
    EXPECT_DOUBLE_EQ(Real("p(4)"), 8);
    // A pointer made from @twice calls twice, and a call with two arguments does not match its
    // prototype.
    EXPECT_EQ(Eval("p(4, 5)"), ERR_PROTOTYPE);
    ASSERT_EQ(Eval("q = @addk.1.2"), 0);
    EXPECT_DOUBLE_EQ(Real("q(1)"), 11);
    EXPECT_EQ(Eval("@twice.2"), ERR_POINTER_ADDRESS);

    // Anything that is not a live function is refused, never called.
    ASSERT_EQ(Eval("p = 5"), 0);
    // A number, a pointer to a local value, and a null pointer are each refused with
    // ERR_FUNCTION_POINTER.
    EXPECT_EQ(Eval("p(1)"), ERR_FUNCTION_POINTER);
    CValue local;
    Var("p")->SetPointer(&local);
    EXPECT_EQ(Eval("p(1)"), ERR_FUNCTION_POINTER);
    Var("p")->SetPointer(nullptr);
    EXPECT_EQ(Eval("p(1)"), ERR_FUNCTION_POINTER);
}

TEST_F(ExprTest, LiteralsAndConstants)
{
    CValue v;
    ASSERT_EQ(Eval("\"a\"\"b\\n\\q\"", v), 0);
    ASSERT_EQ(v.Type(), (uint32_t)VT_STRING);
    std::string text;
    for (const CValue* c = v.Cells(); c->Type() == VT_CHAR; ++c) text += (char)c->CharCode();
    // A doubled quote gives one quote and \n a newline, while \q is kept as a backslash and q.
    EXPECT_EQ(text, "a\"b\n\\q");
    ASSERT_EQ(Eval("\"z\"", v), 0);
    // A one-character string literal gives a Char, not a String.
    EXPECT_EQ(v.Type(), (uint32_t)VT_CHAR);
    ASSERT_EQ(Eval("#12", v), 0);
    EXPECT_EQ(v.Type(), (uint32_t)VT_IDENTIFIER);
    EXPECT_EQ(v.Word(), 12u);
    ASSERT_EQ(Eval("<0102 0304>", v), 0);
    ASSERT_EQ(v.Tag(), VT_BINARY_STRING);
    // The first cell of <0102 0304> holds 0x02, the last two digits of the first item.
    EXPECT_EQ(v.Cells()[0].CharCode(), 0x02);
    ASSERT_EQ(Eval("*", v), 0);
    EXPECT_TRUE(v.IsEmpty());
    ASSERT_EQ(Eval("[1+1, 2; 3, PI]", v), 0);
    EXPECT_EQ(ShapeOf(v).re[0], 2.0);
    EXPECT_EQ(Eval("[1, u]"), ERR_UNDEFINED_VARIABLE);
    EXPECT_DOUBLE_EQ(Real("{a=1, b = 2}.b + 1"), 3);
}

}  // namespace

namespace {

TEST_F(ExprTest, DeepChainsFailCleanly)
{
    ASSERT_EQ(Eval("x = 1"), 0);
    std::string text = "x";
    // The chain of 200000 index steps must either evaluate or stop with ERR_STACK_OVERFLOW. Any
    // other status, or a crash, fails the test.
    for (int i = 0; i < 200000; ++i) text += "[1]";
    StatusWord st = Eval(text);
    EXPECT_TRUE(st == 0 || st == ERR_STACK_OVERFLOW) << st;
}

}  // namespace
