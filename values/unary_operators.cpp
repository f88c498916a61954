// Unary operators in place and the truth value of a value.
#include <cmath>

#include "values/output_stream.h"
#include "values/real_cells.h"
#include "values/stack_guard.h"
#include "values/stop_probe.h"
#include "values/unary_operators.h"
#include "values/value.h"
#include "values/value_matrix.h"

namespace {

constexpr int kReported = 10;

int ReportOperand(const char* what, const CValue& v)
{
    ReportError() << "Invalid operand of the " << what << " operator (" << v.TypeName() << ")";
    return kReported;
}

// The types each operator takes as they are; a Matrix when its cells do.
bool TakesNumber(uint32_t t) { return t == VT_REAL || t == VT_COMPLEX; }
bool TakesNot(uint32_t t)
{
    return t == VT_REAL || t == VT_COMPLEX || t == VT_STRING || t == VT_CHAR || t == VT_POINTER ||
           t == VT_IDENTIFIER;
}

// A matrix whose cells the operator refuses somewhere is looked at before the
// walk changes anything: the first refused cell, row by row and into nested
// matrices, is reported as the walk would meet it, and the matrix stays as it
// was. 10 without a report when the nesting runs out of stack.
int CheckCells(const CValueMatrix& m, bool (*takes)(uint32_t), const char* what)
{
    if (m.IsPacked() || m.IsPackedComplex()) return 0;
    if (NestingTooDeep()) return kReported;
    for (int r = 0; r < m.Rows(); ++r) {
        const CValue* row = m.Row(r);
        for (int c = 0; c < m.Cols(); ++c) {
            const CValue& cell = row[c];
            if (cell.Type() == VT_MATRIX) {
                if (int st = CheckCells(cell.Matrix(), takes, what)) return st;
            } else if (!takes(cell.Type())) {
                return ReportOperand(what, cell);
            }
        }
    }
    return 0;
}

int StepCheckedCell(CValue& cell, double d);
int IncrementCheckedCell(CValue& cell) { return StepCheckedCell(cell, 1.0); }
int DecrementCheckedCell(CValue& cell) { return StepCheckedCell(cell, -1.0); }

// checked: the cells were looked at from a matrix above (see NegateMatrix below).
int AddToReal(CValue& v, double d, const char* what, bool checked = false)
{
    switch (v.Type()) {
    case VT_REAL: v.Real() += d; return 0;
    case VT_COMPLEX: v.ComplexRef().re += d; return 0;
    case VT_MATRIX: {
        // A variable steps in place: a long step works on a copy, so that a
        // stop leaves the variable as it was.
        CValueMatrix& m = v.Matrix();
        if (!checked)
            if (int st = CheckCells(m, TakesNumber, what)) return st;
        const CValueMatrix::CellOp step = d > 0 ? IncrementCheckedCell : DecrementCheckedCell;
        if ((uint64_t)m.Rows() * (uint64_t)m.Cols() <= kCellStopBlock) return m.ForEachCell(step);
        const bool noted = TakeOutOfMemory();
        CValueMatrix t(m);
        int st = 0;
        if (t.Rows() == m.Rows() && t.Cols() == m.Cols()) st = t.ForEachCell(step);
        const bool refused = TakeOutOfMemory();  // the copy or the walk: stopped or refused
        if (noted || refused) NoteOutOfMemory();
        if (refused) return kReported;
        if (!st) m.Swap(t);
        return st;
    }
    default: return ReportOperand(what, v);
    }
}

int StepCheckedCell(CValue& cell, double d)
{
    return AddToReal(cell, d, d > 0 ? "increment" : "decrement", true);
}

int ReportBoolean()
{
    ReportError() << "Boolean type conversion";
    return kReported;
}

}  // namespace

int NegateCell(CValue& cell) { return cell.Negate(); }
int NotCell(CValue& cell) { return cell.Not(); }
int IncrementCell(CValue& cell) { return cell.Increment(); }
int DecrementCell(CValue& cell) { return cell.Decrement(); }

namespace {

// The walks below a matrix whose cells CheckCells has passed: the nested
// matrices are not looked at again, as each level looking at all below it
// made a deep value's walk quadratic in its depth.
int NegateCheckedCell(CValue& cell);
int NotCheckedCell(CValue& cell);

int NegateMatrix(CValue& v, bool checked)
{
    CValueMatrix& m = v.Matrix();
    if (double* p = m.PackedData()) {
        // Stopped: the numbers done keep what was made; the callers work
        // on values the statement then drops.
        const uint64_t n = (uint64_t)m.Rows() * (uint64_t)m.Cols();
        if (!WalkStopBlocks(n, [p](uint64_t i0, uint64_t i1) {
                for (uint64_t i = i0; i < i1; ++i) p[i] = -p[i];
            }))
            NoteOutOfMemory();
        return 0;
    }
    if (!checked)
        if (int st = CheckCells(m, TakesNumber, "unary minus")) return st;
    return m.ForEachCell(NegateCheckedCell);  // a stop is noted
}

int NotMatrix(CValue& v, bool checked)
{
    CValueMatrix& m = v.Matrix();
    if (double* p = m.PackedData()) {
        // Stopped: the numbers done keep what was made; the callers work
        // on values the statement then drops.
        const uint64_t n = (uint64_t)m.Rows() * (uint64_t)m.Cols();
        if (!WalkStopBlocks(n, [p](uint64_t i0, uint64_t i1) {
                for (uint64_t i = i0; i < i1; ++i) p[i] = TruthValue(p[i] == 0.0);
            }))
            NoteOutOfMemory();
        return 0;
    }
    if (!checked)
        if (int st = CheckCells(m, TakesNot, "unary NOT")) return st;
    return m.ForEachCell(NotCheckedCell);  // a stop is noted
}

int NegateCheckedCell(CValue& cell) { return cell.Type() == VT_MATRIX ? NegateMatrix(cell, true) : cell.Negate(); }
int NotCheckedCell(CValue& cell) { return cell.Type() == VT_MATRIX ? NotMatrix(cell, true) : cell.Not(); }

}  // namespace

int CValue::Negate()
{
    switch (Type()) {
    case VT_REAL: Real() = -Real(); return 0;
    case VT_COMPLEX: ComplexRef().re = -ComplexRef().re; ComplexRef().im = -ComplexRef().im; return 0;
    case VT_MATRIX: return NegateMatrix(*this, false);
    default: return ReportOperand("unary minus", *this);
    }
}

int CValue::Not()
{
    switch (Type()) {
    case VT_REAL: Real() = Real() == 0.0 ? 1.0 : 0.0; return 0;
    case VT_COMPLEX: {
        // True exactly when the number is non-zero, as for the truth value.
        const Complex z = ComplexRef();
        SetReal(z.re == 0.0 && z.im == 0.0 ? 1.0 : 0.0);
        return 0;
    }
    case VT_MATRIX: return NotMatrix(*this, false);
    case VT_STRING:
        // Cells keep to their character byte so that they compare with other chars.
        if (CValue* c = Cells())
            for (; c->Type() == VT_CHAR; ++c) c->SetWord(~c->Word() & 0xFF);
        return 0;
    case VT_CHAR: SetWord(~Word() & 0xFF); return 0;
    case VT_POINTER:
    case VT_IDENTIFIER: {
        const bool zero = m_payload == 0;
        m_tag = 0;  // the payload is not owned
        m_payload = 0;
        SetReal(zero ? 1.0 : 0.0);
        return 0;
    }
    default: return ReportOperand("unary NOT", *this);
    }
}

int CValue::Increment() { return AddToReal(*this, 1.0, "increment"); }
int CValue::Decrement() { return AddToReal(*this, -1.0, "decrement"); }

int CValue::ToBoolean(double& out) const
{
    switch (Type()) {
    case VT_REAL: out = Real(); return 0;
    case VT_COMPLEX: out = ComplexAbsOf(ComplexRef()); return 0;
    case VT_MATRIX: {
        const CValueMatrix& m = Matrix();
        out = 0.0;
        if (NestingTooDeep()) return kReported;
        if (m.Rows() == 0 || m.Cols() == 0) return 0;
        if (const double* p = m.PackedData()) {
            const size_t n = (size_t)m.Rows() * (size_t)m.Cols();
            for (size_t i = 0; i < n; ++i)
                if (p[i] == 0.0) return 0;
            out = 1.0;
            return 0;
        }
        for (int r = 0; r < m.Rows(); ++r)
            for (int c = 0; c < m.Cols(); ++c) {
                double cell = 0.0;
                int st = m.Cell(r, c).ToBoolean(cell);
                if (st) return st;
                if (cell == 0.0) return 0;
            }
        out = 1.0;
        return 0;
    }
    case VT_STRING0: out = (String0() && String0()[0]) ? 1.0 : 0.0; return 0;
    case VT_STRING: {
        const CValue* c = Cells();
        out = 0.0;
        if (!c) return 0;
        if (!IsBinary()) {
            out = c->Type() != VT_EMPTY ? 1.0 : 0.0;
            return 0;
        }
        for (; c->Type() == VT_CHAR; ++c)
            if (c->CharCode() != 0) {
                out = 1.0;
                break;
            }
        return 0;
    }
    case VT_CHAR: out = CharCode() != 0 ? 1.0 : 0.0; return 0;
    case VT_POINTER:
    case VT_IDENTIFIER:
    case VT_HANDLE:
    case VT_CONST_HANDLE: out = m_payload != 0 ? 1.0 : 0.0; return 0;
    default: return ReportBoolean();
    }
}

double CValue::ToBoolean() const
{
    double out = 0.0;
    if (ToBoolean(out) != 0) return 0.0;
    return out;
}
