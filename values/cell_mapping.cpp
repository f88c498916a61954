// Per-cell functions applied over value matrices, and block copies.
#include "values/value_matrix.h"

#include "values/stack_guard.h"
#include "values/stop_probe.h"

namespace {

// Returned when the operands differ in shape. Both callers compare shapes before Resize, so a
// mismatch leaves this matrix's shape and cells as they were.
constexpr int kShapeMismatch = 73;
constexpr int kNoRoom = 10;  // the heap refused the shape

bool SameShape(const CValueMatrix& a, const CValueMatrix& b)
{
    return a.Rows() == b.Rows() && a.Cols() == b.Cols();
}

}  // namespace

// Each walk below may go on into nested cells (the functions call back into
// the operators): each level looks at the stack first.

int CValueMatrix::ApplyElementwise(CellFn1 fn, const CValueMatrix& src)
{
    // A failed depth check and a failed Resize both give kNoRoom, so the caller cannot tell them
    // apart by the status alone.
    if (NestingTooDeep()) return kNoRoom;
    if (!Resize(src.Rows(), src.Cols())) return kNoRoom;
    // The first nonzero status from fn ends the walk at once and is passed back as is. Cells
    // already visited hold their results, and later cells are not visited.
    for (int i = 0; i < m_nRows; ++i)
        for (int j = 0; j < m_nCols; ++j)
            if (int st = fn(src.Cell(i, j), Cell(i, j))) return st;
    return 0;
}

int CValueMatrix::ApplyMatrixMatrix(CellFn2 fn, const CValueMatrix& a, const CValueMatrix& b)
{
    if (NestingTooDeep()) return kNoRoom;
    if (!SameShape(a, b)) return kShapeMismatch;
    if (!Resize(a.Rows(), a.Cols())) return kNoRoom;
    for (int i = 0; i < m_nRows; ++i)
        for (int j = 0; j < m_nCols; ++j)
            if (int st = fn(a.Cell(i, j), b.Cell(i, j), Cell(i, j))) return st;
    return 0;
}

int CValueMatrix::ApplyElementwise3(CellFn3 fn, const CValueMatrix& a, const CValueMatrix& b,
                                    const CValueMatrix& c)
{
    if (NestingTooDeep()) return kNoRoom;
    // Both b and c are compared with a, so all three must agree. For example, a at 2x3, b at 2x3
    // and c at 3x2 gives kShapeMismatch.
    if (!SameShape(a, b) || !SameShape(a, c)) return kShapeMismatch;
    if (!Resize(a.Rows(), a.Cols())) return kNoRoom;
    for (int i = 0; i < m_nRows; ++i)
        for (int j = 0; j < m_nCols; ++j)
            if (int st = fn(a.Cell(i, j), b.Cell(i, j), c.Cell(i, j), Cell(i, j))) return st;
    return 0;
}

int CValueMatrix::ApplyMatrixScalar(CellFn2 fn, const CValueMatrix& m, const CValue& s)
{
    if (NestingTooDeep()) return kNoRoom;
    // Only m sets the shape, so no shape check is needed. The same s goes to every call of fn.
    if (!Resize(m.Rows(), m.Cols())) return kNoRoom;
    for (int i = 0; i < m_nRows; ++i)
        for (int j = 0; j < m_nCols; ++j)
            if (int st = fn(m.Cell(i, j), s, Cell(i, j))) return st;
    return 0;
}

int CValueMatrix::ApplyScalarMatrix(CellFn2 fn, const CValue& s, const CValueMatrix& m)
{
    if (NestingTooDeep()) return kNoRoom;
    if (!Resize(m.Rows(), m.Cols())) return kNoRoom;
    for (int i = 0; i < m_nRows; ++i)
        for (int j = 0; j < m_nCols; ++j)
            if (int st = fn(s, m.Cell(i, j), Cell(i, j))) return st;
    return 0;
}

int CValueMatrix::MapByValue(CellMap fn, const CValueMatrix& src)
{
    if (NestingTooDeep()) return kNoRoom;
    if (!Resize(src.Rows(), src.Cols())) return kNoRoom;
    // fn returns no status here, so once Resize succeeds every cell is visited and the result is
    // 0.
    for (int i = 0; i < m_nRows; ++i)
        for (int j = 0; j < m_nCols; ++j) Cell(i, j) = fn(src.Cell(i, j));
    return 0;
}

int CValueMatrix::ForEachCell(CellOp op)
{
    if (NestingTooDeep()) return kNoRoom;
    // The probe is asked before each cell, counting one unit per cell. When it says stop, the
    // out-of-memory note is made and the remaining cells are left untouched.
    CCellStop stop;
    for (int i = 0; i < m_nRows; ++i)
        for (int j = 0; j < m_nCols; ++j) {
            // Stopped: the cells done keep what op made; the callers work
            // on values the statement then drops.
            if (stop.After(1)) {
                NoteOutOfMemory();
                return kNoRoom;
            }
            if (int st = op(Cell(i, j))) return st;
        }
    return 0;
}

int CValueMatrix::ApplyInPlace(CellFn1 fn)
{
    if (NestingTooDeep()) return kNoRoom;
    // No Resize is done here. Each cell is both source and destination, so fn is called with its
    // input and output aliased.
    for (int i = 0; i < m_nRows; ++i)
        for (int j = 0; j < m_nCols; ++j)
            if (int st = fn(Cell(i, j), Cell(i, j))) return st;
    return 0;
}

int CValueMatrix::CopyBlock(const CValueMatrix& src, int row0, int col0, int rows, int cols)
{
    // Built aside so that src may be this matrix itself.
    CValueMatrix t;
    // The block must lie inside src. For example, row0 = 1 with rows = 2 reads src rows 1 and 2.
    if (!t.Resize(rows, cols)) return kNoRoom;
    for (int i = 0; i < t.Rows(); ++i)
        for (int j = 0; j < t.Cols(); ++j) t.Cell(i, j) = src.Cell(row0 + i, col0 + j);
    // This matrix changes only here, after every cell is copied. A failed Resize above therefore
    // leaves it as it was.
    Swap(t);
    return 0;
}
