/*
 * Keeps the payloads of CValue alive: complex cells, value arrays with a header for strings,
 * matrices and structs. It copies them, frees them, and converts between types. Copying and
 * freeing a container defer the containers nested inside it to a thread-local list that the
 * outermost call drains in a loop, so native stack depth stays flat however deep a value is
 * nested. Setters build the new payload first, then Clear the value, then adopt the payload. On a
 * refused allocation the value is left cleared, or the thread's scratch matrix is handed back in
 * its place. The number helpers at the end round, truncate and clamp doubles to integers.
 */
#include "values/value.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "values/cell_pool.h"
#include "values/output_stream.h"
#include "values/struct_value.h"
#include "values/thread_scratch.h"
#include "values/value_matrix.h"

// ---- payload cells -------------------------------------------------------

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds keep one heap block per cell so that leaks and stale
// payload pointers are reported where they happen.
namespace {
// One heap block per complex cell; malloc's null on failure reaches the callers, which check for
// it.
inline Complex* NewComplexCell() { return static_cast<Complex*>(std::malloc(sizeof(Complex))); }
inline void DropComplexCell(Complex* p) { std::free(p); }
}  // namespace

// Sanitizer builds have no pool, so callers of ComplexCellPool get null.
CCellPool* ComplexCellPool() { return nullptr; }
#else
namespace {
// Never destroyed: cells may be freed by threads that outlive static destruction.
std::atomic<CCellPool*> g_complexCells{nullptr};

// The function-local static is built once even under concurrent first calls. The release store
// lets later acquire loads in ComplexCells see a fully built pool without going through the
// static's guard. The pool is never deleted.
CCellPool* MakePool()
{
    static CCellPool* pool = [] {
        auto* p = new CCellPool(sizeof(Complex));
        g_complexCells.store(p, std::memory_order_release);
        return p;
    }();
    return pool;
}

// The fast path is one acquire load; only the first calls on a thread that has not yet seen the
// pointer reach MakePool.
inline CCellPool& ComplexCells()
{
    CCellPool* p = g_complexCells.load(std::memory_order_acquire);
    return p ? *p : *MakePool();
}

inline Complex* NewComplexCell() { return static_cast<Complex*>(ComplexCells().Alloc()); }
inline void DropComplexCell(Complex* p) { ComplexCells().Free(p); }
}  // namespace

CCellPool* ComplexCellPool() { return &ComplexCells(); }
#endif

Complex* AllocComplexCell() { return NewComplexCell(); }
void FreeComplexCell(Complex* p) { DropComplexCell(p); }

// The block is a ValueArrayHeader followed by n + 1 cells: n usable cells and one terminating
// empty cell. It returns the first cell, just past the header. For example, n = 3 gives count 4
// and room 0, where room 0 means the count may not be the string's exact length.
CValue* AllocValueArray(size_t n)
{
    // The count is stored in 32 bits and holds n + 1, so n must stay below that limit.
    if (n >= 0xFFFFFFFFu) return nullptr;
    size_t cells = n + 1;
    // Guards the byte-size product against overflow. This refusal and the one above return null
    // without noting out-of-memory; only a failed malloc is noted.
    if (cells > (SIZE_MAX - sizeof(ValueArrayHeader)) / sizeof(CValue)) return nullptr;
    void* block = std::malloc(sizeof(ValueArrayHeader) + cells * sizeof(CValue));
    if (!block) {
        NoteOutOfMemory();
        return nullptr;
    }
    auto* hdr = static_cast<ValueArrayHeader*>(block);
    hdr->count = (uint32_t)cells;
    hdr->room = 0;
    CValue* first = reinterpret_cast<CValue*>(hdr + 1);
    // Every cell is default-constructed, including the terminator, which AppendText and the string
    // scans rely on to stop.
    for (size_t i = 0; i < cells; ++i) new (first + i) CValue();
    return first;
}

void FreeValueArray(CValue* cells)
{
    if (!cells) return;
    // The header sits directly before the first cell, so stepping back one header from the cell
    // pointer finds it.
    auto* hdr = reinterpret_cast<ValueArrayHeader*>(cells) - 1;
    uint32_t n = hdr->count;
    for (uint32_t i = 0; i < n; ++i) cells[i].~CValue();
    std::free(hdr);
}

// Appends b to the string a: all of b's cells up to its terminator when b is a string, else b
// itself as one cell. The block grows with spare room so that repeated appends do not reallocate
// each time. It returns false on a refused allocation or a length that does not fit in 32 bits.
bool AppendText(CValue& a, const CValue& b)
{
    // Appending a value to itself is done from a copy, because growing the block frees the cells
    // that b would be read from.
    if (&a == &b) {
        const CValue copy(b);
        // CopyPayload leaves the copy typeless when memory is refused, so a type mismatch means
        // the copy failed.
        if (copy.Type() != b.Type()) return false;  // refused
        return AppendText(a, copy);
    }
    CValue* cells = a.Cells();
    ValueArrayHeader* head = ValueArrayHead(cells);
    // Without the mark some cell may be empty: the string ends at the first one.
    size_t la = 0;
    // A nonzero room means this function set the count, which is then exactly the length plus the
    // terminator. Otherwise the string ends at its first empty cell.
    if (head->room)
        la = head->count - 1;
    else
        while (cells[la].Type() != VT_EMPTY) ++la;
    // A non-string b takes exactly one cell. A string b is measured up to its terminator.
    size_t lb = 1;
    if (b.Type() == VT_STRING)
        for (lb = 0; b.Cells()[lb].Type() != VT_EMPTY;) ++lb;
    // One cell is added for the terminator. For example, a = "ab" (la 2) plus b = "cde" (lb 3)
    // gives need 6.
    const size_t need = la + lb + 1;
    if (need >= 0xFFFFFFFFu) return false;
    if (!head->room || need > head->room) {
        // Short strings get 32 cells and longer ones twice the need. For example, need 6 gives
        // room 32 and need 20 gives room 40. If doubling passes the 32-bit limit, room falls back
        // to exactly need.
        size_t room = need < 16 ? 32 : need * 2;
        if (room >= 0xFFFFFFFFu) room = need;
        if (room > (SIZE_MAX - sizeof(ValueArrayHeader)) / sizeof(CValue)) return false;
        auto* block = static_cast<ValueArrayHeader*>(std::malloc(sizeof(ValueArrayHeader) + room * sizeof(CValue)));
        if (!block) {
            NoteOutOfMemory();
            return false;
        }
        CValue* fresh = reinterpret_cast<CValue*>(block + 1);
        for (size_t i = 0; i < room; ++i) new (fresh + i) CValue();
        // Swap moves the old cells' payloads without copying them. The emptied old cells then free
        // nothing when the old block goes.
        for (size_t i = 0; i < la; ++i) fresh[i].Swap(cells[i]);
        // The count covers only the moved cells plus an empty terminator until the final count is
        // written below.
        block->count = (uint32_t)(la + 1);
        block->room = (uint32_t)room;
        FreeValueArray(cells);
        // Only the payload pointer changes; the tag is kept, so a binary string stays binary.
        a.m_payload = reinterpret_cast<uintptr_t>(fresh);
        cells = fresh;
        head = block;
    }
    if (b.Type() == VT_STRING)
        for (size_t i = 0; i < lb; ++i) cells[la + i] = b.Cells()[i];
    else
        cells[la] = b;
    // Cells past the count were made empty with the block and never written.
    head->count = (uint32_t)need;
    return true;
}

// The copy has the same count as the source but room 0, so AppendText measures it by scanning.
// Cells are copied with CopyFrom, so nested containers take the deferred path.
static CValue* CopyValueArrayBlock(const CValue* src)
{
    uint32_t count = ValueArrayCount(src);
    CValue* dst = AllocValueArray(count ? count - 1 : 0);
    if (!dst) return nullptr;
    for (uint32_t i = 0; i < count; ++i) dst[i].CopyFrom(src[i]);  // dst cells are empty
    return dst;
}

// A new ValueArray of one cell of the given tag per byte; null without memory.
static CValue* MakeCellArray(const unsigned char* bytes, size_t n, uint32_t tag)
{
    CValue* cells = AllocValueArray(n);
    if (cells)
        for (size_t i = 0; i < n; ++i) {
            // The cells are fresh and empty, so payload and tag are set directly without a Clear.
            // The terminating cell at index n stays empty.
            cells[i].m_payload = bytes[i];
            cells[i].m_tag = tag;
        }
    return cells;
}

// ---- construction --------------------------------------------------------

CValue::CValue(double x)
{
    m_real = x;
    m_tag = VT_REAL;
}

CValue::CValue(int x) : CValue((double)x) {}

CValue::CValue(const Complex& c)
{
    // Without a cell, nothing is noted and the value is left without a payload.
    Complex* p = NewComplexCell();
    if (p) {
        *p = c;
        m_payload = (uintptr_t)p;
        m_tag = VT_COMPLEX;
    }
}

CValue::CValue(char ch)
{
    // The cast to unsigned char stores codes above 127 as 128 to 255 instead of sign-extending
    // them.
    m_payload = (unsigned char)ch;
    m_tag = VT_CHAR;
}

CValue::CValue(const std::string& text)
{
    // Each byte becomes a VT_CHAR cell under a VT_STRING tag. If the array is refused, AdoptCells
    // leaves the value cleared.
    AdoptCells(MakeCellArray((const unsigned char*)text.data(), text.size(), VT_CHAR), VT_STRING);
}

CValue::CValue(const CValue& src) { CopyFrom(src); }

namespace {
// Cells whose containers are copied while another container is being copied
// wait in the outermost copy's list (the cell stays empty until then), so
// that a value nested a million levels deep is copied in a loop, not by a
// million nested calls. The cells of a container under copy do not move.
using PendingCopies = std::vector<std::pair<CValue*, const CValue*>>;
// Non-null only while the outermost CopyFrom of a container runs on this thread.
thread_local PendingCopies* t_pendingCopies = nullptr;

bool IsContainer(uint32_t type) { return type == VT_MATRIX || type == VT_STRUCT || type == VT_STRING; }
}  // namespace

// Writes over this value without releasing what it holds, so callers pass an empty cell, such as a
// new value or a fresh array cell. Payloads this value would not own are copied bit for bit.
void CValue::CopyFrom(const CValue& src)
{
    if (!src.OwnsPayload()) {  // inline datum or unowned pointer
        m_payload = src.m_payload;
        m_tag = src.m_tag;
        return;
    }
    // The cell is cleared first, so a deferred copy or a failed one leaves it empty rather than
    // holding a stale pointer.
    m_payload = 0;
    m_tag = 0;
    if (IsContainer(src.Type())) {
        if (PendingCopies* pending = t_pendingCopies) {
            try {
                // If the pair cannot be queued, control falls through to the direct CopyPayload
                // below, recursing only at that one level.
                pending->emplace_back(this, &src);
                return;
            } catch (const std::bad_alloc&) {
                // no room to defer: copied here
            }
        } else {
            PendingCopies items;
            t_pendingCopies = &items;
            // An exception on the way (a refused allocation) must not leave the list behind.
            struct Reset {
                ~Reset() { t_pendingCopies = nullptr; }
            } reset;
            CopyPayload(src);
            // Draining is last-in first-out. Each CopyPayload here may queue more cells, so the
            // loop ends only when the whole tree is copied.
            while (!items.empty()) {
                const auto item = items.back();
                items.pop_back();
                item.first->CopyPayload(*item.second);
            }
            return;
        }
    }
    CopyPayload(src);
}

// Makes a deep copy of the owned payloads. On a refused allocation it notes out-of-memory and
// returns with the value typeless and empty. For types not listed, the payload word is copied as
// it is.
void CValue::CopyPayload(const CValue& src)
{
    m_payload = 0;
    m_tag = 0;
    uintptr_t p = 0;
    switch (src.Type()) {
    case VT_COMPLEX: {
        Complex* c = NewComplexCell();
        if (!c) return NoteOutOfMemory();
        *c = src.ComplexRef();
        p = (uintptr_t)c;
        break;
    }
    case VT_MATRIX: {
        // The list's size before the matrix copy marks the entries that this matrix's cells will
        // add, so they can be dropped if the matrix fails.
        const size_t mark = t_pendingCopies ? t_pendingCopies->size() : 0;
        auto* m = new (std::nothrow) CValueMatrix(src.Matrix());
        if (!m) return NoteOutOfMemory();
        // A matrix with missing rows is still adopted, with the note set, so the caller sees a
        // short matrix rather than a missing one.
        if (m->Rows() != src.Matrix().Rows()) {
            // Its rows were refused, and the rows made before went back to the
            // heap with cells that wait in the pending list: they leave it too.
            if (t_pendingCopies) t_pendingCopies->resize(mark);
            NoteOutOfMemory();
        }
        p = (uintptr_t)m;
        break;
    }
    case VT_STRING0: {
        const char* s = src.String0();
        size_t n = std::strlen(s);
        char* d = static_cast<char*>(std::malloc(n + 1));
        if (!d) return NoteOutOfMemory();
        std::memcpy(d, s, n + 1);
        p = (uintptr_t)d;
        break;
    }
    case VT_STRING: {
        CValue* cells = CopyValueArrayBlock(src.Cells());
        if (!cells) return NoteOutOfMemory();
        p = (uintptr_t)cells;
        break;
    }
    case VT_STRUCT: {
        auto* s = new (std::nothrow) CStructValue(src.Struct());
        if (!s) return NoteOutOfMemory();
        p = (uintptr_t)s;
        break;
    }
    default:
        p = src.m_payload;
        break;
    }
    m_payload = p;
    m_tag = src.m_tag;
}

namespace {

// Deleting a matrix or struct, or freeing a cell array, destroys their cells. Any container inside
// them then reaches ReleasePayload while t_pending is set and is queued there.
void FreeContainer(uint32_t type, uintptr_t payload)
{
    switch (type) {
    case VT_MATRIX: delete reinterpret_cast<CValueMatrix*>(payload); break;
    case VT_STRUCT: delete reinterpret_cast<CStructValue*>(payload); break;
    case VT_STRING: FreeValueArray(reinterpret_cast<CValue*>(payload)); break;
    default: break;
    }
}

// Containers met while another one is being freed wait in the outermost
// free's list instead of being freed from inside their parent's destructor:
// a value nested a million levels deep is freed in a loop, not by a million
// nested calls.
using PendingFrees = std::vector<std::pair<uint32_t, uintptr_t>>;
thread_local PendingFrees* t_pending = nullptr;

}  // namespace

// Frees whatever this value owns, according to its type. Containers go through the deferred list
// so that freeing does not recurse once per nesting level. Inline data and unowned pointers are
// left alone.
void CValue::ReleasePayload()
{
    switch (Type()) {
    case VT_COMPLEX: DropComplexCell(reinterpret_cast<Complex*>(m_payload)); break;
    case VT_STRING0: std::free(reinterpret_cast<char*>(m_payload)); break;
    case VT_MATRIX:
    case VT_STRUCT:
    case VT_STRING: {
        if (PendingFrees* p = t_pending) {
            bool deferred = false;
            try {
                p->emplace_back(Type(), m_payload);
                deferred = true;
            } catch (const std::bad_alloc&) {
            }
            // No room to defer: freed here, outside the handler (each handler
            // still running holds its exception, and the few that can be had
            // without the heap run out a few levels down).
            if (!deferred) FreeContainer(Type(), m_payload);
            return;
        }
        PendingFrees items;
        t_pending = &items;
        struct Reset {
            ~Reset() { t_pending = nullptr; }
        } reset;
        FreeContainer(Type(), m_payload);
        // Drains last-in first-out; each FreeContainer may queue more containers, so the loop runs
        // until none are left.
        while (!items.empty()) {
            const auto item = items.back();
            items.pop_back();
            FreeContainer(item.first, item.second);
        }
        break;
    }
    default: break;
    }
}

CValue& CValue::operator=(const CValue& src)
{
    // The copy is made before anything is released because src may lie inside this value's
    // payload. After the swap, tmp holds the old payload and frees it on leaving.
    if (this == &src) return *this;
    // Copy first: the source may live inside our own payload.
    CValue tmp(src);
    Swap(tmp);
    return *this;
}

CValue& CValue::operator=(CValue&& src) noexcept
{
    if (this != &src) {
        // The source is moved into tmp and swapped in, so the old contents are destroyed with tmp.
        CValue tmp(static_cast<CValue&&>(src));
        Swap(tmp);
    }
    return *this;
}

// ---- queries -------------------------------------------------------------

bool CValue::IsRealValued() const
{
    // A complex number whose imaginary part is zero counts as real.
    return Type() == VT_REAL || (Type() == VT_COMPLEX && ComplexRef().im == 0);
}

bool CValue::IsHandleString() const
{
    // Only the first cell is looked at.
    return Type() == VT_STRING && Cells()[0].IsHandle();
}

bool CValue::IsHandleMatrix() const
{
    // Follows the first cell down through nested matrices. The result is true once that cell is a
    // handle, and false at an empty matrix or at a cell that is neither a matrix nor a handle.
    const CValue* v = this;
    while (v->Type() == VT_MATRIX) {
        const CValueMatrix& m = v->Matrix();
        if (m.IsEmpty()) return false;
        v = &m.Cell(0, 0);
        if (v->IsHandle()) return true;
    }
    return false;
}

const char* CValue::TypeNameOf(uint32_t tag)
{
    // The low byte selects the base type; VT_BINARY_BIT tells the binary string and byte apart
    // from the string and char.
    switch (tag & 0xFF) {
    case VT_INTEGER: return "Integer";
    case VT_REAL: return "Real";
    case VT_COMPLEX: return "Complex";
    case VT_MATRIX: return "Matrix";
    case VT_STRING0: return "String0";
    case VT_STRING: return (tag & VT_BINARY_BIT) ? "Binary String" : "String";
    case VT_ARRAY: return "Array";
    case VT_CHAR: return (tag & VT_BINARY_BIT) ? "Byte" : "Char";
    case VT_POINTER: return "Pointer";
    case VT_IDENTIFIER: return "Identifier";
    case VT_STRUCT: return "Struct";
    case VT_EXPRESSION: return "Expression";
    case VT_HANDLE: return "Handle of smd";
    case VT_CONST_HANDLE: return "Handle of const smd";
    case VT_BOOLEAN: return "Boolean";
    default: return "Unknown";
    }
}

Complex CValue::GetComplex() const
{
    if (Type() == VT_REAL) return Complex{Real(), 0.0};
    if (Type() == VT_COMPLEX) return ComplexRef();
    // Non-numeric values give 0 + 0i.
    return Complex{0.0, 0.0};
}

void CValue::GetText(std::string& out) const
{
    out.clear();
    if (Type() == VT_CHAR) {
        out.push_back((char)CharCode());
        return;
    }
    if (Type() == VT_STRING0) {
        if (String0()) out = String0();
        return;
    }
    // Other payloads hold no character codes.
    if (Type() != VT_STRING) return;
    const CValue* c = Cells();
    // A text string gives one character per char cell and '?' for any other cell.
    if (!IsBinary()) {
        for (; c->Type() != VT_EMPTY; ++c) out.push_back(c->Type() == VT_CHAR ? (char)c->CharCode() : '?');
        return;
    }
    // A binary string gives two lowercase hex digits per byte, separated by spaces. For example,
    // bytes 0x0A and 0xFF give "0a ff".
    static const char hex[] = "0123456789abcdef";
    for (int i = 0; c->Type() != VT_EMPTY; ++c, ++i) {
        if (i) out.push_back(' ');
        if (c->Type() == VT_CHAR) {
            out.push_back(hex[c->CharCode() >> 4]);
            out.push_back(hex[c->CharCode() & 15]);
        } else {
            out.push_back('?');
        }
    }
}

// Scalars count as 1, a complex number as 2, and a matrix gives [rows cols]. Strings give their
// character count and a struct its member count. Any other type is reported and leaves r as it was
// constructed.
CValue CValue::SizeOf() const
{
    CValue r;
    switch (Type()) {
    case VT_REAL:
    case VT_CHAR:
    case VT_POINTER:
    case VT_IDENTIFIER:
    case VT_HANDLE:
    case VT_CONST_HANDLE: r.SetReal(1.0); break;
    case VT_COMPLEX: r.SetReal(2.0); break;
    case VT_MATRIX: {
        CValueMatrix& m = r.MakeMatrix(1, 2);
        // MakeMatrix hands back the emptied scratch matrix when allocation fails, so the shape is
        // checked before writing into it.
        if (m.Cols() == 2) {
            m.Cell(0, 0).SetReal(Matrix().Rows());
            m.Cell(0, 1).SetReal(Matrix().Cols());
        }
        break;
    }
    case VT_STRING0: r.SetReal((double)std::strlen(String0())); break;
    case VT_STRING: {
        size_t n = 0;
        for (const CValue* c = Cells(); c->Type() != VT_EMPTY; ++c) ++n;
        r.SetReal((double)n);
        break;
    }
    case VT_STRUCT: r.SetReal((double)Struct().Count()); break;
    default:
        ReportError() << "Invalid argument of size function (" << TypeName() << ")";
        break;
    }
    return r;
}

// ---- setters -------------------------------------------------------------

CValue& CValue::SetComplex(const Complex& c)
{
    // An existing complex cell is reused in place, with no allocation.
    if (Type() == VT_COMPLEX) {
        ComplexRef() = c;
        m_tag = VT_COMPLEX;
        return *this;
    }
    // c is copied before Clear because Clear may free the cell that c refers to.
    Complex v = c;  // c may live in our payload
    Complex* p = NewComplexCell();
    Clear();
    // Without a new cell, the value is left cleared.
    if (p) {
        *p = v;
        m_payload = (uintptr_t)p;
        m_tag = VT_COMPLEX;
    }
    return *this;
}

void CValue::SetComplexNumber(const Complex& c)
{
    if (c.im == 0)
        SetReal(c.re);
    else
        SetComplex(c);
}

// Returns the value's own complex cell if it is already complex. Otherwise it discards the old
// contents and makes 0 + 0i, returning null and leaving the value cleared when no cell is had.
Complex* CValue::AsComplex()
{
    if (Type() == VT_COMPLEX) return &ComplexRef();
    Complex* p = NewComplexCell();
    Clear();
    if (!p) return nullptr;
    *p = Complex{0.0, 0.0};
    m_payload = (uintptr_t)p;
    m_tag = VT_COMPLEX;
    return p;
}

CValueMatrix& CValue::AsMatrix(int rows, int cols, const CValue& fill)
{
    if (Type() == VT_MATRIX) {
        // fill is copied first because it may be a cell of the very matrix being refilled.
        CValue f(fill);
        Matrix().Fill(rows, cols, f);
        m_tag = VT_MATRIX;
        return Matrix();
    }
    // A null from nothrow new is handled by AdoptMatrix.
    return AdoptMatrix(new (std::nothrow) CValueMatrix(rows, cols, fill));
}

CValueMatrix& CValue::MakeMatrix(int rows, int cols)
{
    if (Type() == VT_MATRIX) {
        Matrix().Resize(rows, cols);
        m_tag = VT_MATRIX;
        return Matrix();
    }
    return AdoptMatrix(new (std::nothrow) CValueMatrix(rows, cols));
}

CValueMatrix& CValue::GetMatrix()
{
    if (Type() == VT_MATRIX) return Matrix();
    // Any non-matrix value is replaced by a 0 by 0 matrix.
    return MakeMatrix(0, 0);
}

CValueMatrix& CValue::MakeScalarMatrix(const CValue& v)
{
    // An existing matrix is returned unchanged and v is ignored.
    if (Type() == VT_MATRIX) return Matrix();
    return AdoptMatrix(new (std::nothrow) CValueMatrix(v));
}

char* CValue::SetString0(const char* text)
{
    size_t n = std::strlen(text);
    // The copy is made before Clear because text may point into this value's own String0 payload.
    char* d = static_cast<char*>(std::malloc(n + 1));
    if (d) std::memcpy(d, text, n + 1);
    Clear();
    if (!d) return nullptr;
    m_payload = (uintptr_t)d;
    m_tag = VT_STRING0;
    return d;
}

char* CValue::AllocString0(size_t n)
{
    // Refuses n = SIZE_MAX, where n + 1 would wrap. The terminator is set here, and the n
    // characters are left for the caller to write.
    char* d = (n < SIZE_MAX) ? static_cast<char*>(std::malloc(n + 1)) : nullptr;
    Clear();
    if (!d) return nullptr;
    d[n] = 0;
    m_payload = (uintptr_t)d;
    m_tag = VT_STRING0;
    return d;
}

CValue* CValue::SetString(const char* text)
{
    return SetString(std::string(text));
}

CValue* CValue::SetString(const std::string& text)
{
    // A one-character text is stored as a single char, not as a string.
    if (text.size() == 1) {
        SetChar(text[0]);
        // SetChar keeps the old tag when the value already had a char type; this resets it to
        // plain VT_CHAR.
        if (Type() == VT_CHAR) m_tag = VT_CHAR;
        return this;
    }
    return AdoptCells(MakeCellArray((const unsigned char*)text.data(), text.size(), VT_CHAR), VT_STRING);
}

CValue* CValue::AllocString(size_t n) { return AdoptCells(AllocValueArray(n), VT_STRING); }

CValue* CValue::SetBinaryString(const unsigned char* bytes, size_t n)
{
    // A single byte is stored as one VT_BYTE value. It is read before Clear in case bytes lies in
    // this value's own payload.
    if (n == 1) {
        unsigned char b = bytes[0];
        Clear();
        m_payload = b;
        m_tag = VT_BYTE;
        return this;
    }
    return AdoptCells(MakeCellArray(bytes, n, VT_BYTE), VT_BINARY_STRING);
}

CValue* CValue::AllocBinaryString(size_t n) { return AdoptCells(AllocValueArray(n), VT_BINARY_STRING); }

// With null cells, the value is left cleared and null is returned.
CValue* CValue::AdoptCells(CValue* cells, uint32_t tag)
{
    Clear();
    if (!cells) return nullptr;
    m_payload = (uintptr_t)cells;
    m_tag = tag;
    return cells;
}

// On a null matrix the value is left cleared, not a matrix. The thread's scratch matrix is emptied
// and returned, so callers always get a reference, and a failure shows only as a matrix that lacks
// the asked shape.
CValueMatrix& CValue::AdoptMatrix(CValueMatrix* m)
{
    Clear();
    if (!m) {
        CValueMatrix& scratch = ThreadScratch<CValueMatrix>();
        scratch.Free();
        return scratch;
    }
    m_payload = (uintptr_t)m;
    m_tag = VT_MATRIX;
    return *m;
}

CStructValue& CValue::MakeStruct()
{
    // Plain new throws before Clear, so on failure the value is untouched.
    CStructValue* s = new CStructValue();
    Clear();
    m_payload = (uintptr_t)s;
    m_tag = VT_STRUCT;
    return *s;
}

CStructValue& CValue::GetStruct()
{
    if (Type() == VT_STRUCT) return Struct();
    return MakeStruct();
}

CValue& CValue::SetChar()
{
    if (Type() != VT_CHAR) Clear();
    m_tag = VT_CHAR;
    return *this;
}

CValue& CValue::SetByte()
{
    // A value that already has a char type keeps its payload and is only retagged as a byte.
    if (Type() != VT_CHAR) Clear();
    m_tag = VT_BYTE;
    return *this;
}

CValue& CValue::SetChar(char ch)
{
    if (Type() == VT_CHAR) {
        m_payload = (unsigned char)ch;
        return *this;
    }
    Clear();
    m_payload = (unsigned char)ch;
    m_tag = VT_CHAR;
    return *this;
}

void CValue::SetPointer(const void* p)
{
    Clear();
    m_payload = (uintptr_t)p;
    m_tag = VT_POINTER;
}

void CValue::SetHandle(CValue* target)
{
    Clear();
    m_payload = (uintptr_t)target;
    m_tag = VT_HANDLE;
}

void CValue::SetConstHandle(const CValue* target)
{
    Clear();
    m_payload = (uintptr_t)target;
    m_tag = VT_CONST_HANDLE;
}

CValue& CValue::SetIdentifier()
{
    if (Type() != VT_IDENTIFIER) Clear();
    m_tag = VT_IDENTIFIER;
    return *this;
}

CValue& CValue::SetIdentifier(uint32_t id)
{
    Clear();
    m_payload = id;
    m_tag = VT_IDENTIFIER;
    return *this;
}

// ---- numbers -------------------------------------------------------------

double RoundToNearest(double x)
{
    // Rounds halves away from zero. Tracing 2.5: floor 2, and 0.5 is not below 0.5, so the result
    // is ceil, 3. Likewise -2.5 gives -3, and 2.4 gives 2.
    if (x >= 0) {
        double f = std::floor(x);
        return (x - f < 0.5) ? f : std::ceil(x);
    }
    double c = std::ceil(x);
    return (c - x < 0.5) ? c : std::floor(x);
}

bool DoubleToInt(double x, int& out)
{
    // The negated range test also rejects NaN. The cast truncates toward zero, so 3.9 gives 3 and
    // -3.9 gives -3; the upper bound 2^31 is excluded.
    if (!(x >= -2147483648.0 && x < 2147483648.0)) return false;
    out = (int)x;
    return true;
}

bool DoubleToInt64(double x, int64_t& out)
{
    // Same as above for 64 bits; both bounds, ±2^63, are exact in a double.
    if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) return false;
    out = (int64_t)x;
    return true;
}

int SaturateToInt(double x)
{
    // NaN gives 0; values beyond the int range clamp to its ends.
    if (x != x) return 0;
    if (x >= 2147483647.0) return 2147483647;
    if (x <= -2147483648.0) return (int)-2147483648.0;
    return (int)x;
}
