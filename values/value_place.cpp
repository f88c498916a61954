// Places inside values: found once from what element access selected, looked
// up again at every use.
#include "values/value_place.h"

#include <cmath>

#include "values/struct_value.h"
#include "values/value_matrix.h"

namespace {

// A scalar index as element access reads it (truncated, made 0-based); -1
// for anything that is not one number inside an int.
int64_t PlaceIndexOf(const CValue& v, bool complexOk)
{
    // Only a Real, or a Complex with imaginary part exactly 0 when complexOk, counts as one
    // number; any other type gives -1.
    double x;
    if (v.Type() == VT_REAL)
        x = v.Real();
    else if (complexOk && v.Type() == VT_COMPLEX && v.ComplexRef().im == 0.0)
        x = v.ComplexRef().re;
    else
        return -1;
    int64_t k = 0;
    // The value is truncated, then kept only if it lies in 1..INT32_MAX and turned 0-based: 3.7
    // gives 2, while 0.5 truncates to 0 and gives -1.
    if (!DoubleToInt64(std::trunc(x), k) || k < 1 || k > INT32_MAX) return -1;
    return k - 1;
}

bool PlaceCellIs(const CValueMatrix& m, int64_t r, int64_t c, const CValue* cell)
{
    // A packed matrix is refused before Cell is reached, because Cell would turn it into cells.
    return r >= 0 && c >= 0 && r < m.Rows() && c < m.Cols() && !m.IsPacked() && &m.Cell((int)r, (int)c) == cell;
}

}  // namespace

namespace {

// Steps are taken in order, and v moves one level down at each step. On PLACE_FOUND it is the
// value at the place, so a caller can run the next place's steps from there.
PlaceLookup FollowSteps(CValue*& v, const std::vector<PlaceStep>& steps)
{
    for (const PlaceStep& s : steps) {
        switch (s.kind) {
        case PlaceStep::CELL: {
            if (v->Type() != VT_MATRIX) return PLACE_GONE;
            CValueMatrix& m = v->Matrix();
            if (s.row >= m.Rows() || s.col >= m.Cols()) return PLACE_GONE;
            // Unpack turns a packed matrix into cells for good, so the address taken next is a
            // real cell. When the heap refuses, the lookup ends as PLACE_NO_MEMORY.
            if (!m.Unpack()) return PLACE_NO_MEMORY;
            v = &m.Cell(s.row, s.col);
            break;
        }
        case PlaceStep::CHAR: {
            CValue* cells = v->Type() == VT_STRING ? v->Cells() : nullptr;
            // The cast keeps row + 1 from overflowing. The array's last cell is never a place:
            // with ValueArrayCount 4, only characters 0 to 2 pass.
            if (!cells || (uint64_t)s.row + 1 >= ValueArrayCount(cells)) return PLACE_GONE;
            // A writable reference may empty a cell: the block is no longer known to be filled.
            ValueArrayHead(cells)->room = 0;
            v = &cells[s.row];
            break;
        }
        case PlaceStep::FIELD: {
            CStructField* f = v->Type() == VT_STRUCT ? v->Struct().Find(s.field) : nullptr;
            if (!f) return PLACE_GONE;
            v = &f->m_value;
            break;
        }
        }
    }
    return PLACE_FOUND;
}

// The places from the outermost down to place.
void PlaceChain(const CValuePlace& place, std::vector<const CValuePlace*>& chain)
{
    chain.clear();
    // The chain starts at place and ends at the outermost place, so back() holds the root the
    // steps start from.
    for (const CValuePlace* p = &place; p; p = p->parent) chain.push_back(p);
}

// The start and every step of a place in one list.
CValue* FlatPlace(const CValuePlace& place, std::vector<PlaceStep>& steps)
{
    std::vector<const CValuePlace*> chain;
    PlaceChain(place, chain);
    steps.clear();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        steps.insert(steps.end(), (*it)->steps.begin(), (*it)->steps.end());
    return chain.back()->root;
}

}  // namespace

PlaceLookup ResolvePlace(const CValuePlace& place, CValue*& at)
{
    at = nullptr;
    // A place without a parent is resolved straight from its own root, without building a chain.
    if (!place.parent) {
        CValue* v = place.root;
        if (!v) return PLACE_GONE;
        const PlaceLookup found = FollowSteps(v, place.steps);
        if (found == PLACE_FOUND) at = v;
        return found;
    }
    std::vector<const CValuePlace*> chain;
    PlaceChain(place, chain);
    CValue* v = chain.back()->root;
    if (!v) return PLACE_GONE;
    // Each place's steps run from where the outer place's steps stopped, outermost first.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (PlaceLookup found = FollowSteps(v, (*it)->steps); found != PLACE_FOUND) return found;
    at = v;
    return PLACE_FOUND;
}

bool PlacesNest(const CValuePlace& a, const CValuePlace& b)
{
    std::vector<PlaceStep> as, bs;
    // Equal lengths mean either the same place or two places apart, so neither nests. Otherwise
    // the shorter list must be a prefix: [CELL(0,1)] nests with [CELL(0,1), FIELD].
    if (FlatPlace(a, as) != FlatPlace(b, bs) || as.size() == bs.size()) return false;
    const size_t n = as.size() < bs.size() ? as.size() : bs.size();
    for (size_t i = 0; i < n; ++i)
        if (!(as[i] == bs[i])) return false;
    return true;
}

bool LocateElement(const CValue& v, const CValue* ix, int n, const CValue* cell, std::vector<PlaceStep>& steps)
{
    if (n < 1 || !cell) return false;
    if (v.Type() == VT_STRING) {
        const CValue* cells = v.Cells();
        const int64_t k = PlaceIndexOf(ix[0], false);
        if (!cells || k < 0 || (uint64_t)k + 1 >= ValueArrayCount(cells) || &cells[k] != cell) return false;
        PlaceStep s;
        s.kind = PlaceStep::CHAR;
        s.row = (int32_t)k;
        steps.push_back(s);
        return true;
    }
    if (v.Type() != VT_MATRIX) return false;
    const CValueMatrix& m = v.Matrix();
    PlaceStep s;
    // The first row is tried first, so for a 1 x 1 matrix and index 1 the step is column 0.
    if (n == 1) {
        // Down the first column, or along the first row: whichever holds it.
        const int64_t k = PlaceIndexOf(ix[0], true);
        if (PlaceCellIs(m, 0, k, cell))
            s.col = (int32_t)k;
        else if (PlaceCellIs(m, k, 0, cell))
            s.row = (int32_t)k;
        else
            return false;
        steps.push_back(s);
        return true;
    }
    const int64_t r = PlaceIndexOf(ix[0], true), c = PlaceIndexOf(ix[1], true);
    // Entries pushed at outer levels stay in steps even when a deeper level returns false.
    if (r < 0 || c < 0 || r >= m.Rows() || c >= m.Cols() || m.IsPacked()) return false;
    s.row = (int32_t)r;
    s.col = (int32_t)c;
    steps.push_back(s);
    const CValue* at = &m.Cell((int)r, (int)c);
    if (n == 2) return at == cell;
    // Each matrix level uses two indices; a string level uses one and ends the walk.
    return LocateElement(*at, ix + 2, n - 2, cell, steps);
}
