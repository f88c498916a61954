// The "File Access" library through expressions, in a temporary folder that
// stands for the running program's folder.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "builtin_eval.h"
#include "builtins/cell_walk.h"
#include "builtins/file_access.h"
#include "interpreter/basic_statements.h"
#include "interpreter/program.h"
#include "interpreter/program_steps.h"
#include "interpreter/statement_module.h"
#include "interpreter/translator.h"
#include "interpreter/var_table.h"
#include "values/char_cells.h"
#include "values/struct_value.h"

namespace {

// Fixture that gives each test its own temporary folder, set up as the program's folder, plus
// helpers that run expressions and read or write files in that folder directly.
class FileTest : public BuiltinTest {
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable array
        // rather than a string literal; on success dir takes the created name.
        char pattern[] = "/tmp/veldra_files_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        // The file access built-ins resolve relative names against the folder of this source name
        // (see the ProgramFolder test), so "t.txt" lands in dir.
        block.sourceName = dir + "/prog.vdx";
        // Variables left by an earlier test would otherwise still be bound when Let and Run
        // evaluate names such as f or a.
        GlobalVariables.Clear();
    }
    void TearDown() override
    {
        // Closes any handle a test left open before the folder it points into is removed, so
        // OpenFileCount starts at zero in the next test.
        CloseAllFiles();
        GlobalVariables.Clear();
        std::filesystem::remove_all(dir);
    }

    // Runs "name = expression" and fails the test on a non-zero status.
    void Let(const char* name, const std::string& expr)
    {
        CValue v;
        const std::string text = std::string(name) + " = " + expr;
        ASSERT_EQ(Eval(text.c_str(), v), 0) << text << ": " << cap.Text();
    }
    // Unlike Let, a status other than the expected one only marks the test failed; the value is
    // returned either way so later checks still run. Tests pass ERR_ARGUMENT_TYPE or ERR_INTERNAL
    // to expect a refusal.
    CValue Run(const std::string& expr, int status = 0)
    {
        CValue v;
        EXPECT_EQ(Eval(expr.c_str(), v), status) << expr << ": " << cap.Text();
        return v;
    }
    // Reads the file's raw bytes from outside the interpreter, so the checks see exactly what
    // reached the disk, CR LF included.
    std::string Contents(const std::string& file)
    {
        std::ifstream in(dir + "/" + file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Writes the bytes directly, bypassing the interpreter; the temporary stream is closed and
    // flushed at the end of the statement.
    void Write(const std::string& file, const std::string& bytes)
    {
        std::ofstream(dir + "/" + file, std::ios::binary) << bytes;
    }

    std::string dir;
};

// Gives "<not text>" when the value is not text, so a failed comparison shows a readable value
// rather than an empty string.
std::string TextOf(const CValue& v)
{
    std::string t;
    return ReadTextArgument(v, t) ? t : "<not text>";
}

TEST_F(FileTest, TextValuesRoundTripWithSingleSpaces)
{
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    Let("f", "fopen(\"t.txt\",CREATE_ALWAYS)");
    // Each text write returns an identifier value (the handle) and puts one space between values,
    // so three writes give "1 2 3" with no trailing space.
    for (const char* v : {"1", "2", "3"}) EXPECT_EQ(Run(std::string("fwrite(f,") + v + ")").Type(), (uint32_t)VT_IDENTIFIER);
    EXPECT_EQ(Run("fclose(f)").Real(), 1);
    EXPECT_EQ(Contents("t.txt"), "1 2 3");
    // Relative names are taken from the program's folder; the current folder stays.
    char after[4096];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(before, after);

    // OPEN_EXIST opens for reading from the start; fread turns each space-separated word back into
    // a number.
    Let("g", "fopen(\"t.txt\",OPEN_EXIST)");
    for (double x : {1.0, 2.0, 3.0}) EXPECT_EQ(Run("fread(g)").Real(), x);
    // At end of file feof gives the handle itself, so comparing it with g yields 1.
    EXPECT_EQ(EvalReal("feof(g)==g"), 1);
    // Reading past the end gives an empty value with no message, but then sets ferror to 1 and
    // makes ftell report -1.
    EXPECT_TRUE(Run("fread(g)").IsEmpty());
    EXPECT_TRUE(cap.messages.empty()) << cap.Text();
    EXPECT_EQ(Run("ferror(g)").Word(), 1u);
    EXPECT_EQ(EvalReal("ftell(g)"), -1);
}

TEST_F(FileTest, ClosingAllAndClosedHandles)
{
    // Three opens give three distinct handles, so the count is 3.
    for (const char* n : {"a", "b", "c"}) Let(n, std::string("fopen(\"") + n + ".txt\",CREATE_ALWAYS)");
    EXPECT_EQ(OpenFileCount(), 3);
    // #0 stands for every open file: fclose closes all three and returns how many it closed; a
    // second fclose of a returns 0.
    EXPECT_EQ(EvalReal("fclose(#0)"), 3);
    EXPECT_EQ(OpenFileCount(), 0);
    EXPECT_EQ(EvalReal("fclose(a)"), 0);

    // A closed handle never reaches a file opened after it.
    Let("d", "fopen(\"d.txt\",CREATE_ALWAYS)");
    // Handle numbers are not reused, so d differs from the stale a and nothing done through a can
    // touch d.txt.
    EXPECT_EQ(EvalReal("d==a"), 0);
    // Writes and reads through a closed handle return the null handle and an empty value; across
    // these calls exactly one warning naming a's number is expected.
    EXPECT_EQ(Run("fwrite(a,5)").Word(), 0u);
    EXPECT_TRUE(Run("fread(a)").IsEmpty());
    ASSERT_EQ(cap.messages.size(), 1u);
    CValue a = Run("a");
    EXPECT_EQ(cap.messages[0], "Warning: Invalid file handle #" + std::to_string(a.Word()));
    // A closed handle reports ferror all ones, ftell -1, fsize 0 and feof 0, whereas an open file
    // at its end gives its handle from feof.
    EXPECT_EQ(Run("ferror(a)").Word(), 0xFFFFFFFFu);
    EXPECT_EQ(EvalReal("ftell(a)"), -1);
    EXPECT_EQ(EvalReal("fsize(a)"), 0);
    EXPECT_EQ(Run("feof(a)").Word(), 0u);
    EXPECT_EQ(Contents("d.txt"), "");

    // Arguments that are not handles are refused.
    for (const char* e : {"fclose(1)", "fread(\"a\")", "fwrite(1,2)", "ftell(1)", "freadb(d,\"n\")", "fseek(d,0,0)"})
        Run(e, ERR_ARGUMENT_TYPE);

    // The end of a run closes what the program left open.
    EXPECT_EQ(ProgramSteps::CloseAllFiles(), 1);
    // The closing call returned 1 because only d was still open.
    EXPECT_EQ(OpenFileCount(), 0);
}

// Runs a whole translated program that opens a file and writes to it without closing it, then
// checks after the program object is gone.
TEST_F(FileTest, TheEndOfARunClosesTheFilesLeftOpen)
{
    // Makes the basic statements available so TranslateBlock can translate the assignment and call
    // lines below.
    CStatementModuleList::AddGroup(RegisterBasicStatements());
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    {
        CProgram program;
        program.sourceName = dir + "/prog.vdx";
        std::istringstream in("f = fopen(\"left.txt\", CREATE_ALWAYS);\nfwrite(f, 42);\n");
        ASSERT_EQ(TranslateBlock(&program, in), 0) << cap.Text();
        EXPECT_EQ(program.Run(), 0) << cap.Text();
    }
    // Puts the current folder back to the one read before the run, so later tests start from the
    // same place.
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(OpenFileCount(), 0);
    // The 42 is on disk with no line end, which shows the end of the run flushed and closed the
    // file.
    EXPECT_EQ(Contents("left.txt"), "42");
}

TEST(ProgramFolder, TakenFromAnAbsoluteSourceName)
{
    const struct {
        const char* source;
        const char* folder;
    } cases[] = {{"/a/b/prog.vdx", "/a/b"}, {"/prog.vdx", "/"}, {"prog.vdx", ""}, {"sub/prog.vdx", ""}, {"", ""}};
    for (const auto& c : cases) {
        CStatementBlock b;
        b.sourceName = c.source;
        EXPECT_EQ(ProgramFolder(&b), c.folder) << c.source;
    }
    EXPECT_EQ(ProgramFolder(nullptr), "");
}

TEST_F(FileTest, FailedOpens)
{
    const char* cases[] = {
        "fopen(\"missing.txt\",OPEN_EXIST)",
        "fopen(\"missing.bin\",OPEN_EXIST,BINARY_MODE)",
        "fopen(\"no/such/folder/x.txt\",CREATE_ALWAYS)",
        "fopen(\"\")",
    };
    for (const char* c : cases) {
        CValue v = Run(c);
        // A failed open is not an error status: it yields the null handle, an identifier whose
        // word is 0.
        EXPECT_EQ(v.Type(), (uint32_t)VT_IDENTIFIER) << c;
        EXPECT_EQ(v.Word(), 0u) << c;
    }
    EXPECT_EQ(OpenFileCount(), 0);
    // ferror of the null handle gives all ones, the same as for a closed handle.
    EXPECT_EQ(Run("ferror(fopen(\"missing.txt\",OPEN_EXIST))").Word(), 0xFFFFFFFFu);
    // OPEN_EXIST never creates the file, even in binary mode.
    EXPECT_FALSE(std::filesystem::exists(dir + "/missing.bin"));
    Run("fopen(1)", ERR_ARGUMENT_TYPE);
}

TEST_F(FileTest, BinaryReadsStopAtTheEnd)
{
    // Ten bytes, each equal to its own offset, so the codes read back also show the positions they
    // came from.
    Write("ten.bin", std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09", 10));
    Let("f", "fopen(\"ten.bin\",OPEN_EXIST,BINARY_MODE)");
    EXPECT_EQ(EvalReal("fsize(f)"), 10);
    EXPECT_EQ(EvalReal("ftell(f)"), 0);
    Run("fseek(f,6)");
    // Asking for 256 bytes from offset 6 gives only the 4 left, and the position ends at the size,
    // 10.
    CValue v = Run("freadb(f,256)");
    ASSERT_EQ(v.Tag(), VT_BINARY_STRING);
    EXPECT_EQ(vb::Codes(v), "6,7,8,9");
    EXPECT_EQ(EvalReal("ftell(f)"), 10);
    EXPECT_EQ(Run("feof(f)").Word(), Run("f").Word());
    // A binary read at the end gives an empty binary string, not an empty value, and leaves ferror
    // at 0, unlike a text read past the end.
    v = Run("freadb(f,256)");
    EXPECT_EQ(v.Tag(), VT_BINARY_STRING);
    EXPECT_EQ(StringLength(v.Cells()), 0u);
    EXPECT_EQ(Run("ferror(f)").Word(), 0u);

    // Each row seeks to start, reads, then checks the bytes and the new position. Worked cases:
    // freadb(f,4,2) from 1 reads 8 bytes (1 to 8) and ends at 9; a count of 2.9 reads 2; -1 or
    // 1e12 read to the end; 0 reads nothing and the position stays put.
    const struct {
        const char* text;
        int start;
        const char* codes;  // Byte: "byte N"
        int end;
    } reads[] = {
        {"freadb(f,4)", 0, "0,1,2,3", 4},    {"freadb(f,4,2)", 1, "1,2,3,4,5,6,7,8", 9},
        {"freadb(f,2.9)", 3, "3,4", 5},      {"freadb(f,-1)", 2, "2,3,4,5,6,7,8,9", 10},
        {"freadb(f,1)", 5, "byte 5", 6},     {"freadb(f,0)", 5, "", 5},
        {"freadb(f,1e12)", 7, "7,8,9", 10},
    };
    for (const auto& r : reads) {
        Run("fseek(f," + std::to_string(r.start) + ")");
        v = Run(r.text);
        // A count of 1 yields a single VT_BYTE value, not a one-byte string, so it is compared by
        // its character code.
        if (v.Tag() == VT_BYTE)
            EXPECT_EQ("byte " + std::to_string(v.CharCode()), r.codes) << r.text;
        else {
            ASSERT_EQ(v.Tag(), VT_BINARY_STRING) << r.text;
            EXPECT_EQ(StringLength(v.Cells()) ? vb::Codes(v) : "", r.codes) << r.text;
        }
        EXPECT_EQ(EvalReal("ftell(f)"), r.end) << r.text;
    }
    // From size 10, -3 from FILE_END gives 7, then +1 from FILE_CURRENT gives 8.
    Run("fseek(f,-3,FILE_END)");
    EXPECT_EQ(EvalReal("ftell(f)"), 7);
    Run("fseek(f,1,FILE_CURRENT)");
    EXPECT_EQ(EvalReal("ftell(f)"), 8);
    Run("fseek(f,0,FILE_END)");
    EXPECT_EQ(EvalReal("ftell(f)"), EvalReal("fsize(f)"));
    // A seek before the start fails by returning the null handle, leaves the position at 10, and
    // neither sets ferror nor prints a message.
    EXPECT_EQ(Run("fseek(f,-20)").Word(), 0u);
    EXPECT_EQ(EvalReal("ftell(f)"), 10);
    EXPECT_EQ(Run("ferror(f)").Word(), 0u);
    EXPECT_TRUE(cap.messages.empty()) << cap.Text();
}

TEST_F(FileTest, BinaryValuesAndBytes)
{
    Let("f", "fopen(\"v.bin\",CREATE_ALWAYS,BINARY_MODE)");
    // In binary mode fwrite returns the handle and stores each value as a record that fread gives
    // back whole: the matrix, then the string.
    EXPECT_EQ(EvalReal("fwrite(f,[1,2;3,4])==f"), 1);
    Run("fwrite(f,\"xy\")");
    // fwriteb writes raw bytes with no record around them, so freadb reads back the codes of "AB"
    // and of ENDL; it asks for 5 but only 3 remain.
    Run("fwriteb(f,\"AB\")");
    Run("fwriteb(f,ENDL)");
    Run("fseek(f,0)");
    EXPECT_EQ(vb::Text(Run("fread(f)")), "[1,2;3,4]");
    EXPECT_EQ(TextOf(Run("fread(f)")), "xy");
    EXPECT_EQ(vb::Codes(Run("freadb(f,5)")), "65,66,10");
    EXPECT_TRUE(Run("fread(f)").IsEmpty());
    EXPECT_EQ(Run("ferror(f)").Word(), 0u);

    // Line functions belong to text files.
    cap.Reset();
    // The line functions refuse binary files with ERR_INTERNAL and one error message each;
    // fwriteb, for its part, refuses a number with ERR_ARGUMENT_TYPE.
    Run("fwriteln(f,1)", ERR_INTERNAL);
    Run("freadln(f)", ERR_INTERNAL);
    ASSERT_EQ(cap.messages.size(), 2u);
    EXPECT_EQ(cap.messages[0], "Error: fwriteln: binary files does not support");
    EXPECT_EQ(cap.messages[1], "Error: freadln: binary files does not support");
    Run("fwriteb(f,1)", ERR_ARGUMENT_TYPE);
}

TEST_F(FileTest, TextLinesBytesAndSeparators)
{
    Let("f", "fopen(\"lines.txt\",CREATE_ALWAYS)");
    // fwriteb puts no separator, so "ab1" follows; a seek drops the pending space, so 3 follows 2
    // directly. fwriteln "" adds only a line end. Sizes: 7 + 4 + 6 = 17 bytes.
    Run("fwriteb(f,\"ab\")");
    Run("fwrite(f,1)");
    Run("fwrite(f,2)");
    Run("fseek(f,0,FILE_END)");
    Run("fwrite(f,3)");
    Run("fwriteln(f,\"\")");
    Run("fwriteln(f,\"x y\")");
    Run("fwriteln(f,[1,2])");
    EXPECT_EQ(Contents("lines.txt"), "ab1 23\nx y\n[1,2]\n");
    EXPECT_EQ(EvalReal("fsize(f)"), 17);

    // CR LF line ends read like LF; the last line needs no line end.
    Run("fclose(f)");
    // 1 + 2 + 2 + 2 + 2 + 4 = 13 bytes; freadln strips both CR LF and LF line ends.
    Write("crlf.txt", "a\r\nbc\r\n\r\nlast");
    Let("g", "fopen(\"crlf.txt\",OPEN_EXIST)");
    EXPECT_EQ(EvalReal("fsize(g)"), 13);
    EXPECT_EQ(EvalReal("ftell(g)"), 0);
    for (const char* line : {"a", "bc", "", "last"}) EXPECT_EQ(TextOf(Run("freadln(g)")), line);
    EXPECT_TRUE(Run("freadln(g)").IsEmpty());
    EXPECT_EQ(Run("ferror(g)").Word(), 1u);

    // Appending mode adds at the end; freadb of a text file reads characters.
    Let("h", "fopen(\"crlf.txt\")");
    // fopen with only a name appends, so 7 follows "last" with no separator.
    Run("fwrite(h,7)");
    EXPECT_EQ(Contents("crlf.txt"), "a\r\nbc\r\n\r\nlast7");
    // In a text file freadb counts characters, CR included: from offset 4 it reads "c\r\n" and
    // ends at 7.
    Run("fseek(h,4)");
    EXPECT_EQ(TextOf(Run("freadb(h,3)")), "c\r\n");
    EXPECT_EQ(EvalReal("ftell(h)"), 7);

    // Reading and writing share one position: a write lands where reading
    // stopped and the next read starts behind it.
    Write("mix.txt", "abcdef");
    // After reading "ab" the position is 2, so "XY" overwrites "cd" and the next read gets "ef".
    Let("m", "fopen(\"mix.txt\",OPEN_EXIST)");
    EXPECT_EQ(TextOf(Run("freadb(m,2)")), "ab");
    Run("fwriteb(m,\"XY\")");
    EXPECT_EQ(TextOf(Run("freadb(m,2)")), "ef");
    Run("fclose(m)");
    EXPECT_EQ(Contents("mix.txt"), "abXYef");
    EXPECT_TRUE(cap.messages.empty()) << cap.Text();
}

// Matrices (or structures {a=...}) around a value, built from the inside out.
CValue Nest(int levels, CValue inner, bool structs = false)
{
    // Each pass wraps the value built so far as the only cell of a 1 x 1 matrix, or as field a of
    // a new struct; zero levels give inner back as it is.
    for (int i = 0; i < levels; ++i) {
        CValue outer;
        if (structs)
            outer.MakeStruct().Add(InternName("a"))->m_value = std::move(inner);
        else
            outer.MakeMatrix(1, 1).Cell(0, 0) = std::move(inner);
        inner = std::move(outer);
    }
    return inner;
}

TEST_F(FileTest, ValuesFreadCannotGiveBackAreRefusedBeforeAByte)
{
    CValue sin, cos, inStruct, text, noFunction;
    ASSERT_EQ(Eval("@sin", sin), 0);
    ASSERT_EQ(Eval("[1,@cos]", cos), 0);
    inStruct.MakeStruct().Add(InternName("a"))->m_value = cos;
    text.SetString("xy");
    // A pointer value that, as the expected message says, names no function; text mode refuses it
    // even when it sits inside matrices.
    noFunction.SetPointer(reinterpret_cast<const void*>((uintptr_t)0x1234));
    const CValue one(1.0);
    const char* deep = "Error: fwrite: the value is nested deeper than 1000 levels";
    const char* pointer = "Error: fwrite: binary files does not support pointers";
    const char* named = "Error: fwrite: the pointer names no function";
    const struct {
        bool binary;
        CValue value;
        const char* error;  // null: written
    } cases[] = {
        {true, Nest(1000, one), nullptr},
        {false, Nest(1000, one), nullptr},
        {true, Nest(1001, one), deep},
        {false, Nest(1001, one), deep},
        {true, Nest(1500, one), deep},
        {false, Nest(1500, one), deep},
        {true, Nest(1001, one, true), deep},
        {false, Nest(1001, one, true), deep},
        {true, Nest(1, Nest(1000, one, true)), deep},
        {false, Nest(1, Nest(1000, one, true)), deep},
        // A string record is a level of its own; in text it is not.
        {true, Nest(1000, text), deep},
        {false, Nest(1000, text), nullptr},
        {true, sin, pointer},
        {true, cos, pointer},
        {true, inStruct, pointer},
        {false, sin, nullptr},
        {false, inStruct, nullptr},
        {false, noFunction, named},
        {false, Nest(2, noFunction), named},
    };
    // Each case recreates "out" empty and writes 5 first, which takes 12 bytes in binary mode and
    // 1 in text.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        Let("f", c.binary ? "fopen(\"out\",CREATE_ALWAYS,BINARY_MODE)" : "fopen(\"out\",CREATE_ALWAYS)");
        Run("fwrite(f,5)");
        Let("v", "0");
        *block.FindVariable("v")->value = c.value;
        // Clears the messages so that only this fwrite's output is compared.
        cap.Reset();
        // The first value stays alone: the refused one adds nothing, not even a separator.
        Run("fwrite(f,v)", c.error ? ERR_INTERNAL : 0);
        EXPECT_EQ(cap.messages, c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{}) << i;
        Run("fclose(f)");
        // A refused value leaves the file at its first record's size (12 or 1); a written one adds
        // at least a separator and one character in text, or a record in binary.
        const size_t size = Contents("out").size();
        if (c.error)
            EXPECT_EQ(size, c.binary ? 12u : 1u) << i;
        else
            EXPECT_GT(size, c.binary ? 12u : 2u) << i;
    }
}

TEST_F(FileTest, FailedWritesYieldTheNullHandle)
{
    // /dev/full accepts the open but fails every write.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    Let("b", "fopen(\"/dev/full\",OPEN_EXIST,BINARY_MODE)");
    ASSERT_NE(Run("b").Word(), 0u);
    // A failed write returns the null handle rather than an error status and sets ferror to 1, in
    // binary and text mode alike.
    EXPECT_EQ(Run("fwriteb(b,\"abc\")").Word(), 0u);
    EXPECT_EQ(Run("ferror(b)").Word(), 1u);
    EXPECT_EQ(Run("fwrite(b,1)").Word(), 0u);

    Let("t", "fopen(\"/dev/full\",OPEN_EXIST)");
    ASSERT_NE(Run("t").Word(), 0u);
    EXPECT_EQ(Run("fwriteln(t,\"abc\")").Word(), 0u);
    EXPECT_EQ(Run("ferror(t)").Word(), 1u);
}

}  // namespace
