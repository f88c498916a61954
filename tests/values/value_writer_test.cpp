/*
 * Tests how values are turned into text: the compact Plain writer, also in the table layout
 * switched on by OutputLayoutFlags, and WriteValue and ValueFormat driven by a ValueTextFormat.
 * They cover the length limit and its ellipsis, cell widths, wrapping, rounding, the three
 * quoted-text forms, failed streams, the stream state left behind, and the WriteValueHook that is
 * asked first. LayoutFlags and WriteValueHook are global settings, so each test sets them and puts
 * them back before it ends.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sstream>

#include "support/capture.h"
#include "text_helpers.h"
#include "values/app_settings.h"
#include "values/operators.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();

struct PlainCase {
    const char* name;
    std::function<CValue()> make;
    const char* text;
};

// The prefix is written to the stream before the value, so tests can show that the length limit
// counts from the start of the stream; result, when given, receives WriteValue's status (1 when
// the text was cut, 2 on a failed stream).
std::string Display(const CValue& v, const ValueTextFormat& fmt, int* result = nullptr, const char* prefix = "")
{
    std::ostringstream os;
    os << prefix;
    int r = WriteValue(os, v, fmt);
    if (result) *result = r;
    return os.str();
}

class LayoutFlags {
public:
    // Swaps in the new layout flags and keeps the old ones; the destructor restores them, so later
    // tests see the original layout even if an assertion leaves the test early.
    explicit LayoutFlags(unsigned f) : m_old(OutputLayoutFlags.exchange(f)) {}
    ~LayoutFlags() { OutputLayoutFlags = m_old; }

private:
    unsigned m_old;
};

}  // namespace

TEST(PlainWriter, Table)
{
    // Each case builds its value afresh through make; quotes inside a String or String0 are
    // doubled, both negative zeros print as 0, and Integer or Boolean tags without a payload print
    // UNK, like an empty value.
    const PlainCase cases[] = {
        {"matrix", [] { return RealMatrix(2, 2, {1, 2, 3, 4}); }, "[1,2; 3,4]"},
        {"empty matrix", [] { CValue v; v.MakeMatrix(0, 0); return v; }, "[]"},
        {"String", [] { CValue v; v.SetString("a\"b"); return v; }, "\"a\"\"b\""},
        {"String0", [] { return Str0("it's"); }, "'it''s'"},
        {"Binary String", [] { return Bytes({0x0a, 0xff}); }, "<0a ff>"},
        {"Byte", [] { return Bytes({0x0a}); }, "<0a>"},
        {"Complex", [] { return Cplx(-2.5, -1); }, "-2.5-1i"},
        {"empty", [] { return CValue(); }, "UNK"},
        {"Char", [] { return CValue('x'); }, "x"},
        {"one-cell String", [] { return CValue(std::string("x")); }, "\"x\""},
        {"negative zero", [] { return RealMatrix(1, 2, {-0.0, 1.0 / -kInf}); }, "[0,0]"},
        {"infinities", [] { return RealMatrix(1, 3, {kInf, -kInf, std::nan("")}); }, "[INF,-INF,NAN]"},
        {"Identifier", [] { CValue v; v.SetIdentifier(4000000000u); return v; }, "#4000000000"},
        {"nested", [] {
             CValue v = RealMatrix(1, 3, {1, 2, 3});
             v.Matrix().Cell(0, 1) = RealMatrix(1, 2, {5, 6});
             v.Matrix().Cell(0, 2) = Str0("s");
             return v; }, "[1,[5,6],'s']"},
        {"Struct", [] {
             CValue v;
             v.MakeStruct().FieldValue("a").SetReal(1);
             v.Struct().FieldValue("b") = Str0("x");
             return v; }, "{a=1, b='x'}"},
        {"Integer tag", [] { CValue v; v.m_tag = VT_INTEGER; return v; }, "UNK"},
        {"Boolean tag", [] { CValue v; v.m_tag = VT_BOOLEAN; return v; }, "UNK"},
    };
    for (const PlainCase& c : cases) EXPECT_EQ(Plain(c.make()), c.text) << c.name;
}

TEST(PlainWriter, TableLayout)
{
    LayoutFlags table(LAYOUT_TABLE);
    // In table layout, rows go on their own lines with tabs between cells, texts are bare, bytes
    // lose their angle brackets and struct fields go one per line.
    EXPECT_EQ(Plain(RealMatrix(2, 2, {1, 2, 3, 4})), "[\n1\t2\n3\t4\n]");
    CValue empty;
    empty.MakeMatrix(0, 0);
    EXPECT_EQ(Plain(empty), "[\n\n]");
    EXPECT_EQ(Plain(Str0("it's")), "it's");
    EXPECT_EQ(Plain(Bytes({1, 2})), "01 02");
    EXPECT_EQ(Plain(Bytes({1})), "01");
    CValue s;
    s.SetString("a\"b");
    EXPECT_EQ(Plain(s), "a\"b");
    CValue st;
    st.MakeStruct().FieldValue("a").SetReal(1);
    st.Struct().FieldValue("b").SetReal(2);
    EXPECT_EQ(Plain(st), "{\na=1\nb=2\n}");
}

TEST(DisplayWriter, LongString0IsCutWithEllipsis)
{
    const CValue v = Str0(std::string(600, 'a').c_str());
    int r = -1;
    std::string t = Display(v, IdeDefaultTextFormat, &r);
    EXPECT_EQ(r, 1);
    // The default limit is reached at 512 characters: the opening quote plus 511 letters, then
    // "..." with no closing quote; r is 1 because the text was cut.
    EXPECT_EQ(t, "'" + std::string(511, 'a') + "...");

    // The limit counts from the start of the stream.
    t = Display(v, IdeDefaultTextFormat, &r, "abcd");
    EXPECT_EQ(r, 1);
    // With the four-character prefix only 507 letters fit: 4 + 1 + 507 = 512.
    EXPECT_EQ(t, "abcd'" + std::string(507, 'a') + "...");

    ValueTextFormat quiet = IdeDefaultTextFormat;
    quiet.flags |= VTF_NO_ELLIPSIS;
    t = Display(v, quiet, &r);
    EXPECT_EQ(r, 1);
    // VTF_NO_ELLIPSIS keeps the same cut at 512 characters but drops the three dots.
    EXPECT_EQ(t.size(), 512u);

    // Already past the limit, or a negative limit: nothing of the text, no crash.
    ValueTextFormat negative = IdeDefaultTextFormat;
    negative.maxLength = -5;
    // With a negative limit, or a prefix already longer than the limit, only the opening quote and
    // the ellipsis appear.
    EXPECT_EQ(Display(v, negative, &r), "'...");
    EXPECT_EQ(r, 1);
    EXPECT_EQ(Display(v, IdeDefaultTextFormat, &r, std::string(600, 'x').c_str()), std::string(600, 'x') + "'...");
}

TEST(DisplayWriter, ValueFormatHasNoPracticalLimit)
{
    std::string text;
    int r = -1;
    ValueFormat(Str0(std::string(600, 'a').c_str()), text, nullptr, &r);
    EXPECT_EQ(r, 0);
    // All 600 letters plus two quotes give 602 characters, and r is 0 because nothing was cut.
    EXPECT_EQ(text.size(), 602u);
    CValue s;
    s.SetString(std::string("ab\0cd", 5));
    // The text stops at the embedded NUL, and the closing quote is not written either.
    EXPECT_EQ(ValueFormat(s, text), "\"ab");  // cut at the first NUL
}

TEST(DisplayWriter, DisplayFormatMatrix)
{
    int r = -1;
    EXPECT_EQ(Display(RealMatrix(2, 2, {1, 2, 3, 4}), DisplayTextFormat, &r),
              "[            1,            2;\n            3,            4]");
    EXPECT_EQ(r, 0);
    // A complex or string cell doubles the cell width.
    CValue m = RealMatrix(1, 2, {0, 3});
    m.Matrix().Cell(0, 0) = Cplx(1, 2);
    // One Complex cell widens every cell to 26 columns: 22 spaces plus "1+2i", and 25 spaces plus
    // "3".
    EXPECT_EQ(Display(m, DisplayTextFormat), "[" + std::string(22, ' ') + "1+2i," + std::string(25, ' ') + "3]");
}

TEST(DisplayWriter, WrappingWithRowLabels)
{
    std::vector<double> cells;
    CValue m;
    m.MakeMatrix(2, 10);
    for (int i = 0; i < 20; ++i) m.Matrix().Cell(i / 10, i % 10).SetReal(i + 1);
    ValueTextFormat fmt = {VTF_NO_BRACKETS | VTF_LINE_BREAKS, 65536, 4, 6, VTF_NO_ROUNDING, {0, 0}, 0};
    // Four cells go on each line; without brackets each new row is preceded by a "Row=2" label,
    // while the bracketed form ends the row with a semicolon and carries on.
    EXPECT_EQ(Display(m, fmt), "1 2 3 4\n5 6 7 8\n9 10;\nRow=2\n11 12 13 14\n15 16 17 18\n19 20");
    fmt.flags = 0;
    EXPECT_EQ(Display(m, fmt), "[1,2,3,4,\n5,6,7,8,\n9,10;\n11,12,13,14,\n15,16,17,18,\n19,20]");
}

TEST(DisplayWriter, TextKindsTable)
{
    CValue quoteString;
    quoteString.SetString("a\"b");
    CValue nested = RealMatrix(1, 2, {1, 2});
    CValue st;
    st.MakeStruct().FieldValue("a").SetReal(1);
    st.Struct().FieldValue("m") = nested;
    const ValueTextFormat q = IdeDefaultTextFormat;
    ValueTextFormat bare = q;
    bare.flags = 0;
    ValueTextFormat wrap2 = q;
    wrap2.cellsPerLine = 2;
    ValueTextFormat lines = {VTF_LINE_BREAKS, 512, 0, 6, VTF_NO_ROUNDING, {0, 0}, 0};
    ValueTextFormat round2 = q;
    round2.roundDigits = 2;
    ValueTextFormat point = q;
    point.flags |= VTF_SHOW_POINT;
    // The last field gives a width of 6, so with VTF_LEFT the 1 is padded by five spaces on its
    // right.
    ValueTextFormat leftWidth = {VTF_REAL_WIDTH | VTF_LEFT, 512, 0, 6, VTF_NO_ROUNDING, {0, 0}, 6};
    struct Case {
        const char* name;
        CValue v;
        const ValueTextFormat* fmt;
        const char* text;
    } cases[] = {
        {"quoted String keeps inner quote", quoteString, &q, "\"a\"b\""},
        {"bare String", quoteString, &bare, "a\"b"},
        {"Char quoted", CValue('x'), &q, "\"x\""},
        {"Byte quoted", Bytes({0xab}), &q, "<ab>"},
        {"Byte bare", Bytes({0xab}), &bare, "ab"},
        {"bytes wrap", Bytes({0, 1, 2, 3, 4}), &wrap2, "<00 01\n02 03\n04>"},
        {"struct", st, &q, "{a=1, m=[1,2]}"},
        {"struct lines", st, &lines, "{a=1, \nm=\n[1,2]}"},
        {"rounded Real", CValue(3.14159), &round2, "3.14"},
        {"rounded Complex", Cplx(1.006, -2.004), &round2, "1.01-2i"},
        {"negative zero after rounding", CValue(-0.001), &round2, "0"},
        {"decimal point", CValue(2.0), &point, "2.00000"},
        {"left in width", CValue(1.0), &leftWidth, "1     "},
        {"empty", CValue(), &q, "UNK"},
    };
    for (const Case& c : cases) EXPECT_EQ(Display(c.v, *c.fmt), c.text) << c.name;
}

// Quoted characters for the eye, for ReadValue and for the translator: a
// quote doubled, escapes only in program text and never inside a structure
// (the translator reads its constant with ReadValue); bare texts and binary
// strings are never touched.
TEST(DisplayWriter, QuotedTextForms)
{
    // In the Shown form quotes stay single; the Value form doubles them; the Program form also
    // escapes backslashes, newlines and tabs, but only in texts not inside a struct, as the
    // "matrix" case shows with its struct cell left unescaped.
    CValue quote, escapes, zero, st, inner;
    quote.SetString("a\"b");
    escapes.SetString("\\n\t\\");
    zero.SetString0("it's");
    inner.MakeStruct().FieldValue("e") = escapes;
    st.MakeStruct().FieldValue("q") = quote;
    st.Struct().FieldValue("m").MakeMatrix(1, 2);
    st.Struct().FieldValue("m").Matrix().Cell(0, 0) = escapes;
    st.Struct().FieldValue("m").Matrix().Cell(0, 1) = inner;
    CValue m;
    m.MakeMatrix(1, 3);
    m.Matrix().Cell(0, 0) = escapes;
    m.Matrix().Cell(0, 1) = CValue('"');
    m.Matrix().Cell(0, 2) = inner;
    ValueTextFormat bare = IdeDefaultTextFormat;
    bare.flags = 0;
    const ValueTextFormat& q = IdeDefaultTextFormat;
    struct Case {
        const char* name;
        CValue v;
        const ValueTextFormat* fmt;
        const char *shown, *value, *program;
    } cases[] = {
        {"quote", quote, &q, "\"a\"b\"", "\"a\"\"b\"", "\"a\"\"b\""},
        {"Char quote", CValue('"'), &q, "\"\"\"", "\"\"\"\"", "\"\"\"\""},
        {"Char backslash", CValue('\\'), &q, "\"\\\"", "\"\\\"", "\"\\\\\""},
        {"escapes", escapes, &q, "\"\\n\t\\\"", "\"\\n\t\\\"", "\"\\\\n\\t\\\\\""},
        {"String0", zero, &q, "'it's'", "'it''s'", "'it''s'"},
        {"struct", st, &q, "{q=\"a\"b\", m=[\"\\n\t\\\",{e=\"\\n\t\\\"}]}",
         "{q=\"a\"\"b\", m=[\"\\n\t\\\",{e=\"\\n\t\\\"}]}", "{q=\"a\"\"b\", m=[\"\\n\t\\\",{e=\"\\n\t\\\"}]}"},
        {"matrix", m, &q, "[\"\\n\t\\\",\"\"\",{e=\"\\n\t\\\"}]", "[\"\\n\t\\\",\"\"\"\",{e=\"\\n\t\\\"}]",
         "[\"\\\\n\\t\\\\\",\"\"\"\",{e=\"\\n\t\\\"}]"},
        {"bare", quote, &bare, "a\"b", "a\"b", "a\"b"},
        {"bytes", Bytes({0x22, 0x5c}), &q, "<22 5c>", "<22 5c>", "<22 5c>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        EXPECT_EQ(ValueFormat(c.v, text, c.fmt), c.shown);
        EXPECT_EQ(ValueFormat(c.v, text, c.fmt, nullptr, QuotedText::Shown), c.shown);
        EXPECT_EQ(ValueFormat(c.v, text, c.fmt, nullptr, QuotedText::Value), c.value);
        EXPECT_EQ(ValueFormat(c.v, text, c.fmt, nullptr, QuotedText::Program), c.program);
        // The form ends with the call: the next one is for the eye again.
        EXPECT_EQ(Display(c.v, *c.fmt), c.shown);
        // Only the quoted format is meant to round-trip: the Value text must read back through
        // ReadValue to a value equal to the original.
        if (c.fmt == &q) {
            CValue back;
            std::istringstream in(ValueFormat(c.v, text, c.fmt, nullptr, QuotedText::Value));
            ReadValue(in, back);
            EXPECT_FALSE(in.fail());
            EXPECT_FALSE(ValueNotEquals(back, c.v)) << text;
        }
    }
}

TEST(DisplayWriter, CutMatrixAndStruct)
{
    CValue m;
    m.MakeMatrix(1, 100);
    for (int i = 0; i < 100; ++i) m.Matrix().Cell(0, i).SetReal(i);
    ValueTextFormat fmt = IdeDefaultTextFormat;
    fmt.maxLength = 10;
    int r = -1;
    // With a limit of 10, "[0,1,2,3,4" fills it, then come the ellipsis and the closing bracket.
    EXPECT_EQ(Display(m, fmt, &r), "[0,1,2,3,4...]");
    EXPECT_EQ(r, 1);

    CValue st;
    st.MakeStruct().FieldValue("alpha").SetReal(1);
    st.Struct().FieldValue("b").SetReal(2);
    fmt.maxLength = 6;
    // Here the field name is written whole even past the limit of 6 before "..." and the closing
    // brace.
    EXPECT_EQ(Display(st, fmt, &r), "{alpha=...}");
    EXPECT_EQ(r, 1);
}

TEST(DisplayWriter, FailedStreamGivesTwo)
{
    std::ostringstream os;
    os.setstate(std::ios::badbit);
    // Every kind of value gives status 2 on a stream that is already bad.
    for (const CValue& v : {CValue(1.0), Cplx(1, 1), RealMatrix(1, 1, {1}), Str0("abc"), CValue()})
        EXPECT_EQ(WriteValue(os, v, IdeDefaultTextFormat), 2);
}

namespace {
// Returning -1 hands non-pointer values back to the normal writer; pointers are written as "@fn"
// with status 0.
int HookWrite(std::ostream& os, const CValue& v, const ValueTextFormat*)
{
    if (v.Type() != VT_POINTER) return -1;
    os << "@fn";
    return 0;
}
}  // namespace

TEST(DisplayWriter, RestoresStreamStateAndAsksTheHookFirst)
{
    // The hook is global; the checks below use EXPECT rather than ASSERT, so the reset to nullptr
    // at the end runs even when one fails.
    WriteValueHook = HookWrite;
    CValue p;
    p.SetPointer(&p);
    std::ostringstream os;
    os.precision(3);
    os.setf(std::ios::hex | std::ios::internal | std::ios::showpos);
    const auto flags = os.flags();
    // A limit of 4 makes the long text get cut, so precision and flags must be restored on that
    // path too, not only after a complete write.
    ValueTextFormat fmt = {VTF_SHOW_POINT | VTF_LEFT, 4, 0, 12, VTF_NO_ROUNDING, {0, 0}, 0};
    for (const CValue& v : {p, CValue(1.0 / 3), Str0("long text")}) {
        WriteValue(os, v, fmt);
        EXPECT_EQ(os.precision(), 3);
        EXPECT_EQ(os.flags(), flags);
    }
    EXPECT_EQ(Plain(p), "@fn");
    WriteValueHook = nullptr;
    // Without the hook a pointer is written as an address starting with "@0x".
    EXPECT_EQ(Plain(p).substr(0, 3), "@0x");
}
