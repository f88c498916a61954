/*
 * In-place and by-value arithmetic (add, subtract, multiply, divide, element-wise multiply and
 * divide, and forms with a double on one side) on CValue operands, chosen by the types of both
 * operands. Numbers are combined directly, matrices go to the matrix-family functions, and text is
 * either joined or combined by character code. Products and quotients of all-number matrices try
 * the numeric path first and fall back to the matrix's own cell-by-cell forms. The in-place
 * operators return a status (0 on success) and copy the right operand first when both sides are
 * the same object. When a matrix is involved they also check the nesting depth before doing any
 * work.
 */
#include "values/operators.h"

#include <cmath>
#include <cstring>

#include "values/char_cells.h"
#include "values/error_watch.h"
#include "values/matrix_families.h"
#include "values/numeric_path.h"
#include "values/output_stream.h"
#include "values/stack_guard.h"
#include "values/stop_probe.h"
#include "values/value_matrix.h"

namespace {

// Status returned once a refusal has been reported, by TypeError or after NestingTooDeep; callers
// only test it for non-zero.
constexpr int kReported = 10;

// Opening words of the type-error messages, one per operator; ReportTypes appends the two type
// names.
const char kAddWord[] = "Calculating an addition, ";
const char kSubWord[] = "Calculating a subtraction, ";
const char kMulWord[] = "Calculating a multiplication, ";
const char kDivWord[] = "Calculating a division, ";

void ReportTypes(const char* word, uint32_t ta, uint32_t tb)
{
    // Only the low 8 bits of each type word are used to name the type.
    ReportError() << word << CValue::TypeNameOf(ta & 0xFF) << " and " << CValue::TypeNameOf(tb & 0xFF) << " type";
}

// Reports and returns kReported, so that a dispatch can end with a single return of this call.
int TypeError(const char* word, const CValue& a, const CValue& b)
{
    ReportTypes(word, a.Type(), b.Type());
    return kReported;
}

// The two text types that AddText and CombineTextCodes accept on either side.
bool IsText(const CValue& v) { return v.Type() == VT_STRING || v.Type() == VT_CHAR; }

// An operation on a matrix goes on into its cells: each level of nesting
// looks at the stack first.
bool IntoNestedCells(const CValue& a, const CValue& b)
{
    // Depth is checked only when a matrix is involved, because only a matrix leads into nested
    // cells; true stops the operator with kReported.
    return (a.Type() == VT_MATRIX || b.Type() == VT_MATRIX) && NestingTooDeep();
}

// A double meeting a character code: truncated toward zero, then taken modulo 256.
unsigned CodeOfDouble(double x)
{
    // Worked through: -1.5 truncates to -1, fmod keeps -1, and adding 256 gives 255; 300.7 gives
    // 300 and then 44; NaN and the infinities give code 0.
    if (!std::isfinite(x)) return 0;
    double t = std::fmod(std::trunc(x), 256.0);
    if (t < 0) t += 256.0;
    int code = 0;
    DoubleToInt(t, code);
    return (unsigned)code & 0xFF;
}

void SetCode(CValue& v, unsigned code, uint32_t tag)
{
    // Clearing first releases a's old payload before the raw code and tag are written; the
    // caller's tag picks VT_BYTE for a binary character.
    v.Clear();
    v.m_payload = code & 0xFF;
    v.m_tag = tag;
}

// Keeps v's own tag and changes only the word, masked to a byte: for example, code 250 plus 10
// becomes 4.
void SetOwnCode(CValue& v, unsigned code) { v.SetWord(code & 0xFF); }

// Keeps cell payloads to their character byte after word arithmetic.
void MaskCodes(CValue* cells)
{
    // Walks the string's cells until the first one that is not a Char, masking each word back to
    // its byte.
    for (; cells->Type() == VT_CHAR; ++cells) cells->SetWord(cells->Word() & 0xFF);
}

void BecomeMatrix(CValue& a, CValueMatrix& m)
{
    // m's contents move into a fresh matrix value (m is left holding its empty 0 x 0), and that
    // value then replaces a, so a's old scalar is dropped along with r.
    CValue r;
    r.MakeMatrix(0, 0).Swap(m);
    a.Swap(r);
}

// a (a scalar) becomes the matrix fn(a, b's cells).
int ScalarWithMatrix(CValue& a, const CValueMatrix& m,
                     int (*fn)(CValueMatrix&, const CValue&, const CValueMatrix&))
{
    CValueMatrix dest;
    // fn reads the scalar a before a is replaced; a becomes the matrix even when st is non-zero,
    // holding whatever fn left in dest.
    int st = fn(dest, a, m);
    BecomeMatrix(a, dest);
    return st;
}

bool AllNumbers(const CValueMatrix& m)
{
    // A matrix with packed data holds only numbers, so its cells need no scan.
    if (m.PackedData()) return true;  // packed numbers: no cells made to look at
    for (int r = 0; r < m.Rows(); ++r)
        for (int c = 0; c < m.Cols(); ++c)
            if (!m.Cell(r, c).IsNumber()) return false;
    return true;
}

// A new String (or Binary String) of a's cells followed by b's; a Char counts as one cell.
CValue JoinText(const CValue& a, const CValue& b, bool binary)
{
    // A String contributes StringLength cells and a Char contributes one: for example, "ab" joined
    // with a Char gives three cells.
    size_t la = a.Type() == VT_STRING ? StringLength(a.Cells()) : 1;
    size_t lb = b.Type() == VT_STRING ? StringLength(b.Cells()) : 1;
    CValue r;
    CValue* cells = binary ? r.AllocBinaryString(la + lb) : r.AllocString(la + lb);
    // If allocation fails, the value returned is the empty r.
    if (!cells) return r;
    size_t k = 0;
    if (a.Type() == VT_STRING)
        for (size_t i = 0; i < la; ++i) cells[k++] = a.Cells()[i];
    else
        cells[k++] = a;
    if (b.Type() == VT_STRING)
        for (size_t i = 0; i < lb; ++i) cells[k++] = b.Cells()[i];
    else
        cells[k++] = b;
    return r;
}

// The first cell of a string when it is a character, else null.
CValue* FirstCharCell(const CValue& s)
{
    // Only the first cell is tested; a string that starts with any other cell gives null, and its
    // code is then left alone.
    CValue* c = s.Cells();
    return c->Type() == VT_CHAR ? c : nullptr;
}

// Codes combined by word arithmetic: sign +1 adds, -1 subtracts.
void CombineTextCodes(CValue& a, const CValue& b, int sign)
{
    // Two strings are combined cell by cell and then masked to bytes; a string meeting a Char
    // changes or uses only the string's first character. For example, 'A' (65) minus 'B' (66) is
    // -1, which is kept as 255.
    if (a.Type() == VT_STRING && b.Type() == VT_STRING) {
        if (sign > 0)
            AddCharCells(a.Cells(), b.Cells());
        else
            SubCharCells(a.Cells(), b.Cells());
        MaskCodes(a.Cells());
    } else if (a.Type() == VT_STRING) {
        if (CValue* c = FirstCharCell(a)) SetOwnCode(*c, c->CharCode() + sign * (int)b.CharCode());
    } else if (b.Type() == VT_STRING) {
        if (const CValue* c = FirstCharCell(b)) SetOwnCode(a, a.CharCode() + sign * (int)c->CharCode());
    } else {
        SetOwnCode(a, a.CharCode() + sign * (int)b.CharCode());
    }
}

int AddText(CValue& a, const CValue& b)
{
    // Binary text on either side combines character codes; otherwise the two texts are
    // concatenated, so "ab" plus "c" gives "abc".
    if (a.IsBinary() || b.IsBinary()) {
        CombineTextCodes(a, b, +1);
        return 0;
    }
    CValue r = JoinText(a, b, false);
    a.Swap(r);
    return 0;
}

// ---- products and quotients of matrices --------------------------------------

int MatrixTimesMatrix(CValue& a, const CValueMatrix& b)
{
    // Tried in order: the library product on finite real cells, then the numeric road when every
    // cell is a number, then the matrix's own product on A in place.
    CValueMatrix& A = a.Matrix();
    {
        CValueMatrix result;
        // False for mixed cells, for a product too small for the library, or for unequal inner
        // sizes; result is then left untouched and the next road is tried.
        if (RealCellMatrixProduct(A, b, result)) {
            A.Swap(result);
            return 0;
        }
    }
    if (AllNumbers(A) && AllNumbers(b)) {
        // Computed aside: on failure the left operand stays as it was.
        CValueMatrix result;
        int st = NumericMatrixProduct(A, b, result);
        if (st) return st;
        A.Swap(result);
        return 0;
    }
    return A.Multiply(b);
}

int ScalarOverMatrix(CValue& a, const CValueMatrix& b)
{
    CValueMatrix result;
    // The scalar enters the numeric road as a Complex; when b has cells that are not numbers,
    // ScalarDivide takes a as it is. On failure a stays the scalar it was.
    int st = AllNumbers(b) ? NumericScalarOverMatrix(a.GetComplex(), b, result) : result.ScalarDivide(a, b);
    if (st) return st;
    BecomeMatrix(a, result);
    return 0;
}

int DivideOwnCells(CValueMatrix& A, const CValueMatrix& b);

// ValueDiv of a cell of a matrix the quotient owns (its copy of the left
// operand) by a cell of the divisor. A nested quotient goes on in place:
// copying each level again made a deep value's quotient quadratic, and a
// failure drops the whole copy anyway.
int DivideOwnCell(CValue& a, const CValue& b)
{
    // Only a pair of matrices needs the nested walk; any other pair of cells is an ordinary
    // ValueDiv.
    if (a.Type() != VT_MATRIX || b.Type() != VT_MATRIX) return ValueDiv(a, b);
    if (NestingTooDeep()) return kReported;
    // A copy refused by the stop ended the level-by-level copies: the stop ends this walk.
    if (ThreadStopRequested()) {
        // The stop is recorded as an out-of-memory note before returning 25, the status the
        // numeric path also gives at a stop.
        NoteOutOfMemory();
        return 25;
    }
    CValueMatrix& A = a.Matrix();
    // An all-number pair is divided aside and swapped in only on success.
    if (AllNumbers(A) && AllNumbers(b.Matrix())) {
        CValueMatrix result;
        if (int st = NumericMatrixDivideRight(A, b.Matrix(), result)) return st;
        A.Swap(result);
        return 0;
    }
    return DivideOwnCells(A, b.Matrix());
}

// A.DivideRight(b) for an A of the quotient's own: its element-wise form
// goes into nested cells through DivideOwnCell.
int DivideOwnCells(CValueMatrix& A, const CValueMatrix& b)
{
    // The element-wise form applies only to vectors of the same shape: a 1 x 3 by a 1 x 3 goes
    // cell by cell, while a 2 x 2 by a 2 x 2 goes to DivideRight.
    if (!((A.Rows() == 1 || A.Cols() == 1) && A.Rows() == b.Rows() && A.Cols() == b.Cols()))
        return A.DivideRight(b);
    for (int r = 0; r < A.Rows(); ++r)
        for (int c = 0; c < A.Cols(); ++c)
            if (int st = DivideOwnCell(A.Cell(r, c), b.Cell(r, c))) return st;
    return 0;
}

int MatrixOverMatrix(CValue& a, const CValueMatrix& b)
{
    CValueMatrix& A = a.Matrix();
    CValueMatrix result;
    int st;
    if (AllNumbers(A) && AllNumbers(b)) {
        st = NumericMatrixDivideRight(A, b, result);
    } else {
        // The left operand is copied, so the in-place nested walk runs on the copy and a failure
        // leaves a's matrix as it was.
        result = A;
        st = DivideOwnCells(result, b);
    }
    if (st) return st;
    A.Swap(result);
    return 0;
}

int ElemOp(CValue& a, const CValue& b, bool mul)
{
    const char* word = mul ? kMulWord : kDivWord;
    // A number with a number uses the ordinary scalar product or quotient; a scalar with a matrix
    // turns a into the matrix result; every other pair is a type error.
    if (a.IsNumber()) {
        if (b.IsNumber()) return mul ? ValueMul(a, b) : ValueDiv(a, b);
        if (b.Type() == VT_MATRIX)
            return ScalarWithMatrix(a, b.Matrix(), mul ? ScalarElemMulMatrix : ScalarElemDivMatrix);
    } else if (a.Type() == VT_MATRIX) {
        if (b.IsNumber()) return mul ? MatrixElemMulScalar(a.Matrix(), b) : MatrixElemDivScalar(a.Matrix(), b);
        if (b.Type() == VT_MATRIX)
            return mul ? MatrixElemMulMatrix(a.Matrix(), b.Matrix()) : MatrixElemDivMatrix(a.Matrix(), b.Matrix());
    }
    return TypeError(word, a, b);
}

}  // namespace

// ---- in place ----------------------------------------------------------------

int ValueAdd(CValue& a, const CValue& b)
{
    // The depth is checked before anything else; when a and b are one object, b is copied so that
    // writing to a cannot change the right operand partway through, as it would for a matrix added
    // to itself.
    if (IntoNestedCells(a, b)) return kReported;
    if (&a == &b) {
        CValue t(b);
        return ValueAdd(a, t);
    }
    switch (a.Type()) {
    case VT_REAL:
        switch (b.Type()) {
        case VT_REAL: a.Real() += b.Real(); return 0;
        // The imaginary part comes from b alone, since a has none.
        case VT_COMPLEX: a.SetComplex(Complex{a.Real() + b.ComplexRef().re, b.ComplexRef().im}); return 0;
        case VT_MATRIX: return ScalarWithMatrix(a, b.Matrix(), ScalarAddMatrix);
        // A Real plus a Char gives a character, the double's code plus the Char's, tagged as a
        // Byte when b is binary: for example, 1.0 plus 'A' gives 'B'.
        case VT_CHAR: SetCode(a, CodeOfDouble(a.Real()) + b.CharCode(), b.IsBinary() ? VT_BYTE : VT_CHAR); return 0;
        }
        break;
    case VT_COMPLEX:
        switch (b.Type()) {
        case VT_REAL: a.ComplexRef().re += b.Real(); return 0;
        case VT_COMPLEX: a.ComplexRef() += b.ComplexRef(); return 0;
        case VT_MATRIX: return ScalarWithMatrix(a, b.Matrix(), ScalarAddMatrix);
        }
        break;
    case VT_MATRIX:
        if (b.IsNumber()) return MatrixAddScalar(a.Matrix(), b);
        if (b.Type() == VT_MATRIX) return MatrixAddMatrix(a.Matrix(), b.Matrix());
        break;
    case VT_STRING0:
        if (b.Type() == VT_STRING0) {
            size_t la = std::strlen(a.String0()), lb = std::strlen(b.String0());
            CValue r;
            char* d = r.AllocString0(la + lb);
            if (!d) return 0;
            std::memcpy(d, a.String0(), la);
            // lb + 1 bytes are copied so that b's terminating NUL ends the joined string.
            std::memcpy(d + la, b.String0(), lb + 1);
            a.Swap(r);
            return 0;
        }
        break;
    case VT_STRING:
        if (IsText(b)) return AddText(a, b);
        break;
    case VT_CHAR:
        // A Char plus a Real stays a Char with its own tag; a Char plus a Complex falls through to
        // the type error.
        if (b.Type() == VT_REAL) {
            SetOwnCode(a, a.CharCode() + CodeOfDouble(b.Real()));
            return 0;
        }
        if (IsText(b)) return AddText(a, b);
        break;
    }
    return TypeError(kAddWord, a, b);
}

int ValueSub(CValue& a, const CValue& b)
{
    if (IntoNestedCells(a, b)) return kReported;
    if (&a == &b) {
        CValue t(b);
        return ValueSub(a, t);
    }
    switch (a.Type()) {
    case VT_REAL:
        switch (b.Type()) {
        case VT_REAL: a.Real() -= b.Real(); return 0;
        // The imaginary part is b's, negated, since a has none.
        case VT_COMPLEX: a.SetComplex(Complex{a.Real() - b.ComplexRef().re, -b.ComplexRef().im}); return 0;
        case VT_MATRIX: return ScalarWithMatrix(a, b.Matrix(), ScalarSubMatrix);
        case VT_CHAR: SetCode(a, CodeOfDouble(a.Real()) - b.CharCode(), b.IsBinary() ? VT_BYTE : VT_CHAR); return 0;
        }
        break;
    case VT_COMPLEX:
        switch (b.Type()) {
        case VT_REAL: a.ComplexRef().re -= b.Real(); return 0;
        case VT_COMPLEX: a.ComplexRef() -= b.ComplexRef(); return 0;
        case VT_MATRIX: return ScalarWithMatrix(a, b.Matrix(), ScalarSubMatrix);
        }
        break;
    case VT_MATRIX:
        if (b.IsNumber()) return MatrixSubScalar(a.Matrix(), b);
        if (b.Type() == VT_MATRIX) return MatrixSubMatrix(a.Matrix(), b.Matrix());
        break;
    // Subtraction never joins text; both string and Char operands are combined by code with sign
    // -1.
    case VT_STRING:
        if (IsText(b)) {
            CombineTextCodes(a, b, -1);
            return 0;
        }
        break;
    case VT_CHAR:
        if (b.Type() == VT_REAL) {
            SetOwnCode(a, a.CharCode() - CodeOfDouble(b.Real()));
            return 0;
        }
        if (IsText(b)) {
            CombineTextCodes(a, b, -1);
            return 0;
        }
        break;
    }
    return TypeError(kSubWord, a, b);
}

int ValueMul(CValue& a, const CValue& b)
{
    if (IntoNestedCells(a, b)) return kReported;
    if (&a == &b) {
        CValue t(b);
        return ValueMul(a, t);
    }
    switch (a.Type()) {
    case VT_REAL:
        switch (b.Type()) {
        case VT_REAL: a.Real() *= b.Real(); return 0;
        case VT_COMPLEX: {
            double x = a.Real();
            a.SetComplex(Complex{x * b.ComplexRef().re, x * b.ComplexRef().im});
            return 0;
        }
        case VT_MATRIX: return ScalarWithMatrix(a, b.Matrix(), ScalarMulMatrix);
        }
        break;
    case VT_COMPLEX:
        switch (b.Type()) {
        // Both parts are scaled by the real factor.
        case VT_REAL: a.ComplexRef().re *= b.Real(); a.ComplexRef().im *= b.Real(); return 0;
        case VT_COMPLEX: a.ComplexRef() *= b.ComplexRef(); return 0;
        case VT_MATRIX: return ScalarWithMatrix(a, b.Matrix(), ScalarMulMatrix);
        }
        break;
    case VT_MATRIX:
        if (b.IsNumber()) return MatrixMulScalar(a.Matrix(), b);
        if (b.Type() == VT_MATRIX) return MatrixTimesMatrix(a, b.Matrix());
        break;
    }
    return TypeError(kMulWord, a, b);
}

int ValueDiv(CValue& a, const CValue& b)
{
    if (IntoNestedCells(a, b)) return kReported;
    if (&a == &b) {
        CValue t(b);
        return ValueDiv(a, t);
    }
    switch (a.Type()) {
    case VT_REAL:
        switch (b.Type()) {
        case VT_REAL: a.Real() /= b.Real(); return 0;
        case VT_COMPLEX: {
            Complex q;
            // ComplexDivide takes the real numerator directly and writes the quotient into q.
            ComplexDivide(q, a.Real(), b.ComplexRef());
            a.SetComplex(q);
            return 0;
        }
        case VT_MATRIX: return ScalarOverMatrix(a, b.Matrix());
        }
        break;
    case VT_COMPLEX:
        switch (b.Type()) {
        case VT_REAL: a.ComplexRef().re /= b.Real(); a.ComplexRef().im /= b.Real(); return 0;
        case VT_COMPLEX: a.ComplexRef() /= b.ComplexRef(); return 0;
        case VT_MATRIX: return ScalarOverMatrix(a, b.Matrix());
        }
        break;
    case VT_MATRIX:
        if (b.IsNumber()) return MatrixDivScalar(a.Matrix(), b);
        if (b.Type() == VT_MATRIX) return MatrixOverMatrix(a, b.Matrix());
        break;
    }
    return TypeError(kDivWord, a, b);
}

int ValueElemMul(CValue& a, const CValue& b)
{
    if (IntoNestedCells(a, b)) return kReported;
    if (&a == &b) {
        CValue t(b);
        return ValueElemMul(a, t);
    }
    return ElemOp(a, b, true);
}

int ValueElemDiv(CValue& a, const CValue& b)
{
    if (IntoNestedCells(a, b)) return kReported;
    if (&a == &b) {
        CValue t(b);
        return ValueElemDiv(a, t);
    }
    return ElemOp(a, b, false);
}

// ---- a double on the right -------------------------------------------------------

CValue& ValueAddReal(CValue& a, double d)
{
    // No status is returned: an unsupported type is reported and a comes back unchanged, and the
    // matrix call's status is dropped.
    switch (a.Type()) {
    case VT_REAL: a.Real() += d; break;
    case VT_COMPLEX: a.ComplexRef().re += d; break;
    case VT_MATRIX: MatrixAddScalar(a.Matrix(), CValue(d)); break;
    default: ReportTypes(kAddWord, a.Type(), VT_REAL); break;
    }
    return a;
}

CValue& ValueMulReal(CValue& a, double d)
{
    switch (a.Type()) {
    case VT_REAL: a.Real() *= d; break;
    case VT_COMPLEX: a.ComplexRef().re *= d; a.ComplexRef().im *= d; break;
    case VT_MATRIX: MatrixMulScalar(a.Matrix(), CValue(d)); break;
    default: ReportTypes(kMulWord, a.Type(), VT_REAL); break;
    }
    return a;
}

CValue& ValueDivReal(CValue& a, double d)
{
    switch (a.Type()) {
    case VT_REAL: a.Real() /= d; break;
    case VT_COMPLEX: a.ComplexRef().re /= d; a.ComplexRef().im /= d; break;
    case VT_MATRIX: MatrixDivScalar(a.Matrix(), CValue(d)); break;
    default: ReportTypes(kDivWord, a.Type(), VT_REAL); break;
    }
    return a;
}

// ---- by value --------------------------------------------------------------------

namespace {

// Moves m's contents into a new matrix value, leaving m empty.
CValue MatrixValue(CValueMatrix&& m)
{
    CValue r;
    r.MakeMatrix(0, 0).Swap(m);
    return r;
}

// The shared matrix forms of the three-operand operators; false when neither
// is a matrix. A failed one leaves out empty, as a failed operator on two
// cells does, so that the walk which asked for it ends there too.
bool ThreeOperandMatrix(const CValue& a, const CValue& b, ArithOp op, CValue& out)
{
    // When the nesting is too deep, a matrix is always involved, so this returns true with an
    // empty out and the caller returns the empty value instead of reporting a type error.
    if (IntoNestedCells(a, b)) {
        out.Clear();
        return a.Type() == VT_MATRIX || b.Type() == VT_MATRIX;
    }
    int st = 0;
    if (a.Type() == VT_MATRIX && b.Type() == VT_MATRIX)
        out = MatrixValue(MatrixArith(a.Matrix(), b.Matrix(), op, &st));
    else if (a.Type() == VT_MATRIX && b.IsNumber())
        out = MatrixValue(MatrixArithScalar(a.Matrix(), b, op, &st));
    else if (a.IsNumber() && b.Type() == VT_MATRIX)
        out = MatrixValue(ScalarArithMatrix(a, b.Matrix(), op, &st));
    else
        return false;
    // Any failure clears the partial matrix, so the caller sees an empty value.
    if (st) out.Clear();
    return true;
}

// Numbers with numbers go through the in-place operator on a copy.
CValue NumberOp(const CValue& a, const CValue& b, int (*op)(CValue&, const CValue&))
{
    // op's status is not looked at; r holds whatever op left in it.
    CValue r(a);
    op(r, b);
    return r;
}

}  // namespace

CValue ValueSum(const CValue& a, const CValue& b)
{
    CValue r;
    // Checked in order: numbers, then the matrix forms, then zero-terminated strings, then other
    // text; anything else is reported and the empty r is returned.
    if (a.IsNumber() && b.IsNumber()) return NumberOp(a, b, ValueAdd);
    if (ThreeOperandMatrix(a, b, ARITH_ADD, r)) return r;
    if (a.Type() == VT_STRING0 && b.Type() == VT_STRING0) return NumberOp(a, b, ValueAdd);
    // The joined text is binary when either side is binary.
    if (IsText(a) && IsText(b)) return JoinText(a, b, a.IsBinary() || b.IsBinary());
    ReportTypes(kAddWord, a.Type(), b.Type());
    return r;
}

CValue ValueDifference(const CValue& a, const CValue& b)
{
    CValue r;
    if (a.IsNumber() && b.IsNumber()) return NumberOp(a, b, ValueSub);
    if (ThreeOperandMatrix(a, b, ARITH_SUB, r)) return r;
    // r starts as a copy of a, so the difference keeps a's tag (Char or Byte) and only the code
    // changes.
    if (a.Type() == VT_CHAR && b.Type() == VT_CHAR) {
        r = a;
        SetOwnCode(r, a.CharCode() - b.CharCode());
        return r;
    }
    ReportTypes(kSubWord, a.Type(), b.Type());
    return r;
}

CValue ValueProduct(const CValue& a, const CValue& b)
{
    CValue r;
    if (a.IsNumber() && b.IsNumber()) return NumberOp(a, b, ValueMul);
    if (ThreeOperandMatrix(a, b, ARITH_MUL, r)) return r;
    ReportTypes(kMulWord, a.Type(), b.Type());
    return r;
}

CValue ValueQuotient(const CValue& a, const CValue& b)
{
    CValue r;
    if (a.IsNumber() && b.IsNumber()) return NumberOp(a, b, ValueDiv);
    if (ThreeOperandMatrix(a, b, ARITH_DIV, r)) return r;
    ReportTypes(kDivWord, a.Type(), b.Type());
    return r;
}

// The double's side is a Real value, so the messages name it "Real".
CValue ValueTimesReal(const CValue& a, double d) { return ValueProduct(a, CValue(d)); }
CValue RealTimesValue(double d, const CValue& b) { return ValueProduct(CValue(d), b); }
CValue ValueOverReal(const CValue& a, double d) { return ValueQuotient(a, CValue(d)); }
CValue RealOverValue(double d, const CValue& b) { return ValueQuotient(CValue(d), b); }

CValue ValueNegated(const CValue& a)
{
    CValue r;
    switch (a.Type()) {
    case VT_REAL: r.SetReal(-a.Real()); break;
    case VT_COMPLEX: r.SetComplex(Complex{-a.ComplexRef().re, -a.ComplexRef().im}); break;
    case VT_MATRIX: {
        // A refused cell has reported: nothing, as for a refused operand.
        const CErrorWatch watch;
        CValueMatrix m = a.Matrix().Negate();
        if (!watch.Reported()) r = MatrixValue(std::move(m));
        break;
    }
    default:
        // Any other operand type is reported by name, and the result stays the empty r.
        ReportError() << "Invalid operand type (" << CValue::TypeNameOf(a.Type()) << ") of an unary minus operator";
        break;
    }
    return r;
}
