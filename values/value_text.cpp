/*
 * Converts values to text and back. The plain writer (operator<<) writes a value so the reader can
 * take it back. The display writer (WriteValue) honours a ValueTextFormat's length limit, width,
 * precision and flags, and returns done, cut or failed. ReadValue picks a parser from the first
 * non-blank character. Matrices, structures and strings call these entry points again for each
 * cell or field, so nesting depth is checked on the way down. Thread-local state (quoting form,
 * char quoting, reader depth, container error count) carries settings through the recursion, and
 * scopes restore it on exit.
 */
#include "values/value_text.h"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "values/stack_guard.h"
#include "values/stop_probe.h"
#include "values/app_settings.h"
#include "values/byte_buffer.h"
#include "values/output_stream.h"
#include "values/stream_chars.h"
#include "values/struct_value.h"
#include "values/value_matrix.h"

using namespace textio;

// Read afresh by every TableLayout call, so each piece of a write uses the flags as they are at
// that moment.
std::atomic<unsigned> OutputLayoutFlags{0};

namespace {

bool TableLayout() { return (OutputLayoutFlags.load(std::memory_order_relaxed) & LAYOUT_TABLE) != 0; }

const char kHex[] = "0123456789abcdef";

// Writes the low 8 bits of b as two lowercase hex digits, high nibble first; for example 0x3A
// gives "3a" and higher bits are dropped.
void AppendHexByte(std::string& out, unsigned b)
{
    out += kHex[(b >> 4) & 0xF];
    out += kHex[b & 0xF];
}

// '@' followed by the number; the reader's '@' case reads it back with GetNumber.
std::string PointerText(const void* p)
{
    std::ostringstream ss;
    ss << '@';
    PutNumber(ss, p);
    return ss.str();
}

// '#' followed by the decimal id; the reader rejects ids that do not fit 32 bits.
std::string IdentifierText(uint32_t id)
{
    std::ostringstream ss;
    ss << '#';
    PutNumber(ss, (unsigned long)id);
    return ss.str();
}

// A scratch stream with the number settings of os, for texts that must reach os as
// one block (so that a field width pads the whole of it).
void MirrorSettings(std::ostream& scratch, const std::ostream& os)
{
    // Only flags and precision are copied; the width stays on os and pads the single insertion of
    // the finished string.
    scratch.flags(os.flags());
    scratch.precision(os.precision());
}

// ---- plain form ----------------------------------------------------------

void WritePlainString(std::ostream& os, const CValue& v)
{
    // Cells() ends at a VT_EMPTY cell. Outside table layout each '"' is doubled, so a"b becomes
    // "a""b", which ReadQuoted turns back into a"b.
    std::ostringstream ss;
    MirrorSettings(ss, os);
    const bool table = TableLayout();
    if (!table) ss << '"';
    for (const CValue* c = v.Cells(); c->Type() != VT_EMPTY; ++c) {
        if (c->Type() == VT_CHAR) {
            if (c->CharCode() == '"' && !table) ss << '"';
            ss << (char)c->CharCode();
        } else {
            // A non-character cell inside a string is written with the plain writer recursively.
            ss << *c;
        }
    }
    if (!table) ss << '"';
    os << ss.str();
}

void WritePlainBinary(std::ostream& os, const CValue& v)
{
    std::ostringstream ss;
    MirrorSettings(ss, os);
    const bool table = TableLayout();
    if (!table) ss << '<';
    std::string hex;
    for (const CValue* c = v.Cells(); c->Type() != VT_EMPTY; ++c) {
        // The separator goes between cells only, so bytes 01, ff, 20 give "<01 ff 20>".
        if (c != v.Cells()) ss << ' ';
        if (c->Type() == VT_CHAR) {
            hex.clear();
            AppendHexByte(hex, c->CharCode());
            ss << hex;
        } else {
            ss << *c;
        }
    }
    if (!table) ss << '>';
    os << ss.str();
}

// Single-quoted form with inner single quotes doubled; table layout writes the raw text.
void WritePlainString0(std::ostream& os, const char* s)
{
    if (TableLayout()) {
        os << s;
        return;
    }
    std::string t = "'";
    for (; *s; ++s) {
        if (*s == '\'') t += '\'';
        t += *s;
    }
    t += '\'';
    os << t;
}

// ---- display form --------------------------------------------------------

bool CutAt(std::ostream& os, const ValueTextFormat& fmt) { return ReachedLength(os, fmt.maxLength); }

void Ellipsis(std::ostream& os, const ValueTextFormat& fmt)
{
    if (!(fmt.flags & VTF_NO_ELLIPSIS)) os << "...";
}

// The form of quoted characters of the display writer on this thread.
thread_local QuotedText t_quoted = QuotedText::Shown;

class QuotedScope {
public:
    // Saves the current form and sets a new one for the scope's lifetime, so a nested call changes
    // the form only for its own extent.
    explicit QuotedScope(QuotedText form) : m_was(t_quoted) { t_quoted = form; }
    ~QuotedScope() { t_quoted = m_was; }

private:
    QuotedText m_was;
};

// One character between the delimiters of a quoted text. Only strings in
// double quotes have escapes: the translator reads no other quoted text.
void AppendQuoted(std::string& out, char c, char delimiter)
{
    // Escapes apply only in Program form and only for double-quoted text; for example a tab
    // becomes the two characters backslash and t.
    if (t_quoted == QuotedText::Program && delimiter == '"') {
        const char* escape = c == '\\' ? "\\\\" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : nullptr;
        if (escape) {
            out += escape;
            return;
        }
    }
    // In Value and Program forms the delimiter is doubled; Shown form writes every character as it
    // is.
    if (c == delimiter && t_quoted != QuotedText::Shown) out += c;
    out += c;
}

// The text kinds, written into a fresh scratch stream (positions start at 0).
int WriteTextKind(std::ostream& os, const CValue& v, const ValueTextFormat& fmt)
{
    const bool quote = (fmt.flags & VTF_QUOTE) != 0;
    switch (v.Type()) {
    case VT_STRING0: {
        const char* s = v.String0();
        std::string read;
        // For single-quoted text the quoted form is built first, so the length limit counts
        // doubled quotes. AppendQuoted never escapes with a '\'' delimiter; it only doubles it.
        if (quote && t_quoted != QuotedText::Shown) {
            for (const char* c = s; *c; ++c) AppendQuoted(read, *c, '\'');
            s = read.c_str();
        }
        if (quote) os << '\'';
        const long long n = (long long)std::strlen(s);
        // os is a fresh scratch stream, so Position counts from 0 and includes the opening quote.
        // With maxLength 5 and "abcdef": room is 4, giving "'abcd" plus the ellipsis and result 1,
        // with no closing quote.
        long long room = fmt.maxLength - (long long)Position(os);
        if (room < 0) room = 0;
        if (n > room) {
            os.write(s, (std::streamsize)room);
            Ellipsis(os, fmt);
            return 1;
        }
        os.write(s, (std::streamsize)n);
        if (quote) os << '\'';
        // Even a whole text gives 1 when CutAt finds the limit reached after the closing quote.
        return CutAt(os, fmt) ? 1 : 0;
    }
    case VT_STRING: {
        // Binary strings appear as hex bytes inside angle brackets; text strings use double
        // quotes.
        const bool binary = v.IsBinary();
        if (quote) os << (binary ? '<' : '"');
        int r = 0;
        std::string hex;
        for (const CValue* c = v.Cells(); c->Type() != VT_EMPTY; ++c) {
            if (c->Type() == VT_CHAR) {
                if (binary) {
                    hex.clear();
                    AppendHexByte(hex, c->CharCode());
                    os << hex;
                } else if (quote && t_quoted != QuotedText::Shown) {
                    std::string t;
                    AppendQuoted(t, (char)c->CharCode(), '"');
                    os << t;
                } else {
                    os << (char)c->CharCode();
                }
            } else {
                // Non-character cells go through the full display writer; its result ends the loop
                // when non-zero.
                r = WriteValue(os, *c, fmt);
            }
            // The limit is checked after each cell so an over-long string stops as soon as it
            // reaches it.
            if (r == 0 && CutAt(os, fmt)) r = 1;
            if (r) break;
            // Between bytes: with cellsPerLine 4, the byte at index 3 is followed by a line feed
            // and the others by a space.
            if (binary && c[1].Type() != VT_EMPTY) {
                const long i = (long)(c - v.Cells());
                os << ((fmt.cellsPerLine > 0 && (i + 1) % fmt.cellsPerLine == 0) ? '\n' : ' ');
            }
        }
        // A cut gets the ellipsis and no closing delimiter; a failure gets neither.
        if (r == 1)
            Ellipsis(os, fmt);
        else if (r == 0 && quote)
            os << (binary ? '>' : '"');
        return r;
    }
    case VT_CHAR: {
        std::string t;
        // A single character follows the same rules as a one-character string of its kind.
        if (v.IsBinary()) {
            if (quote) t += '<';
            AppendHexByte(t, v.CharCode());
            if (quote) t += '>';
        } else if (quote) {
            t += '"';
            AppendQuoted(t, (char)v.CharCode(), '"');
            t += '"';
        } else {
            t += (char)v.CharCode();
        }
        os << t;
        return CutAt(os, fmt) ? 1 : 0;
    }
    default:
        return 0;
    }
}

// Strings, chars and bytes reach the stream in one write.
int WriteTextWhole(std::ostream& os, const CValue& v, const ValueTextFormat& fmt)
{
    // Position may be negative on a stream without positions; it is clamped to 0.
    std::streamoff start = Position(os);
    if (start < 0) start = 0;
    ValueTextFormat rel = fmt;
    // The scratch stream starts at 0, so its limit is the room left on os: maxLength 20 with 15
    // already written gives 5.
    const long long room = (long long)fmt.maxLength - (long long)start;
    rel.maxLength = room < 0 ? 0 : (int32_t)room;
    std::ostringstream ss;
    MirrorSettings(ss, os);
    int r = WriteTextKind(ss, v, rel);
    // One insertion, so a field width set on os pads the whole quoted text.
    os << ss.str();
    if (os.fail()) return 2;
    // The limit is checked again on the real stream with the absolute maximum.
    if (r == 0 && CutAt(os, fmt)) r = 1;
    return r;
}

// Complex numbers with a non-zero imaginary part and strings count as wide; one wide cell doubles
// the cell width of its matrix display.
bool IsWideCell(const CValue& c)
{
    switch (c.Type()) {
    case VT_COMPLEX: return c.ComplexRef().im != 0;
    case VT_STRING0:
    case VT_STRING: return true;
    default: return false;
    }
}

// Nesting depth of the reader on this thread.
thread_local int g_readDepth = 0;

class ReadNesting {
public:
    // Counts reader depth for its lifetime, including unwinding.
    ReadNesting() { ++g_readDepth; }
    ~ReadNesting() { --g_readDepth; }
    // The reader may start deep in a caller's recursion (a constant in a deeply
    // nested program), so the native stack is checked as well as the depth.
    static bool Full() { return g_readDepth >= MaxReadNesting || NativeStackLow(); }
};

// Failures of matrices and structures the reader has reported on this
// thread. A cell's error is followed by its own matrix's (or structure's)
// message, but not by one more from every level around that: a text nested
// two thousand deep fails with one or two messages, not a thousand.
thread_local unsigned g_containerReports = 0;

// Puts the stream in its fail state and reports text.
void ReadFailed(std::istream& is, const char* text)
{
    Fail(is);
    ReportError() << text;
}

void ContainerReadFailed(std::istream& is, const char* text, unsigned reportsBefore)
{
    // If an inner container has already reported since reportsBefore was taken, this level only
    // fails the stream. For [[[x]]] with a bad x: x reports its own error, the innermost matrix
    // reports and raises the count, and both outer matrices stay silent.
    if (g_containerReports != reportsBefore) {
        Fail(is);
        return;
    }
    ReadFailed(is, text);
    ++g_containerReports;
}

// Text up to the closing delimiter; a doubled delimiter stands for one.
bool ReadQuoted(std::istream& is, char delimiter, std::string& out)
{
    // The opening delimiter must already be consumed. With '"' as delimiter, ab""c" yields ab"c;
    // EOF before the closing delimiter returns false.
    for (;;) {
        int c = Peek(is);
        if (c == EOF) return false;
        Bump(is);
        if (c == delimiter) {
            if (Peek(is) != delimiter) return true;
            Bump(is);
        }
        out += (char)c;
    }
}

}  // namespace

// ---- plain writer ----------------------------------------------------------

namespace {
// Set while WriteValueForReading runs on this thread.
thread_local bool t_quoteChars = false;
}  // namespace

void WriteValueForReading(std::ostream& os, const CValue& v)
{
    // The previous value is restored afterwards, so nested calls keep the outer setting and
    // characters at any depth inside matrices and structures are quoted.
    const bool was = t_quoteChars;
    t_quoteChars = true;
    os << v;
    t_quoteChars = was;
}

std::ostream& operator<<(std::ostream& os, const CValue& v)
{
    // The hook returns -1 to decline; any other value means it has written the value.
    if (WriteValueHook && WriteValueHook(os, v, nullptr) != -1) return os;
    switch (v.Type()) {
    case VT_REAL: WriteDouble(os, v.Real()); break;
    case VT_COMPLEX: WriteComplex(os, v.ComplexRef()); break;
    case VT_MATRIX: v.Matrix().WriteText(os); break;
    case VT_STRING0: WritePlainString0(os, v.String0()); break;
    case VT_STRING:
        if (v.IsBinary())
            WritePlainBinary(os, v);
        else
            WritePlainString(os, v);
        break;
    case VT_CHAR:
        if (v.IsBinary()) {
            std::string t;
            if (!TableLayout()) t += '<';
            AppendHexByte(t, v.CharCode());
            if (!TableLayout()) t += '>';
            os << t;
        } else if (t_quoteChars && !TableLayout()) {
            std::string t = "\"";
            t += (char)v.CharCode();
            if (v.CharCode() == '"') t += '"';
            os << t << '"';
        } else {
            os << (char)v.CharCode();
        }
        break;
    case VT_POINTER:
    case VT_HANDLE:
    case VT_CONST_HANDLE: os << PointerText(v.Pointer()); break;
    case VT_IDENTIFIER: os << IdentifierText(v.Word()); break;
    case VT_STRUCT: v.Struct().WriteText(os); break;
    default: os << "UNK"; break;
    }
    return os;
}

// Table layout: "[", a line break, then tab-separated rows each ending in a line break, then "]".
// Otherwise it writes "[1,2; 3,4]".
std::ostream& CValueMatrix::WriteText(std::ostream& os) const
{
    // Each level of nested cells looks at the stack: too deep fails the stream.
    if (NestingTooDeep()) {
        // The failbit makes the caller's statement fail instead of writing a partial matrix.
        os.setstate(std::ios::failbit);
        return os;
    }
    // The whole text of a large matrix takes long: a stop between rows ends
    // it as a refused allocation does, so the statement fails with the stop.
    CCellStop stop;
    // Packed numbers are written one by one, without cells made of them first.
    const double* packed = PackedData();
    // Reused for every packed cell, so the reference returned by cell is valid only until its next
    // call.
    CValue number;
    auto cell = [&](int r, int c) -> const CValue& {
        if (!packed) return Cell(r, c);
        // Row-major index: with 4 columns, cell (1,2) is element 6.
        number = CValue(packed[(size_t)r * (size_t)m_nCols + (size_t)c]);
        return number;
    };
    auto stopped = [&] {
        // The stop probe is asked after each row, counting that row's m_nCols cells.
        if (!stop.After((uint64_t)m_nCols)) return false;
        NoteOutOfMemory();
        return true;
    };
    if (TableLayout()) {
        os << "[\n";
        // An empty matrix writes "[\n\n]" in table layout.
        if (IsEmpty()) os << '\n';
        for (int r = 0; r < m_nRows && !IsEmpty(); ++r) {
            for (int c = 0; c < m_nCols; ++c) {
                if (c) os << '\t';
                os << cell(r, c);
            }
            os << '\n';
            if (stopped()) break;
        }
        return os << ']';
    }
    os << '[';
    // IsEmpty ends the loop before any row, so an empty matrix writes "[]".
    for (int r = 0; r < m_nRows && !IsEmpty(); ++r) {
        if (r) os << "; ";
        for (int c = 0; c < m_nCols; ++c) {
            if (c) os << ',';
            os << cell(r, c);
        }
        if (stopped()) break;
    }
    return os << ']';
}

// ---- display writer --------------------------------------------------------

int WriteValue(std::ostream& os, const CValue& v, const ValueTextFormat& fmt)
{
    // The guard restores precision and flags on return; each nested call sets them again from the
    // same format.
    StreamStateGuard guard(os);
    os.precision(fmt.precision);
    if (fmt.flags & VTF_SHOW_POINT) os.setf(std::ios::showpoint);
    os.setf((fmt.flags & VTF_LEFT) ? std::ios::left : std::ios::right, std::ios::adjustfield);

    // A hook result other than -1 is returned as this call's result.
    if (WriteValueHook) {
        int r = WriteValueHook(os, v, &fmt);
        if (r != -1) return r;
    }
    // Each level of nested cells and fields looks at the stack: too deep
    // ends the text there, as a cut does.
    const uint32_t type = v.Type();
    // Strings are included because their cells can hold other values.
    if ((type == VT_MATRIX || type == VT_STRUCT || type == VT_STRING) && NestingTooDeep()) {
        Ellipsis(os, fmt);
        // A depth stop counts as a cut (1) unless the stream has failed (2).
        return os.fail() ? 2 : 1;
    }
    int r = 0;
    switch (v.Type()) {
    case VT_REAL: r = WriteDoubleFormatted(os, v.Real(), fmt); break;
    case VT_COMPLEX: r = WriteComplexFormatted(os, v.ComplexRef(), fmt); break;
    case VT_MATRIX: r = WriteMatrixTextLimited(os, v.Matrix(), fmt); break;
    case VT_STRING0:
    case VT_STRING:
    case VT_CHAR: r = WriteTextWhole(os, v, fmt); break;
    case VT_POINTER:
    case VT_HANDLE:
    case VT_CONST_HANDLE:
        os << PointerText(v.Pointer());
        r = CutAt(os, fmt) ? 1 : 0;
        break;
    case VT_IDENTIFIER:
        os << IdentifierText(v.Word());
        r = CutAt(os, fmt) ? 1 : 0;
        break;
    case VT_STRUCT: r = WriteStructTextLimited(os, v.Struct(), fmt); break;
    default:
        os << "UNK";
        r = CutAt(os, fmt) ? 1 : 0;
        break;
    }
    // Any stream failure overrides a done or cut result.
    if (os.fail()) r = 2;
    return r;
}

int WriteValue(std::ostream& os, const CValue& v, const ValueTextFormat& fmt, QuotedText quoted)
{
    // The form stays set for every nested cell and field and is restored when the call returns.
    QuotedScope scope(quoted);
    return WriteValue(os, v, fmt);
}

int WriteMatrixTextLimited(std::ostream& os, const CValueMatrix& m, const ValueTextFormat& fmt)
{
    const bool brackets = !(fmt.flags & VTF_NO_BRACKETS);
    const bool lines = (fmt.flags & VTF_LINE_BREAKS) != 0;
    // An empty matrix has 0 rows here and writes only its brackets.
    const int rows = m.IsEmpty() ? 0 : m.Rows();
    const int cols = m.Cols();

    int w = fmt.width;
    bool wide = false;
    // Packed numbers are never wide, and are written without cells made of them first.
    const double* packed = m.PackedData();
    CValue number;
    // The scan stops at the first wide cell; packed numbers are never wide, so packed matrices
    // skip it.
    for (int i = 0; i < rows && !wide && !packed; ++i)
        for (int j = 0; j < cols && !wide; ++j) wide = IsWideCell(m.Cell(i, j));
    if (wide) w *= 2;
    // Wrapping applies only when a row has more columns than cellsPerLine.
    const bool wrap = fmt.cellsPerLine > 0 && cols > fmt.cellsPerLine;

    if (brackets) os << '[';
    int r = 0;
    for (int i = 0; i < rows && r == 0; ++i) {
        int onLine = 0;
        for (int j = 0; j < cols; ++j) {
            if (packed) number = CValue(packed[(size_t)i * (size_t)cols + (size_t)j]);
            const CValue& cell = packed ? number : m.Cell(i, j);
            // In line-break mode a nested matrix or structure starts on a new line and gets no
            // cell width.
            if (lines && (cell.Type() == VT_MATRIX || cell.Type() == VT_STRUCT))
                os << '\n';
            else if (fmt.flags & VTF_CELL_WIDTH)
                os.width(w);
            r = WriteValue(os, cell, fmt);
            if (r) break;
            if (j + 1 < cols) {
                // With 5 columns, cellsPerLine 2 and brackets, one row is written as "a,b," line
                // feed "c,d," line feed "e".
                if (wrap && ++onLine >= fmt.cellsPerLine) {
                    if (brackets) os << ',';
                    os << '\n';
                    onLine = 0;
                } else {
                    os << (brackets ? ',' : ' ');
                }
            }
        }
        // No ';' after the last row, and none after a cut or failure.
        if (r || i + 1 >= rows) break;
        os << ';';
        if (lines) {
            os << '\n';
            // The label numbers the next row from 1: after row index 0 it writes Row=2.
            if (wrap && !brackets) os << "Row=" << (i + 2) << '\n';
        } else {
            os << (wrap ? '\n' : ' ');
        }
    }
    if (r == 1) Ellipsis(os, fmt);
    if (brackets) os << ']';
    if (os.fail()) r = 2;
    return r;
}

int WriteStructTextLimited(std::ostream& os, const CStructValue& s, const ValueTextFormat& fmt)
{
    const bool brackets = !(fmt.flags & VTF_NO_BRACKETS);
    const bool lines = (fmt.flags & VTF_LINE_BREAKS) != 0;
    if (brackets) os << '{';
    int r = 0;
    const size_t n = s.Count();
    // The translator reads a structure constant with ReadValue, which knows
    // no escapes: its strings, at any depth, only double their quotes.
    QuotedScope fields(t_quoted == QuotedText::Program ? QuotedText::Value : t_quoted);
    for (size_t i = 0; i < n; ++i) {
        const CStructField* f = s.FieldAt(i);
        os << *f->m_name << '=';
        // The limit is checked after the name, so a cut can fall before the value.
        if (CutAt(os, fmt)) {
            r = 1;
            break;
        }
        if (lines && (f->m_value.Type() == VT_MATRIX || f->m_value.Type() == VT_STRUCT)) os << '\n';
        // A non-zero result from a field value stops the loop and the field separators.
        r = WriteValue(os, f->m_value, fmt);
        if (r) break;
        if (i + 1 < n) {
            if (brackets) os << ", ";
            if (lines) os << '\n';
        }
    }
    if (r == 1) Ellipsis(os, fmt);
    if (brackets) os << '}';
    if (os.fail()) r = 2;
    return r;
}

std::string& ValueFormat(const CValue& v, std::string& text, const ValueTextFormat* fmt, int* length,
                         QuotedText quoted)
{
    std::ostringstream ss;
    // A missing format means UnlimitedTextFormat; the quoting form applies to the whole nested
    // write.
    const int r = WriteValue(ss, v, fmt ? *fmt : UnlimitedTextFormat, quoted);
    text = ss.str();
    // Text stops at its first NUL character; length still receives WriteValue's result for the
    // whole text.
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    if (length) *length = r;
    return text;
}

// ---- reader ------------------------------------------------------------------

std::istream& ReadValue(std::istream& is, CValue& v)
{
    // A hook result other than -1 means the hook has read the value.
    if (ReadValueHook && ReadValueHook(is, v) != -1) return is;
    int c = EOF;
    {
        // The sentry's second argument stops it from skipping whitespace; SkipBlanks does that
        // instead. If the sentry fails, c stays EOF and the default case reports the error.
        std::istream::sentry s(is, true);
        if (s) {
            SkipBlanks(is);
            c = Peek(is);
        }
    }
    switch (c) {
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
    case '+': case '-': case '.': case '(': case 'I': case 'N': {
        Complex z;
        ReadComplex(is, z);
        if (is.fail()) {
            ReadFailed(is, "Invalid complex or real value");
        } else if (z.im == 0) {
            v.SetReal(z.re);
        } else {
            v.SetComplex(z);
        }
        break;
    }
    case '[': {
        // At the depth limit the current count is passed, so this level reports once and the
        // levels around it stay silent.
        if (ReadNesting::Full()) {
            ContainerReadFailed(is, "Invalid matrix", g_containerReports);
            break;
        }
        ReadNesting depth;
        const unsigned reports = g_containerReports;
        // The matrix is read into a local and swapped into v only on success, so v stays unchanged
        // on failure.
        CValueMatrix m;
        m.ReadText(is);
        if (is.fail()) {
            ContainerReadFailed(is, "Invalid matrix", reports);
            break;
        }
        CValue t;
        t.MakeMatrix(0, 0).Swap(m);
        v.Swap(t);
        break;
    }
    case '"':
    case '\'': {
        // Consumes the opening delimiter that ReadQuoted expects to be gone.
        Bump(is);
        std::string text;
        if (!ReadQuoted(is, (char)c, text)) {
            ReadFailed(is, c == '"' ? "Invalid string" : "Invalid string (pchar)");
            break;
        }
        // Double quotes give a string of cells; single quotes give the null-terminated form.
        if (c == '"')
            v.SetString(text);
        else
            v.SetString0(text.c_str());
        break;
    }
    case '<': {
        Bump(is);
        std::string text;
        int d;
        // Collects everything up to '>' or EOF, then parses it as a whole.
        while ((d = Peek(is)) != EOF && d != '>') {
            text += (char)d;
            Bump(is);
        }
        CByteBuffer bytes;
        int width = 0;
        // Blank content between the brackets gives an empty binary string; anything else must
        // parse as hex bytes.
        const bool blank = text.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
        if (d != '>' || (!blank && ParseHexBytes(bytes, text.c_str(), width) < 0)) {
            ReadFailed(is, "Invalid binary string");
            break;
        }
        // Consumes the '>' only after a successful parse.
        Bump(is);
        v.SetBinaryString(bytes.Data(), bytes.Size());
        break;
    }
    case '{': {
        if (ReadNesting::Full()) {
            ContainerReadFailed(is, "Invalid struct", g_containerReports);
            break;
        }
        ReadNesting depth;
        const unsigned reports = g_containerReports;
        CStructValue s;
        s.ReadText(is);
        if (is.fail()) {
            ContainerReadFailed(is, "Invalid struct", reports);
            break;
        }
        CValue t;
        t.MakeStruct().m_fields.swap(s.m_fields);
        v.Swap(t);
        break;
    }
    case '@': {
        Bump(is);
        void* p = nullptr;
        if (!GetNumber(is, p)) {
            ReadFailed(is, "Invalid pointer");
            break;
        }
        v.SetPointer(p);
        break;
    }
    case '#': {
        Bump(is);
        unsigned long id = 0;
        // Identifiers must fit 32 bits.
        if (!GetNumber(is, id) || id > 0xFFFFFFFFul) {
            ReadFailed(is, "Invalid identifier");
            break;
        }
        v.SetIdentifier((uint32_t)id);
        break;
    }
    // "UNK" reads back as a cleared value; the 'U' has already been consumed when the match fails.
    case 'U':
        Bump(is);
        if (Expect(is, 'N') && Expect(is, 'K')) {
            v.Clear();
            break;
        }
        ReadFailed(is, "Invalid value (smd)");
        break;
    default:
        ReadFailed(is, "Invalid value (smd)");
        break;
    }
    return is;
}

std::istream& CValueMatrix::ReadText(std::istream& is)
{
    std::istream::sentry s(is, true);
    if (!s) return is;
    SkipBlanks(is);
    // The opening '[' is required even when called directly.
    if (!Expect(is, '[')) {
        Fail(is);
        return is;
    }
    SkipBlanks(is);
    // "[]" frees the matrix, giving an empty matrix.
    if (Expect(is, ']')) {
        Free();
        return is;
    }
    std::vector<CValue> cells;
    // The first row sets the column count; every later row must match, so "[1,2;3]" fails at ']'
    // with one cell against two.
    int cols = -1, inRow = 0, rows = 0;
    for (;;) {
        CValue cell;
        ReadValue(is, cell);
        if (is.fail()) return is;
        cells.push_back(std::move(cell));
        ++inRow;
        SkipBlanks(is);
        const int c = Peek(is);
        if (c == ',') {
            Bump(is);
            continue;
        }
        if (c != ';' && c != ']') {
            Fail(is);
            return is;
        }
        Bump(is);
        if (cols < 0)
            cols = inRow;
        else if (inRow != cols) {
            Fail(is);
            return is;
        }
        ++rows;
        inRow = 0;
        if (c == ']') break;
    }
    // If the matrix cannot be made at the requested size, the read fails.
    CValueMatrix m(rows, cols);
    if (m.Rows() != rows || m.Cols() != cols) {
        Fail(is);
        return is;
    }
    size_t k = 0;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) m.Cell(i, j).Swap(cells[k++]);
    // This matrix is replaced only after the whole text has parsed.
    Swap(m);
    return is;
}

std::ostream& CStructValue::WriteText(std::ostream& os) const
{
    if (NestingTooDeep()) {
        os.setstate(std::ios::failbit);
        return os;
    }
    // Table layout puts each field on its own line; otherwise fields are separated by ", ".
    const bool lines = (OutputLayoutFlags.load(std::memory_order_relaxed) & LAYOUT_TABLE) != 0;
    os << '{';
    if (lines) os << '\n';
    const size_t n = m_fields.size();
    for (size_t i = 0; i < n; ++i) {
        const CStructField* f = m_fields[i];
        os << *f->m_name << '=' << f->m_value;
        if (f->m_attachment) {
            static const char hex[] = "0123456789abcdef";
            std::string id;
            // The attachment type's low 16 bits in hex without leading zeros, at least one digit:
            // 0x2a gives "2a" and 0 gives "0".
            for (unsigned t = f->m_attachment->m_type & 0xFFFF; t || id.empty(); t >>= 4) id.insert(id.begin(), hex[t & 0xF]);
            // '$', the hex id and one space come before the attachment's own text; ReadText
            // expects the same order.
            os << '$' << id << ' ';
            f->m_attachment->Write(&os, 16);
        }
        if (lines)
            os << '\n';
        else if (i + 1 < n)
            os << ", ";
    }
    return os << '}';
}

std::istream& CStructValue::ReadText(std::istream& is)
{
    std::istream::sentry s(is, true);
    if (!s) return is;
    SkipBlanks(is);
    if (!Expect(is, '{')) {
        Fail(is);
        return is;
    }
    // Existing fields are dropped before parsing, so a failed read leaves only the fields read so
    // far.
    RemoveAll();
    SkipBlanks(is);
    if (Expect(is, '}')) return is;
    for (;;) {
        // The field is added with an empty name and gets its interned name only after its value
        // has been read.
        CStructField* f = Add(EmptyName());
        SkipBlanks(is);
        std::string name;
        int c;
        // The name is everything up to '='; leading blanks were skipped above and trailing blanks
        // are trimmed below.
        while ((c = Peek(is)) != EOF && c != '=') {
            name += (char)c;
            Bump(is);
        }
        if (c != '=') {
            Fail(is);
            return is;
        }
        Bump(is);
        while (!name.empty() && IsBlank((unsigned char)name.back())) name.pop_back();
        ReadValue(is, f->m_value);
        if (is.fail()) return is;
        f->m_name = InternName(name);

        SkipBlanks(is);
        c = Peek(is);
        if (c == '$') {
            Bump(is);
            unsigned long id = 0;
            // The attachment id is read as hex, matching the writer.
            if (!GetNumber(is, id, std::ios::hex)) return is;
            Expect(is, ' ');  // the separator the writer puts before the attachment's text
            // When SetAttachment returns no attachment, nothing is read for it.
            if (CStructAttachment* a = f->SetAttachment((uint32_t)id)) a->Read(&is, 16);
            SkipBlanks(is);
            c = Peek(is);
        }
        if (c == '}') {
            Bump(is);
            return is;
        }
        if (c != ',') {
            Fail(is);
            return is;
        }
        Bump(is);
        // A stream that is no longer good, for example at EOF after a ',', ends the read.
        if (!is.good()) return is;
    }
}
