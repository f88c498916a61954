// Random matrices, builders (ones, zeros, eye, diag, gdiag, triu, tril),
// reductions (sum, prod, cumsum, cumprod), sorting, reversal and counts.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "builtins/cell_walk.h"
#include "builtins/matrix_builtins.h"
#include "interpreter/block.h"
#include "interpreter/expr_tree.h"
#include "values/error_watch.h"
#include "values/lapack_drivers.h"
#include "values/output_stream.h"
#include "values/stop_probe.h"
#include "values/struct_value.h"
#include "values/value_matrix.h"

namespace {

// LAPACK's distribution codes for the vector generators.
constexpr int kUniform01 = 1;
constexpr int kStandardNormal = 3;

// Prints the requested shape, showing each size as a whole number when it fits an int64 and as the
// raw double otherwise (for example 1e30 or inf), so that the message still reads when a size is
// far out of range.
void ReportTooLarge(double rows, double cols)
{
    if (ThreadStopRequested()) return;  // a fill that saw the stop: the statement reports the stop
    CMessageWriter w(MSG_ERROR);
    w << "Matrix indexing (";
    int64_t r, c;
    if (DoubleToInt64(rows, r)) w << r; else w << rows;
    w << ",";
    if (DoubleToInt64(cols, c)) w << c; else w << cols;
    w << ") is limits exceeded";
}

// A whole size to an int count: below 1 gives 0; false when no matrix of it
// could exist at all.
bool SizeCount(double rounded, int& n)
{
    // Rounded sizes such as 0 or -3 give an empty dimension rather than an error; for a NaN size
    // the comparison is false, so it lands here too.
    if (!(rounded >= 1.0)) {  // NaN counts as no size
        n = 0;
        return true;
    }
    return DoubleToInt(rounded, n);
}

// First tries one generator call that draws the whole shape at once. If that is refused and no
// stop is pending, it falls back to building an empty-cell matrix and drawing into its cells.
StatusWord Random(double rows, double cols, CValue* out, int idist)
{
    // Rejected before anything is allocated. For example, 50000 x 50000 is 2.5e9 cells, which is
    // above 2147483647.
    if (rows >= 1 && cols >= 1 && rows * cols > (double)INT32_MAX) {
        // One LAPACK call draws the whole matrix; its count is a 32-bit int.
        ReportTooLarge(rows, cols);
        return ERR_INTERNAL;
    }
    CValue result;
    int r, c;
    // A zero dimension skips the one-call path; BuildFilledMatrix then gives the empty shape.
    if (SizeCount(rows, r) && SizeCount(cols, c) && r && c && ValueMatrixShapeFits(r, c)) {
        if (RandomRealMatrix(result.MakeMatrix(0, 0), r, c, idist)) {
            out->Swap(result);
            NoteAllRealResult(*out);
            return 0;
        }
        // A refusal caused by the stop ends here; any other refusal is retried on the cell path
        // below.
        if (ThreadStopRequested()) return ERR_STOPPED;
    }
    if (int st = BuildFilledMatrix(rows, cols, CValue(), result)) return st;
    if (int st = RandomMatrix(result.Matrix(), 1, idist)) return st;
    out->Swap(result);
    NoteAllRealResult(*out);  // every cell drawn is Real: no scan for handles
    return 0;
}

// One argument: n for n x n, or a vector of at least two cells [rows, cols].
StatusWord RandomOne(CValue* x, CValue* out, int idist)
{
    double n;
    // A plain size gives a square matrix. Otherwise only a row or column vector is read, from its
    // first two cells, so rand([2,3,9]) is 2 x 3 and the third cell is ignored.
    if (ReadSizeArgument(*x, n)) return Random(n, n, out, idist);
    if (x->Type() != VT_MATRIX) return ERR_ARGUMENT_TYPE;
    const CValueMatrix& m = x->Matrix();
    double rows, cols;
    if (m.Rows() == 1 && m.Cols() >= 2) {
        if (!ReadSizeArgument(m.Cell(0, 0), rows) || !ReadSizeArgument(m.Cell(0, 1), cols)) return ERR_ARGUMENT_TYPE;
    } else if (m.Cols() == 1 && m.Rows() >= 2) {
        if (!ReadSizeArgument(m.Cell(0, 0), rows) || !ReadSizeArgument(m.Cell(1, 0), cols)) return ERR_ARGUMENT_TYPE;
    } else {
        return ERR_ARGUMENT_TYPE;
    }
    return Random(rows, cols, out, idist);
}

StatusWord RandomTwo(CValue* y, CValue* x, CValue* out, int idist)
{
    double rows, cols;
    // y gives the row count and x gives the column count.
    if (!ReadSizeArgument(*y, rows) || !ReadSizeArgument(*x, cols)) return ERR_ARGUMENT_TYPE;
    return Random(rows, cols, out, idist);
}

// The sizes of ones, zeros and eye; false for any shape of arguments not accepted.
bool ReadBuilderSizes(CValue** args, int count, double& rows, double& cols)
{
    // Unlike rand, the one-argument form accepts only a 1 x 2 row, so a column vector or a longer
    // row takes the refusal message.
    if (count == 2) return ReadSizeArgument(*args[0], rows) && ReadSizeArgument(*args[1], cols);
    if (count != 1) return false;
    if (ReadSizeArgument(*args[0], rows)) {
        cols = rows;
        return true;
    }
    if (args[0]->Type() != VT_MATRIX) return false;
    const CValueMatrix& m = args[0]->Matrix();
    return m.Rows() == 1 && m.Cols() == 2 && ReadSizeArgument(m.Cell(0, 0), rows) &&
           ReadSizeArgument(m.Cell(0, 1), cols);
}

// out is written only on success, so on any failure it keeps its old value. eye is built as a
// zero-filled matrix first, and MakeIdentity then sets the diagonal; a false from MakeIdentity is
// counted as a stop.
StatusWord Builder(CValue** args, int count, CValue* out, double fill, bool identity, const char* refusal)
{
    double rows, cols;
    if (!ReadBuilderSizes(args, count, rows, cols)) {
        ReportError() << refusal;
        return ERR_INTERNAL;
    }
    CValue result;
    if (int st = BuildFilledMatrix(rows, cols, CValue(fill), result)) return st;
    if (identity && !result.Matrix().MakeIdentity()) return ERR_STOPPED;
    out->Swap(result);
    return 0;
}

// k of diag and gdiag: a Real rounded to an int.
bool ReadDiagonal(CValue** args, int count, int& k)
{
    // With no second argument k is 0, the main diagonal. A Real such as 1.6 rounds to 2, and a
    // value beyond the int range makes the read fail.
    k = 0;
    if (count < 2) return true;
    if (args[1]->Type() != VT_REAL) return false;
    return DoubleToInt(RoundToNearest(args[1]->Real()), k);
}

StatusWord Triangle(CValue* x, CValue* k, CValue* out, bool upper)
{
    if (x->Type() != VT_MATRIX) {
        ReportError() << "First argument must be a matrix";
        return ERR_ARGUMENT_TYPE;
    }
    if (k->Type() != VT_REAL) {
        ReportError() << "Second argument must be a integer";
        return ERR_ARGUMENT_TYPE;
    }
    // Beyond the int range every cell lies on one side of the diagonal anyway.
    const int d = SaturateToInt(RoundToNearest(k->Real()));
    // The triangle is cut in place in the argument's own matrix and then moved into out, so the
    // argument is consumed. A false result is counted as a stop.
    if (!(upper ? x->Matrix().Triu(d) : x->Matrix().Tril(d))) return ERR_STOPPED;
    if (out != x) {
        out->Clear();
        out->Swap(*x);
    }
    return 0;
}

StatusWord InvalidArgument(const char* name, const CValue& x)
{
    ReportError() << "Invalid argument of " << name << " function (" << x.TypeName() << ")";
    return ERR_INTERNAL;
}

bool IsVector(const CValueMatrix& m) { return m.Rows() == 1 || m.Cols() == 1; }

StatusWord Fold(CValue* x, CValue* out, const char* name, bool product)
{
    // A Complex is treated as a pair of cells: 3+4i has sum 7 and prod 12, both Real.
    if (x->Type() == VT_COMPLEX) {
        const Complex z = x->ComplexRef();
        out->SetReal(product ? z.re * z.im : z.re + z.im);
        return 0;
    }
    if (x->Type() != VT_MATRIX) return InvalidArgument(name, *x);
    const CValueMatrix& m = x->Matrix();
    CValue result;
    int st;
    // A vector reduces to a single value; any other matrix reduces each column, giving one row of
    // results.
    if (IsVector(m))
        st = product ? m.ProdVector(result) : m.SumVector(result);
    else
        st = product ? m.ProdColumns(result.MakeMatrix(0, 0)) : m.SumColumns(result.MakeMatrix(0, 0));
    // The result is handed over even when st reports a failure, so out then holds whatever the
    // reduction produced.
    out->Swap(result);
    return st;
}

StatusWord Running(CValue* x, CValue* out, const char* name, bool product)
{
    // As in Fold, the pair (re, im) is accumulated: 3+4i gives cumsum 3+7i and cumprod 3+12i.
    if (x->Type() == VT_COMPLEX) {
        const Complex z = x->ComplexRef();
        out->SetComplex(Complex(z.re, product ? z.re * z.im : z.re + z.im));
        return 0;
    }
    if (x->Type() != VT_MATRIX) return InvalidArgument(name, *x);
    CValue result;
    CValueMatrix& r = result.MakeMatrix(0, 0);
    bool allReal = false;
    int st = product ? CValueMatrix::CumProd(x->Matrix(), r, &allReal) : CValueMatrix::CumSum(x->Matrix(), r, &allReal);
    out->Swap(result);
    // CumSum and CumProd report whether every result cell is Real, which spares the later scan for
    // handles.
    if (allReal) NoteAllRealResult(*out);
    return st;
}

// Sort of the characters; they compare as signed bytes. Cells of one kind whose
// payload is only the code cannot be told apart by anything but the code, so a
// count per code gives the exchange sort's result; anything else runs the
// exchange sort itself.
bool SortChars(CValue* cells, bool ascending, SortStopProbe stop, void* data)
{
    // The cell run ends at the first VT_EMPTY cell.
    int n = 0;
    while (cells[n].Type() != VT_EMPTY) ++n;
    // A Real keeps its number in the payload word, so a small word is no code there.
    bool counted = n > 0 && cells[0].Type() != VT_REAL;
    // The counting path needs every cell to share the first cell's tag and to have a payload below
    // 256; a single exception sends the whole run to the exchange sort.
    for (int i = 0; i < n && counted; ++i) counted = cells[i].Tag() == cells[0].Tag() && cells[i].m_payload < 256;
    if (counted) {
        size_t count[256] = {};
        for (int i = 0; i < n; ++i) ++count[cells[i].m_payload];
        int k = 0;
        for (int step = 0; step < 256; ++step) {
            // signed order: 128..255 (negative) first, then 0..127
            const int code = ascending ? (step + 128) & 0xFF : (127 - step) & 0xFF;
            // Only the payload is rewritten; the tag stays as it was, since all tags are equal
            // here.
            for (size_t c = 0; c < count[code]; ++c) cells[k++].m_payload = (uintptr_t)code;
        }
        return true;
    }
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            const signed char a = (signed char)cells[i].CharCode(), b = (signed char)cells[j].CharCode();
            // Each outer pass leaves the i-th smallest (or largest) code at position i by swapping
            // whole cells, so the work grows with n squared.
            if (ascending ? b < a : b > a) cells[i].Swap(cells[j]);
        }
        // The stop is checked once every 1024 outer passes; a stop returns false and leaves the
        // cells partly sorted.
        if (stop && (i & 1023) == 1023 && stop(data)) return false;
    }
    return true;
}

bool StopWanted(void* context) { return static_cast<StatementContext*>(context)->Context()->IsStopRequested() != 0; }

StatusWord Sort(CValue* x, CValue* out, const char* name, bool ascending, StatementContext* context)
{
    const SortStopProbe stop = context ? StopWanted : nullptr;
    // The watch is what tells a failure that already reported an error (ERR_INTERNAL) apart from a
    // plain stop (ERR_STOPPED) when done is false.
    const CErrorWatch watch;
    bool done = true;
    switch (x->Type()) {
    case VT_MATRIX:
        done = ascending ? x->Matrix().SortAscending(stop, context) : x->Matrix().SortDescending(stop, context);
        break;
    case VT_STRING:
        // Only characters have an order here: another cell's payload is no code.
        if (!IsTextValue(*x)) return InvalidArgument(name, *x);
        done = SortChars(x->Cells(), ascending, stop, context);
        break;
    // A single character is already sorted, so it passes through unchanged.
    case VT_CHAR: break;
    default: return InvalidArgument(name, *x);
    }
    if (!done) return watch.Reported() ? ERR_INTERNAL : ERR_STOPPED;
    // The sort happens in place in the argument and the result is then moved into out, so the
    // argument is consumed.
    if (out != x) {
        out->Clear();
        out->Swap(*x);
    }
    return 0;
}

}  // namespace

bool ReadSizeArgument(const CValue& v, double& rounded)
{
    if (!v.IsRealValued()) return false;
    // Only the real part is used, rounded to nearest, so 2.6 gives 3. Negative or NaN values are
    // accepted here, and SizeCount turns them into an empty dimension.
    rounded = RoundToNearest(v.GetComplex().re);
    return true;
}

StatusWord BuildFilledMatrix(double rows, double cols, const CValue& fill, CValue& out)
{
    int r, c;
    // A zero dimension is valid even when the other size is huge, because the shape check runs
    // only when both counts are non-zero.
    if (!SizeCount(rows, r) || !SizeCount(cols, c) || ((r && c) && !ValueMatrixShapeFits(r, c))) {
        ReportTooLarge(rows, cols);
        return ERR_INTERNAL;
    }
    CValue result;
    if (r && c && fill.Type() == VT_REAL) {
        CValueMatrix& p = result.MakeMatrix(0, 0);
        // +0 everywhere: the system's zero pages, nothing to write. A size
        // that the fill below would look at the stop for still looks once.
        if (std::bit_cast<uint64_t>(fill.Real()) == 0) {
            if ((size_t)r * (size_t)c >= kCellStopBlock && ThreadStopRequested()) return ERR_STOPPED;
            if (p.ShapePackedZeros(r, c)) {
                out.Swap(result);
                return 0;
            }
        }
        if (p.ShapePacked(r, c)) {
            // A long fill looks at the program's stop between blocks, as the cell fill does.
            constexpr size_t kBlock = (size_t)1 << 16;
            double* to = p.PackedData();
            const size_t n = (size_t)r * (size_t)c;
            const double x = fill.Real();
            // Blocks hold 65536 doubles. For n = 150000 the blocks start at 0, 65536 and 131072,
            // the last holding 18928 cells, and the stop is checked before the second and third
            // blocks.
            for (size_t i = 0; i < n; i += kBlock) {
                if (i && ThreadStopRequested()) return ERR_STOPPED;
                std::fill(to + i, to + (n - i < kBlock ? n : i + kBlock), x);
            }
            out.Swap(result);
            return 0;
        }
    }
    // This path handles a non-Real fill, including the empty CValue used by rand, and Real fills
    // whose packed shaping was refused.
    CValueMatrix& m = result.AsMatrix(r, c, fill);
    // A shape that differs from the one requested is how AsMatrix reports that it did not finish.
    if (r && c && (m.Rows() != r || m.Cols() != c)) {
        if (ThreadStopRequested()) return ERR_STOPPED;  // the fill saw the stop
        ReportTooLarge(rows, cols);  // the heap refused it
        return ERR_INTERNAL;
    }
    out.Swap(result);
    return 0;
}

StatusWord BuiltinRand(CValue* x, CValue* out) { return RandomOne(x, out, kUniform01); }
StatusWord BuiltinRand2(CValue* y, CValue* x, CValue* out) { return RandomTwo(y, x, out, kUniform01); }
StatusWord BuiltinRandn(CValue* x, CValue* out) { return RandomOne(x, out, kStandardNormal); }
StatusWord BuiltinRandn2(CValue* y, CValue* x, CValue* out) { return RandomTwo(y, x, out, kStandardNormal); }

StatusWord BuiltinOnes(CValue** args, int count, CValue* out)
{
    return Builder(args, count, out, 1.0, false, "Function creating a matrix of ones, arguments types must be an agree");
}

StatusWord BuiltinZeros(CValue** args, int count, CValue* out)
{
    return Builder(args, count, out, 0.0, false, "Function creating a matrix of zeros, arguments types must be an agree");
}

StatusWord BuiltinEye(CValue** args, int count, CValue* out)
{
    return Builder(args, count, out, 0.0, true, "Function creating an eye matrix, arguments types must be an agree");
}

StatusWord BuiltinDiag(CValue** args, int count, CValue* out)
{
    if (count < 1 || args[0]->Type() != VT_MATRIX || args[0]->Matrix().Rows() != 1) {
        ReportError() << "First argument must be a row-vector";
        return ERR_INTERNAL;
    }
    const CValueMatrix& v = args[0]->Matrix();
    int k;
    if (!ReadDiagonal(args, count, k)) {
        // The read fails for a non-Real k, a k that is NaN or infinite, or a finite k beyond the
        // int range. Only the last case gets the size message.
        const double d = count >= 2 && args[1]->Type() == VT_REAL ? RoundToNearest(args[1]->Real()) : NAN;
        if (!std::isfinite(d)) return ERR_ARGUMENT_TYPE;
        // A diagonal that far out needs a matrix no int can count.
        const double side = v.Cols() + std::fabs(d);
        ReportTooLarge(side, side);
        return ERR_INTERNAL;
    }
    CValue result;
    if (int st = result.MakeMatrix(0, 0).MakeDiag(v.Row(0), v.Cols(), k)) return st;
    out->Swap(result);
    return 0;
}

StatusWord BuiltinGdiag(CValue** args, int count, CValue* out)
{
    // The source of gdiag must be a non-empty matrix; anything else fails without a message.
    if (count < 1 || args[0]->Type() != VT_MATRIX || args[0]->Matrix().IsEmpty() || args[0]->Matrix().Rows() == 0)
        return ERR_ARGUMENT_TYPE;
    int k;
    if (!ReadDiagonal(args, count, k)) return ERR_ARGUMENT_TYPE;
    CValue result;
    if (int st = args[0]->Matrix().GetDiag(k, result.MakeMatrix(0, 0))) return st;
    out->Swap(result);
    return 0;
}

StatusWord BuiltinTriu(CValue* x, CValue* k, CValue* out) { return Triangle(x, k, out, true); }
StatusWord BuiltinTril(CValue* x, CValue* k, CValue* out) { return Triangle(x, k, out, false); }

StatusWord BuiltinSum(CValue* x, CValue* out) { return Fold(x, out, "sum", false); }
StatusWord BuiltinProd(CValue* x, CValue* out) { return Fold(x, out, "prod", true); }
StatusWord BuiltinCumsum(CValue* x, CValue* out) { return Running(x, out, "cumsum", false); }
StatusWord BuiltinCumprod(CValue* x, CValue* out) { return Running(x, out, "cumprod", true); }
StatusWord BuiltinSorta(CValue* x, CValue* out, StatementContext* context)
{
    return Sort(x, out, "sorta", true, context);
}
StatusWord BuiltinSortd(CValue* x, CValue* out, StatementContext* context)
{
    return Sort(x, out, "sortd", false, context);
}

StatusWord BuiltinBackord(CValue* x, CValue* out)
{
    CValue result;
    switch (x->Type()) {
    case VT_MATRIX:
        // A matrix is reversed in place and then moved, so the argument is consumed.
        x->Matrix().Reverse();
        result.Swap(*x);
        break;
    case VT_STRING0: {
        const char* s = x->String0();
        const size_t n = std::strlen(s);
        char* d = result.AllocString0(n);
        if (!d) return ERR_INTERNAL;
        // The text is copied into a new buffer in reverse order, so "abc" becomes "cba".
        for (size_t i = 0; i < n; ++i) d[i] = s[n - 1 - i];
        break;
    }
    case VT_STRING: {
        const CValue* s = x->Cells();
        size_t n = 0;
        while (s[n].Type() != VT_EMPTY) ++n;
        CValue* d = result.AllocString(n);
        if (!d) return ERR_INTERNAL;
        for (size_t i = 0; i < n; ++i) d[i] = s[n - 1 - i];
        result.m_tag = x->Tag();  // keeps the binary flag
        break;
    }
    default:
        // An unsupported type is moved into out unchanged, yet the call still returns
        // ERR_INTERNAL.
        if (out != x) {
            out->Clear();
            out->Swap(*x);
        }
        return ERR_INTERNAL;
    }
    out->Swap(result);
    return 0;
}

StatusWord BuiltinLength(CValue* x, CValue* out)
{
    double n;
    switch (x->Type()) {
    case VT_REAL:
    case VT_CHAR:
    case VT_POINTER:
    case VT_IDENTIFIER:
    case VT_HANDLE:
    case VT_CONST_HANDLE: n = 1; break;
    // A Complex counts as two cells, which matches how sum and prod treat it as a pair.
    case VT_COMPLEX: n = 2; break;
    // For a matrix the length is the larger dimension, so a 2 x 5 matrix has length 5.
    case VT_MATRIX: n = x->Matrix().Rows() > x->Matrix().Cols() ? x->Matrix().Rows() : x->Matrix().Cols(); break;
    case VT_STRING0: n = (double)std::strlen(x->String0()); break;
    case VT_STRING: {
        size_t c = 0;
        for (const CValue* p = x->Cells(); p->Type() != VT_EMPTY; ++p) ++c;
        n = (double)c;
        break;
    }
    case VT_STRUCT: n = (double)x->Struct().Count(); break;
    default:
        ReportError() << "Invalid argument of length function (" << x->TypeName() << ")";
        return ERR_INTERNAL;
    }
    out->SetReal(n);
    return 0;
}

StatusWord BuiltinRang(CValue* x, CValue* out)
{
    if (x->Type() != VT_MATRIX) return ERR_ARGUMENT_TYPE;
    // The product is formed in doubles so that large shapes cannot overflow an int; 100000 x
    // 100000 gives 1e10.
    out->SetReal((double)x->Matrix().Rows() * (double)x->Matrix().Cols());
    return 0;
}

StatusWord BuiltinMatrixTrace(CValue* x, CValue* out)
{
    // An argument that is not a matrix is passed through unchanged, with status 0.
    if (x->Type() != VT_MATRIX) {
        if (out != x) {
            out->Clear();
            out->Swap(*x);
        }
        return 0;
    }
    CValue result;
    int st = x->Matrix().Trace(result);
    out->Swap(result);
    return st;
}
