// String, conversion and function-pointer rows of the "Basic" library.
#include "builtins/string_functions.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "builtins/cell_walk.h"
#include "interpreter/block.h"
#include "interpreter/stack_guard.h"
#include "interpreter/user_calls.h"
#include "interpreter/user_function.h"
#include "values/bit_fields.h"
#include "values/char_cells.h"
#include "values/output_stream.h"
#include "values/stop_probe.h"
#include "values/value_matrix.h"
#include "values/value_text.h"

namespace {

// A Real, or a Complex without imaginary part: its value truncated toward zero.
bool IntegerArgument(const CValue& v, double& out)
{
    // Only a Real or a Complex with a zero imaginary part is accepted, and std::trunc rounds
    // toward zero: 2.9 gives 2 and -2.9 gives -2. Any other type returns false and leaves out
    // unset.
    if (v.Type() == VT_REAL) {
        out = std::trunc(v.Real());
        return true;
    }
    if (v.Type() == VT_COMPLEX && v.ComplexRef().im == 0) {
        out = std::trunc(v.ComplexRef().re);
        return true;
    }
    return false;
}

// The text cells of a text value (IsTextValue), as fresh Char or Byte cells:
// only the character code is taken, so the copies own nothing.
std::vector<CValue> TextCells(const CValue& v)
{
    // Each copy keeps only the character code, tagged Byte when the source cell was binary, so the
    // case and substring functions keep the text's kind.
    std::vector<CValue> cells;
    auto add = [&](const CValue& c) {
        CValue cell;
        cell.m_payload = c.CharCode();
        cell.m_tag = c.IsBinary() ? VT_BYTE : VT_CHAR;
        cells.push_back(cell);
    };
    // A single Char is its own one cell. For a string the walk stops at the first Empty cell,
    // which ends the cell array, or at once when Cells() is null.
    if (v.Type() == VT_CHAR) add(v);
    else if (IsTextValue(v))
        for (const CValue* c = v.Cells(); c && c->Type() != VT_EMPTY; ++c) add(*c);
    return cells;
}

// out = the cells from..from+n as text of the source's kind; one cell makes a
// Char (or Byte).
int MakeText(CValue& out, const CValue& source, const std::vector<CValue>& cells, size_t from, size_t n)
{
    // The result's kind follows the source value, not the tags of the cells. The caller must keep
    // from + n within cells.size(); n == 0 goes down the allocation path and gives an empty text.
    const bool binary = source.IsBinary();
    // One cell gives a scalar, not a one-character string: sleft("abc", 1) gives the Char 'a'.
    if (n == 1) {
        out.Clear();
        out.m_payload = cells[from].CharCode();
        out.m_tag = binary ? VT_BYTE : VT_CHAR;
        return 0;
    }
    CValue* dst = binary ? out.AllocBinaryString(n) : out.AllocString(n);
    if (!dst) return ERR_INTERNAL;
    for (size_t i = 0; i < n; ++i) {
        dst[i].m_payload = cells[from + i].CharCode();
        dst[i].m_tag = binary ? VT_BYTE : VT_CHAR;
    }
    return 0;
}

// A count argument as a whole number of characters (saturated).
bool CountArgument(const CValue& v, long long& out)
{
    // Callers treat a count above the text length as "the rest", so even a huge count such as 1e30
    // ends up meaning "all remaining characters".
    double d;
    if (!IntegerArgument(v, d)) return false;
    out = SaturateToInt(d);
    return true;
}

// A 1 x n Matrix whose cells take over the n cells of a fresh array (freed here).
void TakeRow(CValue& out, CValue* cells, uint32_t n)
{
    // The row is built in r and swapped in last, so out changes only once the whole row exists.
    CValue r;
    if (n > 0) {
        CValueMatrix& m = r.MakeMatrix(1, (int)n);
        // The column check stops the swaps when MakeMatrix did not give n columns. Each swap moves
        // a cell over without copying, and the emptied array is freed below.
        for (uint32_t i = 0; i < n && m.Cols() == (int)n; ++i) m.Cell(0, (int)i).Swap(cells[i]);
    } else {
        // No results give a 0 x 0 Matrix, not a 1 x 0 one.
        r.MakeMatrix(0, 0);
    }
    // The array is freed on every path, so callers must not touch cells after this call.
    if (cells) FreeValueArray(cells);
    out.Swap(r);
}

// out = a Binary String (a Byte for one byte) of the Byte cells of a fresh array.
int TakeBytes(CValue& out, CValue* cells)
{
    // The walk runs to the Empty cell that ends the array. A null array leaves bytes empty and
    // gives an empty Binary String.
    std::vector<unsigned char> bytes;
    if (cells)
        for (const CValue* c = cells; c->Type() != VT_EMPTY; ++c) bytes.push_back(c->CharCode());
    if (cells) FreeValueArray(cells);
    if (bytes.empty()) return out.AllocBinaryString(0) ? 0 : ERR_INTERNAL;
    return out.SetBinaryString(bytes.data(), bytes.size()) ? 0 : ERR_INTERNAL;
}

// The numbers of a row vector (or a scalar) whose cells are all real-valued:
// 0, ERR_STOPPED when the program stopped on the way, -1 for another value.
int RealRowVector(const CValue& v, std::vector<CValue>& cells)
{
    // The vector is cleared first so cells from an earlier use do not carry over.
    cells.clear();
    if (v.Type() == VT_REAL) {
        cells.push_back(v);
        return 0;
    }
    // Column vectors, matrices of several rows and any non-number give -1. A 1 x 0 row gives 0
    // with no cells.
    if (v.Type() != VT_MATRIX || v.Matrix().Rows() != 1) return -1;
    const CValueMatrix& m = v.Matrix();
    cells.reserve((size_t)m.Cols());
    // Stopped() is asked before each cell so a long row can be interrupted. Callers pass
    // ERR_STOPPED on without printing a message of their own.
    CEachCell each;
    // Packed numbers are read as they are, without cells made of them first.
    if (const double* p = m.PackedData()) {
        for (int j = 0; j < m.Cols(); ++j) {
            if (each.Stopped()) return ERR_STOPPED;
            cells.emplace_back(p[j]);
        }
        return 0;
    }
    for (int j = 0; j < m.Cols(); ++j) {
        if (each.Stopped()) return ERR_STOPPED;
        const CValue& c = m.Cell(0, j);
        if (!c.IsRealValued()) return -1;
        // A real-valued Complex is stored as its real part, so the converters downstream see only
        // Reals.
        cells.push_back(c.Type() == VT_REAL ? c : CValue(c.ComplexRef().re));
    }
    return 0;
}

// ---- per-cell workers -------------------------------------------------------

int Str2NumCell(const CValue& v, CValue& out)
{
    // A Matrix is mapped cell by cell through this same worker, so nested matrices convert too and
    // the result keeps their shape.
    if (v.Type() == VT_MATRIX) return MapMatrixCells(v, out, Str2NumCell);
    std::string text;
    if (!ReadTextArgument(v, text)) return ERR_ARGUMENT_TYPE;
    std::istringstream in(text);
    CValue r;
    // The text is parsed as a value by the language's reader. On failure out is left untouched.
    ReadValue(in, r);
    if (in.fail()) return ERR_INTERNAL;  // the reader has reported
    out.Swap(r);
    return 0;
}

template <bool Upper>
int CaseCell(const CValue& v, CValue& out)
{
    // Both case directions share TextCells and MakeText, so binary text stays binary and one
    // character gives a scalar.
    if (v.Type() == VT_MATRIX) return MapMatrixCells(v, out, CaseCell<Upper>);
    if (!IsTextValue(v)) return ERR_ARGUMENT_TYPE;
    // Letters of the ASCII range only: other codes pass unchanged.
    std::vector<CValue> cells = TextCells(v);
    for (CValue& c : cells) {
        unsigned char ch = c.CharCode();
        // Worked example: 'q' (113) - 'a' (97) + 'A' (65) = 81, which is 'Q'. Codes above 127
        // never match either range.
        if (Upper && ch >= 'a' && ch <= 'z') ch = (unsigned char)(ch - 'a' + 'A');
        if (!Upper && ch >= 'A' && ch <= 'Z') ch = (unsigned char)(ch - 'A' + 'a');
        c.m_payload = ch;
    }
    return MakeText(out, v, cells, 0, cells.size());
}

// str2bin (Binary = true) and bin2str: the same codes with or without the binary mark.
template <bool Binary>
int BinaryMarkCell(const CValue& v, CValue& out)
{
    if (v.Type() == VT_MATRIX) return MapMatrixCells(v, out, BinaryMarkCell<Binary>);
    // A Char is retagged directly. Unlike MakeText, the string path below keeps a one-cell string
    // as a string.
    if (v.Type() == VT_CHAR) {
        unsigned char code = v.CharCode();
        out.Clear();
        out.m_payload = code;
        out.m_tag = Binary ? VT_BYTE : VT_CHAR;
        return 0;
    }
    if (!IsTextValue(v)) return ERR_ARGUMENT_TYPE;
    std::vector<CValue> cells = TextCells(v);
    // The result is built in r, so out is untouched when the allocation fails.
    CValue r;
    CValue* dst = Binary ? r.AllocBinaryString(cells.size()) : r.AllocString(cells.size());
    if (!dst) return ERR_INTERNAL;
    for (size_t i = 0; i < cells.size(); ++i) {
        dst[i].m_payload = cells[i].CharCode();
        dst[i].m_tag = Binary ? VT_BYTE : VT_CHAR;
    }
    out.Swap(r);
    return 0;
}

int IsPtrCell(const CValue& v, CValue& out)
{
    if (v.Type() == VT_MATRIX) return MapMatrixCells(v, out, IsPtrCell);
    // Non-pointer cells give 0. A pointer gives the code ClassifyPointer returns for it.
    out.SetReal(v.Type() == VT_POINTER ? (double)ClassifyPointer(v.Pointer()) : 0.0);
    return 0;
}

// Walks a Matrix of arguments with a context-taking worker.
template <class F>
int MapWithContext(const CValue& v, CValue& out, F fn)
{
    // fn calls back into the Str2FuncCell or Func2StrCell worker for nested cells, so each level
    // checks the stack first. Deep nesting then ends with a status instead of overflowing the
    // stack.
    if (StatusWord st = CheckStackSpace()) return st;  // fn comes back here for nested cells
    const CValueMatrix& src = v.Matrix();
    CValue r;
    CValueMatrix& m = r.MakeMatrix(src.Rows(), src.Cols());
    // The first nonzero status stops both loops. Cells not yet reached stay as MakeMatrix left
    // them, and the partial matrix is still swapped into out.
    int st = 0;
    for (int i = 0; i < m.Rows() && !st; ++i)
        for (int j = 0; j < m.Cols() && !st; ++j) st = fn(src.Cell(i, j), m.Cell(i, j));
    out.Swap(r);
    return st;
}

// Whether every cell of v, through nested matrices, passes ok. The walks
// that warn for a cell and go on look first: a refused cell then ends the
// call with its one error, without the warnings for the cells before it.
template <class Ok>
bool EveryCell(const CValue& v, Ok ok)
{
    if (v.Type() != VT_MATRIX) return ok(v);
    // Returning true here lets the conversion walk reach the same depth and report the stack
    // failure itself.
    if (CheckStackSpace()) return true;  // the walk itself gives up there
    const CValueMatrix& m = v.Matrix();
    // A packed matrix holds only plain numbers, so testing one real decides the whole matrix. An
    // empty matrix passes.
    if (m.PackedData()) return m.Rows() == 0 || m.Cols() == 0 || ok(CValue(0.0));
    for (int i = 0; i < m.Rows(); ++i)
        for (int j = 0; j < m.Cols(); ++j)
            if (!EveryCell(m.Cell(i, j), ok)) return false;
    return true;
}

int Str2FuncCell(const CValue& v, CValue& out, StatementContext* context)
{
    if (v.Type() == VT_MATRIX)
        return MapWithContext(v, out, [context](const CValue& a, CValue& b) { return Str2FuncCell(a, b, context); });
    std::string name;
    if (!ReadTextArgument(v, name)) return ERR_ARGUMENT_TYPE;
    int flags = 0;
    const void* target = CheckOverloadAmbiguity(ProgramFunctionTable(context), name.c_str(), -1, -1, &flags, true);
    // An unknown name gives a warning and a null pointer, and the walk goes on. This is why
    // BuiltinStr2Func checks that every cell is text before calling here.
    if (!target) ReportWarning() << "Argument must be a valid function name";
    out.SetPointer(target);
    return 0;
}

int Func2StrCell(const CValue& v, CValue& out, StatementContext* context)
{
    if (v.Type() == VT_MATRIX)
        return MapWithContext(v, out, [context](const CValue& a, CValue& b) { return Func2StrCell(a, b, context); });
    if (v.Type() != VT_POINTER) return ERR_ARGUMENT_TYPE;
    const void* target = v.Pointer();
    // With a running block the pointer is classified by that block; otherwise the global
    // classifier is used.
    const int kind = context ? context->ClassifyFunctionPointer(target) : ClassifyFunctionPointer(target);
    if (kind == PTR_BUILTIN) {
        out.SetString(static_cast<const FuncEntry*>(target)->name);
        return 0;
    }
    // IsUserFunction confirms the target before it is cast to CUserFunction.
    if (kind == PTR_USER_FUNCTION && IsUserFunction(target)) {
        out.SetString(static_cast<const CUserFunction*>(target)->name);
        return 0;
    }
    // Any other pointer gives a warning and an empty string rather than an error, so every cell of
    // a matrix still gets a result.
    ReportWarning() << "Argument must be a valid pointer to a function";
    out.SetString(std::string());
    return 0;
}

// The range checks of the bit-width and float-mode arguments: 0, or 10 after the message.
int WidthArgument(const CValue& v, int& width)
{
    double d;
    int w = 0;
    // DoubleToInt must succeed, so a value such as 1e12 is refused instead of wrapping. The sign
    // is kept: BuiltinBin2Int takes its absolute value as the bit count and passes w < 0 on as a
    // separate flag.
    if (!IntegerArgument(v, d) || !DoubleToInt(d, w) || w == 0 || w < -52 || w > 52) {
        ReportError() << "Second argument must be a ranged integer [-52;52], excluding 0";
        return ERR_INTERNAL;
    }
    width = w;
    return 0;
}

int FloatModeArgument(const CValue& v, int& mode)
{
    double d;
    // A non-number and an integer outside 1..3 get different messages.
    if (!IntegerArgument(v, d)) {
        ReportError() << "Second argument must be a ranged integer";
        return ERR_INTERNAL;
    }
    int m = 0;
    if (!DoubleToInt(d, m) || m < 1 || m > 3) {
        ReportError() << "Second argument must be a ranged integer [1;3]";
        return ERR_INTERNAL;
    }
    mode = m;
    return 0;
}

// The bytes of a text argument as cells (a Char or Byte is its own one cell).
const CValue* ByteCells(const CValue& v, uint32_t& n)
{
    if (v.Type() == VT_CHAR) {
        n = 1;
        // A Char or Byte is used in place as a one-cell array, with no copy made.
        return &v;
    }
    // StringLength counts the cells up to the terminator.
    n = (uint32_t)StringLength(v.Cells());
    return v.Cells();
}

}  // namespace

// ---- text from values ------------------------------------------------------------

StatusWord BuiltinNum2Str(CValue* x, CValue* precision, CValue* out)
{
    // 1.5 counts as 1, but anything above 17 is refused before truncation.
    const CValue& p = *precision;
    // A non-number becomes NaN, and NaN fails both comparisons, so it is refused together with
    // out-of-range values. For example 17.9 passes and truncates to 17, while 0.5 is refused.
    double d = p.Type() == VT_REAL ? p.Real() : (p.Type() == VT_COMPLEX && p.ComplexRef().im == 0) ? p.ComplexRef().re : NAN;
    if (!(d >= 1 && d <= 17)) {
        ReportError() << "The precision argument must be a ranged integer within [1,17]";
        return ERR_INTERNAL;
    }
    // Only the truncated precision comes from the argument; the other format fields are fixed.
    const ValueTextFormat fmt = {0, 65536, 0, (uint8_t)std::trunc(d), VTF_NO_ROUNDING, {0, 0}, 0};
    std::string text;
    ValueFormat(*x, text, &fmt);
    out->SetString(text);
    return 0;
}

StatusWord BuiltinStr2Num(CValue* x, CValue* out) { return Str2NumCell(*x, *out); }

// ---- substrings and case -----------------------------------------------------------

StatusWord BuiltinSmid(CValue* x, CValue* first, CValue* count, CValue* out)
{
    long long from, n;
    if (!IsTextValue(*x) || !CountArgument(*first, from) || !CountArgument(*count, n)) return ERR_ARGUMENT_TYPE;
    std::vector<CValue> cells = TextCells(*x);
    const long long len = (long long)cells.size();
    // The index is 1-based, and for an empty text every index is out of range.
    if (from < 1 || from > len) {
        ReportError() << "String index is out of range";
        return ERR_INTERNAL;
    }
    // Worked example: for "hello" with from = 2, rest = 4, so a count of 10 or -1 gives "ello". A
    // count of 0 gives an empty text.
    const long long rest = len - (from - 1);
    if (n < 0 || n > rest) n = rest;
    return MakeText(*out, *x, cells, (size_t)(from - 1), (size_t)n);
}

StatusWord BuiltinSleft(CValue* x, CValue* count, CValue* out)
{
    long long n;
    if (!IsTextValue(*x) || !CountArgument(*count, n)) return ERR_ARGUMENT_TYPE;
    std::vector<CValue> cells = TextCells(*x);
    // A negative count, or one above the length, takes the whole text.
    if (n < 0 || n > (long long)cells.size()) n = (long long)cells.size();
    return MakeText(*out, *x, cells, 0, (size_t)n);
}

StatusWord BuiltinSright(CValue* x, CValue* count, CValue* out)
{
    long long n;
    if (!IsTextValue(*x) || !CountArgument(*count, n)) return ERR_ARGUMENT_TYPE;
    std::vector<CValue> cells = TextCells(*x);
    if (n < 0 || n > (long long)cells.size()) n = (long long)cells.size();
    // The start is size - n: for "hello" with a count of 2 it is 3, giving "lo".
    return MakeText(*out, *x, cells, cells.size() - (size_t)n, (size_t)n);
}

StatusWord BuiltinStr2Upper(CValue* x, CValue* out) { return CaseCell<true>(*x, *out); }
StatusWord BuiltinStr2Lower(CValue* x, CValue* out) { return CaseCell<false>(*x, *out); }

StatusWord BuiltinSdelim(CValue* x, CValue* delims, CValue* pairs, CValue* out)
{
    std::string text, cuts, brackets;
    if (!ReadTextArgument(*x, text) || !ReadTextArgument(*delims, cuts) || !ReadTextArgument(*pairs, brackets))
        return ERR_ARGUMENT_TYPE;
    // Each pair of characters in brackets forms an open/close pair with its own depth counter. An
    // odd last character is ignored.
    const size_t pairCount = brackets.size() / 2;
    std::vector<long long> depth(pairCount, 0);
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        long long total = 0;
        for (size_t k = 0; k < pairCount; ++k) {
            const char open = brackets[2 * k], close = brackets[2 * k + 1];
            // When opening and closing are the same character, as with quotes, the depth toggles
            // between 0 and 1.
            if (c == open && open == close)
                depth[k] = depth[k] ? 0 : 1;
            else if (c == open)
                ++depth[k];
            else if (c == close && depth[k] > 0)
                --depth[k];
            total += depth[k];
        }
        // A cut happens only outside every pair. For "a,(b,c),d" with "," and "()" the pieces are
        // "a", "(b,c)" and "d".
        if (total == 0 && cuts.find(c) != std::string::npos) {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // The tail is always added, so k cuts give k + 1 pieces and an empty text gives one empty
    // string.
    pieces.push_back(text.substr(start));
    CValue r;
    CValueMatrix& m = r.MakeMatrix(1, (int)pieces.size());
    if (m.Cols() != (int)pieces.size()) return ERR_INTERNAL;
    for (size_t i = 0; i < pieces.size(); ++i) m.Cell(0, (int)i).SetString(pieces[i]);
    out->Swap(r);
    return 0;
}

// ---- strings and binary strings --------------------------------------------------------

StatusWord BuiltinStr2Bin(CValue* x, CValue* out) { return BinaryMarkCell<true>(*x, *out); }
StatusWord BuiltinBin2Str(CValue* x, CValue* out) { return BinaryMarkCell<false>(*x, *out); }

// What these two would convert was never settled: they fail without a result.
StatusWord BuiltinView2Bin(CValue*, CValue*) { return ERR_INTERNAL; }
StatusWord BuiltinBin2View(CValue*, CValue*) { return ERR_INTERNAL; }

// ---- binary strings and numbers -----------------------------------------------------------

StatusWord BuiltinBin2Int(CValue* x, CValue* width, CValue* out)
{
    if (!IsTextValue(*x)) {
        ReportError() << "First parameter must be a binary string or byte";
        return ERR_INTERNAL;
    }
    int w;
    if (StatusWord st = WidthArgument(*width, w)) return st;
    const int bits = std::abs(w);
    uint32_t n = 0;
    const CValue* bytes = ByteCells(*x, n);
    CValue* cells = nullptr;
    uint32_t count = 0;
    // UnpackBits allocates cells; TakeRow then takes the cells over and frees the array.
    if (UnpackBits(bytes, n, cells, count, bits, w < 0) < 0) {
        ReportError() << "Conversion of binary string to " << bits << "-bit integers";
        return ERR_INTERNAL;
    }
    TakeRow(*out, cells, count);
    return 0;
}

StatusWord BuiltinInt2Bin(CValue* x, CValue* width, CValue* out)
{
    std::vector<CValue> numbers;
    if (int st = RealRowVector(*x, numbers)) {
        // A stop is passed on silently; any other refusal gets the row-vector message.
        if (st == ERR_STOPPED) return ERR_STOPPED;
        ReportError() << "First parameter must be a row-vector of integers";
        return ERR_INTERNAL;
    }
    int w;
    if (StatusWord st = WidthArgument(*width, w)) return st;
    const int bits = std::abs(w);
    CValue* cells = nullptr;
    // An empty row skips PackBits and leaves cells null, so TakeBytes gives an empty Binary
    // String.
    if (!numbers.empty() && PackBits(numbers.data(), (uint32_t)numbers.size(), cells, bits) < 0) {
        ReportError() << "Conversion of " << bits << "-bit integers to binary string";
        return ERR_INTERNAL;
    }
    return TakeBytes(*out, cells);
}

StatusWord BuiltinBin2Float(CValue* x, CValue* mode, CValue* out)
{
    if (!IsTextValue(*x)) {
        ReportError() << "First parameter must be a binary string";
        return ERR_INTERNAL;
    }
    int m;
    if (StatusWord st = FloatModeArgument(*mode, m)) return st;
    uint32_t n = 0;
    const CValue* bytes = ByteCells(*x, n);
    CValue* cells = nullptr;
    uint32_t count = 0;
    if (BinaryStringToReals(bytes, n, cells, count, m) < 0) {
        ReportError() << "Conversion of binary string to reals";
        return ERR_INTERNAL;
    }
    TakeRow(*out, cells, count);
    return 0;
}

StatusWord BuiltinFloat2Bin(CValue* x, CValue* mode, CValue* out)
{
    std::vector<CValue> numbers;
    if (int st = RealRowVector(*x, numbers)) {
        if (st == ERR_STOPPED) return ERR_STOPPED;
        ReportError() << "First parameter must be a row-vector of reals";
        return ERR_INTERNAL;
    }
    int m;
    if (StatusWord st = FloatModeArgument(*mode, m)) return st;
    CValue* cells = nullptr;
    // As in BuiltinInt2Bin, an empty row skips the conversion and gives an empty Binary String.
    if (!numbers.empty() && RealsToBinaryString(numbers.data(), (uint32_t)numbers.size(), cells, m) < 0) {
        ReportError() << "Conversion of reals to binary string";
        return ERR_INTERNAL;
    }
    return TakeBytes(*out, cells);
}

// ---- function pointers ---------------------------------------------------------------------

StatusWord BuiltinIsPtr(CValue* x, CValue* out) { return IsPtrCell(*x, *out); }

StatusWord BuiltinStr2Func(CValue* name, CValue* out, StatementContext* context)
{
    // The whole nested argument is checked before any cell converts, since conversion warns per
    // cell.
    if (!EveryCell(*name, IsTextValue)) return ERR_ARGUMENT_TYPE;
    return Str2FuncCell(*name, *out, context);
}

StatusWord BuiltinFunc2Str(CValue* ptr, CValue* out, StatementContext* context)
{
    if (!EveryCell(*ptr, [](const CValue& c) { return c.Type() == VT_POINTER; })) return ERR_ARGUMENT_TYPE;
    return Func2StrCell(*ptr, *out, context);
}

StatusWord BuiltinFeval(CValue** args, int count, CValue* out, StatementContext* context)
{
    // args[0] is the function and the rest are its arguments, so n = count - 1.
    if (count < 1 || !args || !args[0]) return ERR_ARGUMENT_TYPE;
    // Without a running block the calls go through a bare one.
    std::optional<CStatementBlock> bare;
    StatementContext* ctx = context;
    // The bare block lives until return and is built only when no context was given.
    if (!ctx) ctx = &bare.emplace();
    const CValue& fn = *args[0];
    const int n = count - 1;
    const void* target = nullptr;
    std::string name;
    if (fn.Type() == VT_POINTER) {
        target = fn.Pointer();
    } else if (ReadTextArgument(fn, name)) {
        int flags = 0;
        // The text name is looked up with n as the argument count, so the overload is chosen by
        // how many arguments follow.
        target = CheckOverloadAmbiguity(ProgramFunctionTable(context), name.c_str(), n, -1, &flags, true);
        if (!target) {
            ReportError() << GetErrorText(ERR_UNDECLARED_FUNCTION) << " (" << name << ")";
            return ERR_INTERNAL;
        }
    } else {
        ReportError() << "First argument must be a pointer to a function";
        return ERR_INTERNAL;
    }
    const int kind = ctx->ClassifyPointer(target);
    // The argument count is checked against the target before the call, so a mismatch returns that
    // check's status without calling.
    if (StatusWord st = ctx->CheckFunctionPointerArity(kind, target, n)) return st;
    // args + 1 skips the function itself.
    return ctx->CallFunctionPointer(kind, target, args + 1, n, out);
}
