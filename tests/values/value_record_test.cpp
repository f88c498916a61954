/*
 * Tests the CValue record and the helpers beside it: setters and the types they choose, type names
 * and text, and assignment from a value's own parts. It also covers copying and freeing very deep
 * nesting, size, rounding and checked conversion, character-cell arithmetic, the message stream
 * and structure fields. CCaptureStream records each posted message as text, with optional time
 * stamps, and counts clears. The message tests cover writers on several threads and the per-thread
 * filter that drops a retried statement's repeats.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <thread>

#include "support/capture.h"
#include "values/char_cells.h"
#include "values/struct_value.h"
#include "values/value.h"
#include "values/value_matrix.h"

TEST(ValueRecord, StringSettersFollowTheOneCharacterRule)
{
    CValue v;
    // An empty text still gives a VT_STRING, while one character collapses to VT_CHAR and one
    // binary byte to VT_BYTE. The std::string constructor does not collapse and keeps a one-cell
    // VT_STRING.
    v.SetString("");
    EXPECT_EQ(v.Tag(), (uint32_t)VT_STRING);
    EXPECT_EQ(StringLength(v.Cells()), 0u);
    v.SetString("x");
    EXPECT_EQ(v.Tag(), (uint32_t)VT_CHAR);
    EXPECT_EQ(v.CharCode(), 'x');
    unsigned char b = 0x7f;
    v.SetBinaryString(&b, 1);
    EXPECT_EQ(v.Tag(), VT_BYTE);
    CValue s(std::string("x"));
    EXPECT_EQ(s.Tag(), (uint32_t)VT_STRING);
    EXPECT_EQ(StringLength(s.Cells()), 1u);
}

TEST(ValueRecord, ComplexSetters)
{
    CValue v;
    // SetComplexNumber turns 3+0i into the Real 3, while SetComplex keeps the complex type.
    v.SetComplexNumber(Complex{3, 0});
    EXPECT_EQ(v.Type(), (uint32_t)VT_REAL);
    EXPECT_EQ(v.Real(), 3.0);
    v.SetComplex(Complex{3, 0});
    EXPECT_EQ(v.Type(), (uint32_t)VT_COMPLEX);
}

TEST(ValueRecord, BinaryBitAndTypeNames)
{
    unsigned char bytes[] = {1, 2, 3};
    CValue v;
    v.SetBinaryString(bytes, 3);
    // The copy keeps the binary-string tag though TypeName reports String, and GetText writes each
    // byte as two digits with single spaces between.
    CValue copy(v);
    EXPECT_EQ(copy.Tag(), VT_BINARY_STRING);
    EXPECT_STREQ(CValue::TypeNameOf(0x106), "Binary String");
    EXPECT_STREQ(CValue::TypeNameOf(0x108), "Byte");
    EXPECT_STREQ(CValue::TypeNameOf(16), "Unknown");
    EXPECT_STREQ(copy.TypeName(), "String");
    std::string t;
    copy.GetText(t);
    EXPECT_EQ(t, "01 02 03");
}

TEST(ValueRecord, TextHoldsNoCodeOfAnotherType)
{
    // A string's cells may hold any value: only a character gives its code.
    CValue s;
    // AllocString(3) returns the three cells to fill, and only the first is made a character.
    CValue* cells = s.AllocString(3);
    ASSERT_NE(cells, nullptr);
    cells[0].SetChar('a');
    cells[1].SetString("xyz");
    cells[2].SetReal(98.0);
    std::string t;
    s.GetText(t);
    // The string cell and the Real 98 each give ?, so a number cell is not read as a character
    // code.
    EXPECT_EQ(t, "a??");
    CValue z;
    z.SetString0("hi");
    z.GetText(t);
    EXPECT_EQ(t, "hi");
    CValue r(98.0);
    r.GetText(t);
    // A plain Real has no text, so GetText yields an empty string.
    EXPECT_EQ(t, "");
}

TEST(ValueRecord, SelfAssignmentAndAssignmentFromOwnCell)
{
    CValue x;
    CValueMatrix& m = x.MakeMatrix(2, 2);
    m.Cell(1, 0).SetReal(7.5);
    const CValue& self = x;
    // Assigning a value to itself must keep the matrix it holds.
    x = self;
    ASSERT_EQ(x.Type(), (uint32_t)VT_MATRIX);
    // The source cell belongs to the matrix this assignment replaces, yet x must end as the Real
    // 7.5.
    x = x.Matrix().Cell(1, 0);
    ASSERT_EQ(x.Type(), (uint32_t)VT_REAL);
    EXPECT_EQ(x.Real(), 7.5);

    CValue s;
    s.MakeStruct().FieldValue("a").SetString("hello");
    // The same holds for a structure's field copied over the structure that owns it.
    s = s.Struct().FieldValue("a");
    std::string t;
    s.GetText(t);
    EXPECT_EQ(t, "hello");
}

// Levels down to the innermost non-container value, walked without recursion.
int NestingDepth(const CValue* v)
{
    int depth = 0;
    for (;;) {
        // The walk follows the last cell of row 0 of a matrix, a structure's first field, or a
        // string's first cell when that cell is not a character, which is where the builder below
        // puts each inner value.
        if (v->Type() == VT_MATRIX) v = &v->Matrix().Cell(0, v->Matrix().Cols() - 1);
        else if (v->Type() == VT_STRUCT) v = &v->Struct().FieldAt(0)->m_value;
        else if (v->Type() == VT_STRING && v->Cells()[0].Type() != VT_CHAR) v = &v->Cells()[0];
        else return depth;
        ++depth;
    }
}

// Copying and freeing a deeply nested value take no stack in proportion to
// its depth: matrices, structures and strings nested 200,000 levels deep
// (mixed, too) are copied and freed on the test's own small main-thread stack.
TEST(ValueRecord, DeeplyNestedValuesAreCopiedAndFreedWithoutRecursion)
{
    // Kind 0 nests matrices, 1 structures and 2 strings, and 3 cycles through the three level by
    // level.
    const int depth = 200000;
    for (int kind = 0; kind < 4; ++kind) {
        CValue v(1.0);
        for (int i = 0; i < depth; ++i) {
            CValue outer;
            const int k = kind == 3 ? i % 3 : kind;
            // Swap places v as the new container's cell, and the next Swap makes the container the
            // new v.
            if (k == 0) outer.MakeMatrix(1, 2).Cell(0, 1).Swap(v);
            else if (k == 1) outer.MakeStruct().FieldValue("a").Swap(v);
            else {
                outer.SetString("xy");
                outer.Cells()[0].Swap(v);
            }
            v.Swap(outer);
        }
        // The copy must reach the full depth, and it still does after v is cleared, so clearing v
        // leaves the copy whole.
        CValue copy(v);
        EXPECT_EQ(NestingDepth(&copy), depth) << kind;
        EXPECT_EQ(NestingDepth(&v), depth) << kind;
        v.Clear();
        EXPECT_TRUE(v.IsEmpty());
        EXPECT_EQ(NestingDepth(&copy), depth) << kind;
    }
    // A matrix of many nested cells: every level queued, nothing lost.
    CValue m;
    // No assertion follows: the test passes if m's 10,000 cells, each a structure with a string
    // field, are built and freed.
    m.MakeMatrix(100, 100);
    for (int r = 0; r < 100; ++r)
        for (int c = 0; c < 100; ++c) {
            CValue s;
            s.MakeStruct().FieldValue("b").SetString("text");
            m.Matrix().Cell(r, c).Swap(s);
        }
}

TEST(ValueRecord, SizeOf)
{
    CCaptureStream cap;
    CValue m;
    m.MakeMatrix(3, 4);
    // A matrix's size is the row [rows, cols] = [3,4], a complex number's size is 2, and a
    // String0's size is its length, 3.
    CValue sz = m.SizeOf();
    ASSERT_EQ(sz.Type(), (uint32_t)VT_MATRIX);
    EXPECT_EQ(sz.Matrix().Cell(0, 0).Real(), 3.0);
    EXPECT_EQ(sz.Matrix().Cell(0, 1).Real(), 4.0);
    EXPECT_EQ(CValue(Complex{1, 2}).SizeOf().Real(), 2.0);
    CValue s0;
    s0.SetString0("abc");
    EXPECT_EQ(s0.SizeOf().Real(), 3.0);
    CValue b;
    // The Boolean tag is set directly, and size refuses it with an empty value and one error.
    b.m_tag = VT_BOOLEAN;
    EXPECT_TRUE(b.SizeOf().IsEmpty());
    ASSERT_EQ(cap.messages.size(), 1u);
    EXPECT_EQ(cap.messages[0], "Error: Invalid argument of size function (Boolean)");
}

TEST(ValueRecord, RoundToNearestHalvesAwayFromZero)
{
    // Halves go away from zero in both directions, so 2.5 gives 3 and -2.5 gives -3.
    EXPECT_EQ(RoundToNearest(2.5), 3.0);
    EXPECT_EQ(RoundToNearest(-2.5), -3.0);
    EXPECT_EQ(RoundToNearest(-2.4), -2.0);
}

TEST(ValueRecord, CheckedConversions)
{
    int i = 0;
    // NaN, infinity and 3e9, which is above the largest 32-bit int, are refused, and -7.9
    // truncates toward zero to -7.
    EXPECT_FALSE(DoubleToInt(NAN, i));
    EXPECT_FALSE(DoubleToInt(INFINITY, i));
    EXPECT_FALSE(DoubleToInt(3e9, i));
    EXPECT_TRUE(DoubleToInt(-7.9, i));
    EXPECT_EQ(i, -7);
}

TEST(CharCells, CopyConcatAndArithmetic)
{
    CValue a, b;
    a.SetString("ab");
    b.SetString("cd");
    CValue r;
    CValue* cells = r.AllocString(4);
    // a's two cells and then b's fill the four allocated cells in order.
    ConcatValueArrays(cells, a.Cells(), b.Cells());
    std::string t;
    r.GetText(t);
    EXPECT_EQ(t, "abcd");

    CValue d;
    d.SetString("\x0f\x0f\x0f");
    CValue s;
    s.SetString("\x03\x05");
    // The AND runs over the shorter length of two cells: 0x0f & 0x03 = 3 and 0x0f & 0x05 = 5, and
    // the third cell keeps 0x0f.
    AndCharCells(d.Cells(), s.Cells());
    EXPECT_EQ(d.Cells()[0].CharCode(), 3);
    EXPECT_EQ(d.Cells()[1].CharCode(), 5);
    EXPECT_EQ(d.Cells()[2].CharCode(), 0x0f);

    CValue z;
    z.SetString("\xff");
    CValue one;
    one.SetString("\x01\x01");
    // The std::string form keeps two cells to match the two in one, and the call is expected to
    // return 2.
    z.SetString(std::string("\xff\xff"));
    EXPECT_EQ(AddCharCells(z.Cells(), one.Cells()), 2);
    EXPECT_EQ(z.Cells()[0].CharCode(), 0);  // wraps modulo 256
}

TEST(MessageStream, TwoMessagesKeepTheirOwnTexts)
{
    CCaptureStream cap;
    ReportError() << "a rather long first message";
    ReportWarning() << "short";
    ASSERT_EQ(cap.messages.size(), 2u);
    EXPECT_EQ(cap.messages[0], "Error: a rather long first message");
    EXPECT_EQ(cap.messages[1], "Warning: short");
    // PostedCount counts both messages, and FindMessage(-1) finds one until Clear, which clears
    // counts and leaves no current message.
    EXPECT_EQ(cap.PostedCount(), 2u);
    EXPECT_NE(cap.FindMessage(-1), nullptr);
    cap.Clear();
    EXPECT_EQ(cap.clears, 1);
    EXPECT_EQ(cap.FindMessage(-1), nullptr);
    EXPECT_EQ(cap.CurrentMessage(), nullptr);
}

TEST(MessageStream, TimeStampPrefixAndCut)
{
    // true adds a [hh:mm:ss.mmm] time stamp before the text, and everything from the carriage
    // return on is cut.
    CCaptureStream cap(true);
    ReportError() << "boom\rcut";
    ASSERT_EQ(cap.messages.size(), 1u);
    EXPECT_TRUE(std::regex_match(cap.messages[0],
                                 std::regex(R"(\[\d\d:\d\d:\d\d\.\d\d\d\] Error: boom)")))
        << cap.messages[0];
}

TEST(MessageStream, WritersOnSeveralThreadsNeverInterleave)
{
    CCaptureStream cap;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                // Each writer gathers its pieces from two statements into one message, so 4
                // threads times 200 writers give 800 messages, each matching the whole pattern.
                CMessageWriter w(MSG_PLAIN);
                w << "thread" << t;
                w << "-" << i << "-end";
            }
        });
    for (auto& th : threads) th.join();
    ASSERT_EQ(cap.messages.size(), 800u);
    std::regex re(R"(thread\d-\d+-end)");
    for (const auto& m : cap.messages) EXPECT_TRUE(std::regex_match(m, re)) << m;
}

// The debugger's retry of a failed statement: what repeats the first
// attempt, in order, is left out on this thread only; the first difference
// is written and ends the filter.
TEST(MessageStream, ARetryLeavesOutOnlyItsOwnThreadsRepeats)
{
    CCaptureStream cap;
    RecordThreadMessages(true);
    ReportPlain() << "before";
    // mark is this thread's count of recorded messages, so the attempt after it is shown and then
    // failed.
    const size_t mark = ThreadMessagesRecorded();
    ReportPlain() << "shown";
    ReportError() << "failed";
    // From here on, this thread's messages are compared in order with the recorded shown and
    // failed.
    FilterThreadRepeats(mark);
    // Another thread's shown is written even though it matches.
    std::thread([] { ReportPlain() << "shown"; }).join();
    // This thread's shown and failed repeat the attempt and are left out.
    ReportPlain() << "shown";
    ReportError() << "failed";
    // Left out, it still takes the place the statement gives it.
    ASSERT_NE(cap.CurrentMessage(), nullptr);
    EXPECT_EQ(cap.CurrentMessage()->m_text, "Error: failed");
    // other differs, so it is written and ends the filter, and the failed after it is written too.
    ReportError() << "other";
    ReportError() << "failed";
    RecordThreadMessages(false);
    EXPECT_EQ(cap.messages, (std::vector<std::string>{"before", "shown", "Error: failed", "shown", "Error: other",
                                                      "Error: failed"}));
}

TEST(StructValue, DuplicateNamesAndInterning)
{
    CValue s;
    CStructValue& st = s.MakeStruct();
    // Adding the same interned name twice keeps two fields, and Find returns the first, which
    // holds 1.
    st.Add(InternName("a"))->m_value.SetReal(1);
    st.Add(InternName("a"))->m_value.SetReal(2);
    EXPECT_EQ(st.Count(), 2u);
    EXPECT_EQ(st.Find("a")->m_value.Real(), 1.0);
    const std::string* p1 = nullptr;
    // Interning the same text on two threads must return the same pointer.
    std::thread th([&] { p1 = InternName("shared_name"); });
    const std::string* p2 = InternName("shared_name");
    th.join();
    EXPECT_EQ(p1, p2);
    // The copy keeps both fields with the same name.
    CValue c(s);
    EXPECT_EQ(c.Struct().Count(), 2u);
}
