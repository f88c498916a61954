/*
 * Tests the in-place unary operators (negate, NOT, increment, decrement), the truth conversion
 * ToBoolean and the copying ValueNegated over the value kinds. The table tests pair a value and an
 * operator with the expected status, the Text afterwards and a single message, collected by a
 * CCaptureStream. Matrices are walked cell by cell, nested matrices included. A refused cell fails
 * the whole operator with status 10, and the matrix keeps its earlier Text. NOT complements the
 * codes of characters and strings, while for numbers, pointers and identifiers it yields 1 for
 * zero or null and 0 otherwise.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/capture.h"
#include "values/operators.h"
#include "values/unary_operators.h"
#include "value_builders.h"

using namespace vb;

namespace {

using Unary = int (*)(CValue&);

// One in-place case: the status the operator returns, the value's Text afterwards, and its
// message.
struct UnaryCase {
    const char* name;
    CValue v;
    Unary op;
    int status;
    std::string result;   // Text() afterwards
    std::string message;  // the only message expected, or ""
};

TEST(UnaryOperators, InPlaceTable)
{
    // NaN is not equal to zero, so NOT of NaN yields 0, as for any non-zero number.
    const double nan = std::nan("");
    // For a complex value NOT yields 1 only when both parts are zero: 0+1i and 1+0i give 0, and
    // 0+0i gives 1. An empty value is refused and named as Unknown.
    UnaryCase cases[] = {
        {"negate real", Real(2.5), NegateCell, 0, "-2.5", ""},
        {"negate complex", Cx(1, -2), NegateCell, 0, "-1+2i", ""},
        {"negate matrix cell by cell", Mat({{1, -2}, {0, 4}}), NegateCell, 0, "[-1,2;0,-4]", ""},
        {"negate string", Str("ab"), NegateCell, 10, "?",
         "Error: Invalid operand of the unary minus operator (String)"},
        {"not of zero", Real(0), NotCell, 0, "1", ""},
        {"not of non-zero", Real(2.5), NotCell, 0, "0", ""},
        {"not of NaN is false", Real(nan), NotCell, 0, "0", ""},
        {"not of 0+1i", Cx(0, 1), NotCell, 0, "0", ""},
        {"not of 1+0i", Cx(1, 0), NotCell, 0, "0", ""},
        {"not of 0+0i", Cx(0, 0), NotCell, 0, "1", ""},
        {"not of matrix", Mat({{0, 3}}), NotCell, 0, "[1,0]", ""},
        {"not of empty", CValue(), NotCell, 10, "empty", "Error: Invalid operand of the unary NOT operator (Unknown)"},
        {"increment complex", Cx(1, 2), IncrementCell, 0, "2+2i", ""},
        {"increment matrix", Mat({{1, 2}}), IncrementCell, 0, "[2,3]", ""},
        {"increment string", Str("ab"), IncrementCell, 10, "?",
         "Error: Invalid operand of the increment operator (String)"},
        {"decrement real", Real(1), DecrementCell, 0, "0", ""},
        {"decrement complex", Cx(1, 2), DecrementCell, 0, "0+2i", ""},
        {"decrement char", Chr('a'), DecrementCell, 10, "'a'",
         "Error: Invalid operand of the decrement operator (Char)"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCaptureStream cap;
        EXPECT_EQ(c.op(c.v), c.status);
        EXPECT_EQ(Text(c.v), c.result);
        if (c.message.empty())
            EXPECT_TRUE(cap.messages.empty()) << cap.Text();
        else
            EXPECT_EQ(cap.Text(), c.message);
    }
}

TEST(UnaryOperators, NotComplementsCharacterBytes)
{
    CValue ch = Chr('A');
    // NOT of a char keeps the char type and flips all eight bits of its code instead of testing it
    // for zero.
    EXPECT_EQ(ch.Not(), 0);
    EXPECT_EQ(ch.Type(), VT_CHAR);
    EXPECT_EQ(ch.CharCode(), (unsigned char)~'A');
    // A complemented char still equals the char of the same code.
    EXPECT_TRUE(ValueEquals(ch, Chr((unsigned char)~'A')));

    // The second argument makes a byte rather than a char; NOT keeps the VT_BYTE tag, and 0x0F
    // complemented is 0xF0.
    CValue byte = Chr(0x0F, true);
    EXPECT_EQ(byte.Not(), 0);
    EXPECT_EQ(byte.Tag(), VT_BYTE);
    EXPECT_EQ(byte.CharCode(), 0xF0);

    CValue s = Str("ab");
    EXPECT_EQ(s.Not(), 0);
    EXPECT_EQ(Codes(s), std::to_string((unsigned char)~'a') + "," + std::to_string((unsigned char)~'b'));
    // Complementing a second time restores the original codes.
    EXPECT_EQ(s.Not(), 0);
    EXPECT_EQ(Codes(s), "97,98");

    CValue bin = Bin({0x00, 0xFF});
    // A binary string complements each byte and keeps its tag: 0x00 becomes 255 and 0xFF becomes
    // 0.
    EXPECT_EQ(bin.Not(), 0);
    EXPECT_EQ(bin.Tag(), VT_BINARY_STRING);
    EXPECT_EQ(Codes(bin), "255,0");
}

TEST(UnaryOperators, NotOfPointerAndIdentifierTestsTheWord)
{
    int x = 0;
    CValue p, nullp, id, id0;
    p.SetPointer(&x);
    nullp.SetPointer(nullptr);
    id.SetIdentifier(7);
    id0.SetIdentifier(0u);
    // A non-null pointer and a non-zero identifier count as true, so NOT replaces each with the
    // number 0.
    for (CValue* v : {&p, &id}) {
        EXPECT_EQ(v->Not(), 0);
        EXPECT_EQ(Text(*v), "0");
    }
    // A null pointer and identifier 0 count as false, so NOT gives 1.
    for (CValue* v : {&nullp, &id0}) {
        EXPECT_EQ(v->Not(), 0);
        EXPECT_EQ(Text(*v), "1");
    }
}

TEST(UnaryOperators, AMatrixCellErrorFailsTheOperatorAndKeepsTheMatrix)
{
    CValue record;
    record.MakeStruct();
    const CValue byteCell = Chr(0x41, true);  // a binary string's cell
    CValue nested = Mat({{1, 2}});
    nested.Matrix().Cell(0, 1) = record;
    const CValue text = Str("ab");
    // Each case plants a refused cell and names the message its operator must post. A byte cell is
    // reported as Char, and the nested matrix is reported by the Struct inside it rather than as a
    // matrix.
    const struct {
        const char* name;
        Unary op;
        const CValue& bad;
        const char* message;
    } cases[] = {
        {"negate struct", NegateCell, record, "Error: Invalid operand of the unary minus operator (Struct)"},
        {"negate byte", NegateCell, byteCell, "Error: Invalid operand of the unary minus operator (Char)"},
        {"not struct", NotCell, record, "Error: Invalid operand of the unary NOT operator (Struct)"},
        {"not nested", NotCell, nested, "Error: Invalid operand of the unary NOT operator (Struct)"},
        {"increment struct", IncrementCell, record, "Error: Invalid operand of the increment operator (Struct)"},
        {"increment byte", IncrementCell, byteCell, "Error: Invalid operand of the increment operator (Char)"},
        {"increment string", IncrementCell, text, "Error: Invalid operand of the increment operator (String)"},
        {"decrement nested", DecrementCell, nested, "Error: Invalid operand of the decrement operator (Struct)"},
        {"decrement byte", DecrementCell, byteCell, "Error: Invalid operand of the decrement operator (Char)"},
    };
    for (const auto& c : cases) {
        // The bad cell in the middle: the walk would have changed the first.
        CValue m = Mat({{1, 2, 3}});
        m.Matrix().Cell(0, 1) = c.bad;
        const std::string before = Text(m);
        CCaptureStream cap;
        // The test expects status 10, exactly one message and the same Text as before, so cell
        // (0,0), reached first, must not stay changed.
        EXPECT_EQ(c.op(m), 10) << c.name;
        EXPECT_EQ(cap.messages, std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(Text(m), before) << c.name;
    }
}

TEST(UnaryOperators, NestedMatricesAreWalked)
{
    CValue m = Mat({{1, 2}});
    m.Matrix().Cell(0, 1) = Mat({{3, 4}});
    // Increment goes into the inner matrix too, so [1,[3,4]] becomes [2,[4,5]].
    EXPECT_EQ(m.Increment(), 0);
    EXPECT_EQ(Text(m), "[2,[4,5]]");
}

struct TruthCase {
    const char* name;
    CValue v;
    // The number ToBoolean is expected to give, which for a real is the value itself, not clamped
    // to 0 or 1.
    double truth;
};

TEST(ToBoolean, Table)
{
    int x = 0;
    CValue ptr, handle, nullHandle, id;
    ptr.SetPointer(&x);
    handle.SetHandle(&ptr);
    nullHandle.SetConstHandle(nullptr);
    id.SetIdentifier(3);
    CValue nested = Mat({{1, 1}});
    nested.Matrix().Cell(0, 1) = Mat({{1, 0}});
    // A complex value counts as its modulus, so 3+4i gives 5. A matrix gives 1 only when all its
    // cells are true, so one zero cell, an empty matrix or a nested zero gives 0. Strings are true
    // when not empty, binary strings when a byte is non-zero, and pointers, identifiers and
    // handles when they are set.
    TruthCase cases[] = {
        {"real", Real(-2), -2},
        {"zero", Real(0), 0},
        {"complex is its modulus", Cx(3, 4), 5},
        {"matrix all true", Mat({{1, 2}, {3, 4}}), 1},
        {"matrix with a zero", Mat({{1, 2}, {3, 0}}), 0},
        {"empty matrix", Mat({}), 0},
        {"nested false cell", nested, 0},
        {"string0 with text", Str0("a"), 1},
        {"empty string0", Str0(""), 0},
        {"string", Str("ab"), 1},
        {"string of no cells", Str(""), 0},
        {"binary string all zero", Bin({0, 0}), 0},
        {"binary string with a byte", Bin({0, 2}), 1},
        {"char", Chr('a'), 1},
        {"nul char", Chr(0), 0},
        {"byte", Chr(0, true), 0},
        {"pointer", ptr, 1},
        {"identifier", id, 1},
        {"handle", handle, 1},
        {"null const handle", nullHandle, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCaptureStream cap;
        double out = -99;
        // Both forms are checked: the one that fills out and returns a status, and the one that
        // returns the number directly.
        EXPECT_EQ(c.v.ToBoolean(out), 0);
        EXPECT_EQ(out, c.truth);
        EXPECT_EQ(c.v.ToBoolean(), c.truth);
        EXPECT_TRUE(cap.messages.empty()) << cap.Text();
    }
}

TEST(ToBoolean, UnsupportedTypesReportAndCountAsFalse)
{
    CValue s;
    s.MakeStruct();
    CValue m = Mat({{1, 1}});
    m.Matrix().Cell(0, 1) = s;
    for (CValue* v : {&s, &m}) {
        CCaptureStream cap;
        double out = 0;
        // A structure, alone or as a matrix cell, gives status 10 and a direct result of 0.0, and
        // each of the two calls posts its own message.
        EXPECT_EQ(v->ToBoolean(out), 10);
        EXPECT_EQ(v->ToBoolean(), 0.0);
        EXPECT_EQ(cap.Text(), "Error: Boolean type conversion\nError: Boolean type conversion");
    }
}

TEST(ValueNegated, CopiesAndReports)
{
    CValue m = Mat({{1, -2}});
    // ValueNegated returns a negated copy, and the source matrix keeps [1,-2].
    EXPECT_EQ(Text(ValueNegated(m)), "[-1,2]");
    EXPECT_EQ(Text(m), "[1,-2]");
    CCaptureStream cap;
    EXPECT_TRUE(ValueNegated(Str("ab")).IsEmpty());
    EXPECT_EQ(cap.Text(), "Error: Invalid operand type (String) of an unary minus operator");
    // A matrix gives nothing at its first refused cell, with that one message.
    cap.Reset();
    CValue bad = Mat({{1, 2, 3}});
    bad.Matrix().Cell(0, 1) = Str("ab");
    bad.Matrix().Cell(0, 2) = Str("cd");
    EXPECT_TRUE(ValueNegated(bad).IsEmpty());
    EXPECT_EQ(cap.Text(), "Error: Invalid operand type (String) of an unary minus operator");
}

}  // namespace
