// Relational and logical operators, truth values, string and structure equality.
#include <cmath>
#include <cstring>

#include "values/char_cells.h"
#include "values/matrix_families.h"
#include "values/operators.h"
#include "values/output_stream.h"
#include "values/stack_guard.h"
#include "values/struct_value.h"
#include "values/value_matrix.h"

namespace {

// Works out comparison and logical operators on CValue operands, either in place (the result
// replaces the left operand and the call returns 0, or kReported after the nesting check trips or
// a type error is reported) or as a plain truth value. Each entry point first checks nesting
// depth, copies a right operand that aliases the left, and hands matrix operands to the matrix
// family, moving a scalar left operand aside so the scalar always sits on the right. Pairs without
// a matrix fall to PlainEquals or PlainOrder. String and structure equality go back through
// ValueEquals for every cell or field, so each level of nesting takes the depth check again.
constexpr int kReported = 10;

// Comparison words end in ", " and logical ones in " ", so a message differs between the two kinds
// only in that separator.
const char* OperatorWord(RelationalOp op)
{
    switch (op) {
    case REL_GT: return "Calculating an operator >, ";
    case REL_LT: return "Calculating an operator <, ";
    case REL_GE: return "Calculating an operator >=, ";
    case REL_LE: return "Calculating an operator <=, ";
    case LOGIC_AND: return "Calculating an operator AND ";
    case LOGIC_OR: return "Calculating an operator OR ";
    case LOGIC_XOR: return "Calculating an operator XOR ";
    default: return "";  // equality never reports
    }
}

// Only the low eight bits of each type code choose the name that is printed.
void ReportTypes(RelationalOp op, uint32_t ta, uint32_t tb)
{
    ReportError() << OperatorWord(op) << CValue::TypeNameOf(ta & 0xFF) << " and " << CValue::TypeNameOf(tb & 0xFF)
                  << " type";
}

// An unordered pair (a NaN on either side) counts as both less and equal.
bool CompareDoubles(double x, double y, RelationalOp op)
{
    // With a NaN on either side, EQ, LT and LE give true while NE, GT and GE give false; for
    // example (NaN, 1) gives LE true and GE false. NE is the exact negation of EQ. The logical
    // operators give false.
    bool unordered = std::isnan(x) || std::isnan(y);
    switch (op) {
    case REL_EQ: return unordered || x == y;
    case REL_NE: return !(unordered || x == y);
    case REL_GT: return x > y;
    case REL_LT: return unordered || x < y;
    case REL_GE: return x >= y;
    case REL_LE: return unordered || x <= y;
    default: return false;
    }
}

// Reads a strcmp-style sign: only its sign matters, and the logical operators give false.
bool FromOrder(int cmp, RelationalOp op)
{
    switch (op) {
    case REL_GT: return cmp > 0;
    case REL_LT: return cmp < 0;
    case REL_GE: return cmp >= 0;
    case REL_LE: return cmp <= 0;
    case REL_EQ: return cmp == 0;
    case REL_NE: return cmp != 0;
    default: return false;
    }
}

// Any number that is not VT_REAL is read through ComplexRef, so callers pass only values for which
// IsNumber holds; a real's imaginary part reads as 0.
double RealPart(const CValue& v) { return v.Type() == VT_REAL ? v.Real() : v.ComplexRef().re; }
double ImagPart(const CValue& v) { return v.Type() == VT_REAL ? 0.0 : v.ComplexRef().im; }

// The cast through signed char puts codes 128 to 255 below 0 to 127: 200 becomes -56 and orders
// before 'A'. The difference of two such codes stays within -255 to 255.
int SignedCode(const CValue& v) { return (int)(signed char)v.CharCode(); }

// A String equals a Char only as a one-cell string holding that character.
bool StringEqualsChar(const CValue& s, const CValue& ch)
{
    // The && order reads c[1] only when c[0] is a char, so an empty string stops at its terminator
    // and is never read past it.
    const CValue* c = s.Cells();
    return c[0].Type() == VT_CHAR && c[1].Type() == VT_EMPTY && c[0].CharCode() == ch.CharCode();
}

// Equality of two values neither of which is compared as a matrix.
bool PlainEquals(const CValue& a, const CValue& b)
{
    // Numbers are equal only when both the real and the imaginary parts match, with NaN counting
    // as equal. A real 1 equals a complex (1, 0).
    uint32_t ta = a.Type(), tb = b.Type();
    if (a.IsNumber() && b.IsNumber())
        return CompareDoubles(RealPart(a), RealPart(b), REL_EQ) && CompareDoubles(ImagPart(a), ImagPart(b), REL_EQ);
    if (ta == VT_STRING0 && tb == VT_STRING0) return std::strcmp(a.String0(), b.String0()) == 0;
    if (ta == VT_STRING && tb == VT_STRING) return ValueArraysEqual(a.Cells(), b.Cells());
    if (ta == VT_STRING && tb == VT_CHAR) return StringEqualsChar(a, b);
    if (ta == VT_CHAR && tb == VT_STRING) return StringEqualsChar(b, a);
    if (ta == VT_CHAR && tb == VT_CHAR) return a.CharCode() == b.CharCode();
    if (ta == VT_STRUCT && tb == VT_STRUCT) return StructEqual(a.Struct(), b.Struct());
    // Any other pair, including a matrix against a string: equal only with the same tag and the
    // same raw payload, so differing tags are always unequal.
    return ta == tb && a.m_payload == b.m_payload;
}

// Orderings of two non-matrix values; false when the pair has no order.
bool PlainOrder(const CValue& a, const CValue& b, RelationalOp op, bool& result)
{
    // Numbers are ordered on their real parts alone: (1, 5) < (2, 0) is true. Structures and mixed
    // String and Char pairs have no order.
    uint32_t ta = a.Type(), tb = b.Type();
    if (a.IsNumber() && b.IsNumber()) {
        result = CompareDoubles(RealPart(a), RealPart(b), op);
        return true;
    }
    if (ta == VT_STRING0 && tb == VT_STRING0) {
        result = FromOrder(std::strcmp(a.String0(), b.String0()), op);
        return true;
    }
    if (ta == VT_STRING && tb == VT_STRING) {
        result = FromOrder(CompareValueArrays(a.Cells(), b.Cells()), op);
        return true;
    }
    if (ta == VT_CHAR && tb == VT_CHAR) {
        result = FromOrder(SignedCode(a) - SignedCode(b), op);
        return true;
    }
    return false;
}

// Both zeros and NaN are false.
bool Truth(double x) { return x != 0 && !std::isnan(x); }

// Any operator other than AND and OR combines as XOR.
uint32_t CombineBits(uint32_t x, uint32_t y, RelationalOp op)
{
    switch (op) {
    case LOGIC_AND: return x & y;
    case LOGIC_OR: return x | y;
    default: return x ^ y;
    }
}

// An operation on a matrix or a structure goes on into its cells or fields:
// each level of nesting looks at the stack first.
bool IntoNestedCells(const CValue& a, const CValue& b)
{
    // Scalars and strings skip the depth check; it is made only when one side is a matrix or a
    // structure.
    const auto nests = [](const CValue& v) { return v.Type() == VT_MATRIX || v.Type() == VT_STRUCT; };
    return (nests(a) || nests(b)) && NestingTooDeep();
}

// Moves the scalar a aside and makes a a copy of the matrix b, so that the
// matrix family can run with the scalar on the right.
void ExchangeScalarAndMatrix(CValue& a, const CValue& b, CValue& scalar)
{
    // The holder is cleared before the swap, so none of its old content lands in a before a takes
    // the copy of b.
    scalar.Clear();
    scalar.Swap(a);
    a = b;
}

int InPlaceEquality(CValue& a, const CValue& b, RelationalOp op)
{
    if (IntoNestedCells(a, b)) return kReported;
    // When a and b are one object, a would be overwritten while b is still read: the comparison
    // runs again against a copy.
    if (&a == &b) {
        CValue t(b);
        return InPlaceEquality(a, t, op);
    }
    // Equality is symmetric, so the operator stays as it is once the scalar moves to the right.
    if (a.IsNumber() && b.Type() == VT_MATRIX) {
        CValue s;
        ExchangeScalarAndMatrix(a, b, s);
        return MatrixRelationalScalar(a.Matrix(), s, op);
    }
    if (a.Type() == VT_MATRIX) {
        if (b.Type() == VT_MATRIX) return MatrixRelational(a.Matrix(), b.Matrix(), op);
        if (b.IsNumber()) return MatrixRelationalScalar(a.Matrix(), b, op);
    }
    // No type pair is an error here: every pair that gets this far gives 1 when the equality
    // outcome matches the operator (equal for EQ, unequal for NE) and 0 otherwise.
    bool eq = PlainEquals(a, b);
    a.SetReal((op == REL_EQ) == eq ? 1.0 : 0.0);
    return 0;
}

int InPlaceOrder(CValue& a, const CValue& b, RelationalOp op)
{
    if (IntoNestedCells(a, b)) return kReported;
    if (&a == &b) {
        CValue t(b);
        return InPlaceOrder(a, t, op);
    }
    if (a.IsNumber() && b.Type() == VT_MATRIX) {
        CValue s;
        ExchangeScalarAndMatrix(a, b, s);
        // The operands change sides, so the operator is mirrored: 3 < M is run as M > 3.
        return MatrixRelationalScalar(a.Matrix(), s, MirrorRelational(op));
    }
    if (a.Type() == VT_MATRIX) {
        if (b.Type() == VT_MATRIX) return MatrixRelational(a.Matrix(), b.Matrix(), op);
        if (b.IsNumber()) return MatrixRelationalScalar(a.Matrix(), b, op);
    }
    bool r;
    if (PlainOrder(a, b, op, r)) {
        a.SetReal(r ? 1.0 : 0.0);
        return 0;
    }
    // A pair with no order is reported and a keeps its old value.
    ReportTypes(op, a.Type(), b.Type());
    return kReported;
}

int InPlaceLogic(CValue& a, const CValue& b, RelationalOp op)
{
    if (IntoNestedCells(a, b)) return kReported;
    if (&a == &b) {
        CValue t(b);
        return InPlaceLogic(a, t, op);
    }
    if (a.IsNumber()) {
        if (b.IsNumber()) {
            // Only real parts count: (0, 1) is false. XOR is the inequality of the two truths.
            bool x = Truth(RealPart(a)), r;
            if (op == LOGIC_AND)
                r = x && Truth(RealPart(b));
            else if (op == LOGIC_OR)
                r = x || Truth(RealPart(b));
            else
                r = x != Truth(RealPart(b));
            a.SetReal(r ? 1.0 : 0.0);
            return 0;
        }
        if (b.Type() == VT_MATRIX) {
            CValue s;
            ExchangeScalarAndMatrix(a, b, s);
            // AND, OR and XOR are symmetric, so no mirroring is needed.
            return MatrixRelationalScalar(a.Matrix(), s, op);
        }
    } else if (a.Type() == VT_MATRIX) {
        if (b.Type() == VT_MATRIX) return MatrixRelational(a.Matrix(), b.Matrix(), op);
        if (b.IsNumber()) return MatrixRelationalScalar(a.Matrix(), b, op);
    } else if (a.Type() == VT_STRING && b.Type() == VT_STRING) {
        if (op == LOGIC_AND)
            AndCharCells(a.Cells(), b.Cells());
        else if (op == LOGIC_OR)
            OrCharCells(a.Cells(), b.Cells());
        else
            XorCharCells(a.Cells(), b.Cells());
        return 0;
    } else if (a.Type() == VT_STRING && b.Type() == VT_CHAR) {
        CValue* c = a.Cells();
        // Only the first cell of the string is combined, and only when it is a char; an empty
        // string stays as it is.
        if (c->Type() == VT_CHAR) c->SetWord(CombineBits(c->Word(), b.CharCode(), op));
        return 0;
    } else if (a.Type() == VT_CHAR && b.Type() == VT_STRING) {
        const CValue* c = b.Cells();
        // Only b's first cell is used; an empty b leaves a as it is.
        if (c->Type() == VT_CHAR) a.SetWord(CombineBits(a.Word(), c->CharCode(), op));
        return 0;
    } else if (a.Type() == VT_CHAR && b.Type() == VT_CHAR) {
        a.SetWord(CombineBits(a.Word(), b.CharCode(), op));
        return 0;
    }
    ReportTypes(op, a.Type(), b.Type());
    return kReported;
}

bool TruthOrder(const CValue& a, const CValue& b, RelationalOp op)
{
    // The nesting check, or an unordered type pair after its report, gives false, the same result
    // as a false comparison.
    if (IntoNestedCells(a, b)) return false;
    if (a.Type() == VT_MATRIX) {
        if (b.Type() == VT_MATRIX) return MatrixTruth(a.Matrix(), b.Matrix(), op);
        if (b.IsNumber()) return MatrixTruthScalar(a.Matrix(), b, op);
    } else if (a.IsNumber() && b.Type() == VT_MATRIX) {
        return ScalarTruthMatrix(a, b.Matrix(), op);
    }
    bool r;
    if (PlainOrder(a, b, op, r)) return r;
    ReportTypes(op, a.Type(), b.Type());
    return false;
}

bool TruthOrderReal(const CValue& a, double d, RelationalOp op)
{
    // The other side is a plain double, so only a can nest.
    if (IntoNestedCells(a, a)) return false;
    switch (a.Type()) {
    case VT_REAL:
    // A complex value is compared on its real part alone.
    case VT_COMPLEX: return CompareDoubles(RealPart(a), d, op);
    case VT_MATRIX: return MatrixTruthScalar(a.Matrix(), CValue(d), op);
    default:
        ReportTypes(op, a.Type(), VT_REAL);
        return false;
    }
}

}  // namespace

// ---- in place ----------------------------------------------------------------

int ValueCompareEqual(CValue& a, const CValue& b) { return InPlaceEquality(a, b, REL_EQ); }
int ValueCompareNotEqual(CValue& a, const CValue& b) { return InPlaceEquality(a, b, REL_NE); }
int ValueCompareGreater(CValue& a, const CValue& b) { return InPlaceOrder(a, b, REL_GT); }
int ValueCompareLess(CValue& a, const CValue& b) { return InPlaceOrder(a, b, REL_LT); }
int ValueCompareGreaterEqual(CValue& a, const CValue& b) { return InPlaceOrder(a, b, REL_GE); }
int ValueCompareLessEqual(CValue& a, const CValue& b) { return InPlaceOrder(a, b, REL_LE); }
int ValueAnd(CValue& a, const CValue& b) { return InPlaceLogic(a, b, LOGIC_AND); }
int ValueOr(CValue& a, const CValue& b) { return InPlaceLogic(a, b, LOGIC_OR); }
int ValueXor(CValue& a, const CValue& b) { return InPlaceLogic(a, b, LOGIC_XOR); }

// ---- truth values ------------------------------------------------------------

bool ValueEquals(const CValue& a, const CValue& b)
{
    if (IntoNestedCells(a, b)) return false;
    // Two empty values are equal before their types are looked at.
    if (a.IsEmpty() && b.IsEmpty()) return true;
    if (a.Type() == VT_MATRIX) {
        if (b.Type() == VT_MATRIX) return MatrixTruth(a.Matrix(), b.Matrix(), REL_EQ);
        if (b.IsNumber()) return MatrixTruthScalar(a.Matrix(), b, REL_EQ);
    } else if (a.IsNumber() && b.Type() == VT_MATRIX) {
        return ScalarTruthMatrix(a, b.Matrix(), REL_EQ);
    }
    return PlainEquals(a, b);
}

// A plain negation: a NaN pair is equal, so it is never not-equal, and a tripped nesting check
// makes ValueEquals false and this true.
bool ValueNotEquals(const CValue& a, const CValue& b) { return !ValueEquals(a, b); }
bool ValueGreater(const CValue& a, const CValue& b) { return TruthOrder(a, b, REL_GT); }
bool ValueLess(const CValue& a, const CValue& b) { return TruthOrder(a, b, REL_LT); }
bool ValueGreaterEqual(const CValue& a, const CValue& b) { return TruthOrder(a, b, REL_GE); }
bool ValueLessEqual(const CValue& a, const CValue& b) { return TruthOrder(a, b, REL_LE); }

bool ValueEqualsReal(const CValue& a, double d)
{
    if (IntoNestedCells(a, a)) return false;
    switch (a.Type()) {
    case VT_REAL:
    // A complex value equals d only when its imaginary part is zero (or NaN, which counts as
    // equal).
    case VT_COMPLEX: return CompareDoubles(RealPart(a), d, REL_EQ) && CompareDoubles(ImagPart(a), 0.0, REL_EQ);
    case VT_MATRIX: return MatrixTruthScalar(a.Matrix(), CValue(d), REL_EQ);
    default: return false;
    }
}

bool ValueNotEqualsReal(const CValue& a, double d) { return !ValueEqualsReal(a, d); }
bool ValueGreaterReal(const CValue& a, double d) { return TruthOrderReal(a, d, REL_GT); }
bool ValueLessReal(const CValue& a, double d) { return TruthOrderReal(a, d, REL_LT); }
bool ValueGreaterEqualReal(const CValue& a, double d) { return TruthOrderReal(a, d, REL_GE); }
bool ValueLessEqualReal(const CValue& a, double d) { return TruthOrderReal(a, d, REL_LE); }

// ---- strings of cells ----------------------------------------------------------

bool ValueArraysEqual(const CValue* a, const CValue* b)
{
    // Lengths are checked first, so b ends where a does and the loop stops at a's terminator
    // alone.
    if (StringLength(a) != StringLength(b)) return false;
    for (; a->Type() != VT_EMPTY; ++a, ++b)
        if (!ValueEquals(*a, *b)) return false;
    return true;
}

int CompareValueArrays(const CValue* a, const CValue* b)
{
    // Cells are ordered by their difference against a char zero. A difference that is neither
    // equal to it, below it nor above it (such as a type pair with no order, which TruthOrder
    // reports) ends the comparison as equal.
    static const CValue zero('\0');
    for (; a->Type() != VT_EMPTY && b->Type() != VT_EMPTY; ++a, ++b) {
        CValue d = ValueDifference(*a, *b);
        if (!ValueNotEquals(d, zero)) continue;
        if (ValueLess(d, zero)) return -1;
        if (ValueGreater(d, zero)) return 1;
        return 0;
    }
    // After an equal common prefix the longer string is the greater: "ab" against "abc" gives -1.
    if (a->Type() != VT_EMPTY) return 1;
    if (b->Type() != VT_EMPTY) return -1;
    return 0;
}

// ---- structures ------------------------------------------------------------------

static const std::string& NameText(const std::string* name)
{
    // A field with no name reads as an empty name, so it matches a field whose name is empty.
    static const std::string none;
    return name ? *name : none;
}

bool StructFieldsDiffer(const CStructField& a, const CStructField& b)
{
    return NameText(a.m_name) != NameText(b.m_name) || ValueNotEquals(a.m_value, b.m_value);
}

bool StructEqual(const CStructValue& a, const CStructValue& b)
{
    // Fields are paired by position, so the same fields in a different order compare unequal.
    if (a.Count() != b.Count()) return false;
    for (size_t i = 0; i < a.Count(); ++i)
        if (StructFieldsDiffer(*a.FieldAt(i), *b.FieldAt(i))) return false;
    return true;
}

bool StructNotEqual(const CStructValue& a, const CStructValue& b) { return !StructEqual(a, b); }
