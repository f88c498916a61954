/*
 * Provides byte streams over a memory block or a file descriptor that share a sticky fail bit,
 * plus a little-endian binary format for values. Every value record starts with a 32-bit tag
 * followed by its payload: matrices write rows, columns and then row-major cells, strings write a
 * cell count and the cells, and structs write a count word whose top bit says each field carries
 * an attachment id. Reading mirrors writing, checks each count against the bytes left before
 * allocating, and limits nesting both by MAX_STREAM_NESTING and by the native stack. Each public
 * entry point builds a fresh Writer or Reader, so depth and reservations start at zero on every
 * call.
 */
#include "values/byte_stream.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "values/stack_guard.h"
#include "values/struct_value.h"
#include "values/value_matrix.h"

// ---- CByteStream ---------------------------------------------------------

bool CByteStream::ReadExact(void* buffer, size_t n)
{
    // With the fail bit already set, the read is refused without touching the stream; a short read
    // sets the bit, so a chain of reads needs only one check at the end.
    if (Fail()) return false;
    size_t got = 0;
    int64_t r = Read(buffer, n, &got);
    if (r != 0 || got != n) {
        SetFail();
        return false;
    }
    return true;
}

bool CByteStream::WriteExact(const void* buffer, size_t n)
{
    if (Fail()) return false;
    // Write returns 0 only when all n bytes went out.
    if (Write(buffer, n) != 0) {
        SetFail();
        return false;
    }
    return true;
}

// ---- CMemStream ----------------------------------------------------------

bool CMemStream::Reserve(size_t n)
{
    // Nothing is needed when the capacity suffices and the block is owned or absent; a borrowed
    // block is always copied, even when it is big enough.
    if (n <= m_capacity && (m_ownsBuffer || !m_buffer)) return true;
    size_t step = m_growStep ? m_growStep : 1;
    size_t cap = m_capacity;
    if (n > cap) {
        size_t need = n - cap;
        // The shortfall is rounded up to whole steps: capacity 10, step 8 and n 25 give need 15,
        // two steps and a capacity of 26; a capacity that would pass SIZE_MAX is refused.
        size_t steps = need / step + (need % step != 0);
        if (steps > (SIZE_MAX - cap) / step) return false;
        cap += steps * step;
    }
    unsigned char* p;
    if (m_ownsBuffer || !m_buffer) {
        p = static_cast<unsigned char*>(std::realloc(m_buffer, cap));
    } else {
        // A borrowed block is never written or resized in place.
        p = static_cast<unsigned char*>(std::malloc(cap));
        if (p) std::memcpy(p, m_buffer, m_length);
    }
    if (!p) return false;
    m_buffer = p;
    m_capacity = cap;
    m_ownsBuffer = true;
    return true;
}

void CMemStream::Attach(const void* data, size_t n)
{
    Close();
    m_buffer = static_cast<unsigned char*>(const_cast<void*>(data));
    // A null pointer gives an empty stream whatever n is; Close never frees a borrowed block, and
    // the first write copies it.
    m_capacity = m_length = data ? n : 0;
    m_ownsBuffer = false;
}

unsigned char* CMemStream::Detach()
{
    // The caller receives a malloc'd block it then owns, either the owned buffer itself or a copy
    // of the borrowed bytes; an empty borrowed stream yields null.
    unsigned char* p = nullptr;
    if (m_ownsBuffer) {
        p = m_buffer;
        m_buffer = nullptr;
    } else if (m_buffer && m_length) {
        p = static_cast<unsigned char*>(std::malloc(m_length));
        if (p) std::memcpy(p, m_buffer, m_length);
    }
    Close();
    return p;
}

void CMemStream::Close()
{
    // Only an owned block is freed, and the stream ends up owning nothing, which lets Reserve
    // realloc from null.
    if (m_ownsBuffer) std::free(m_buffer);
    m_buffer = nullptr;
    m_position = 0;
    m_capacity = 0;
    m_length = 0;
    m_ownsBuffer = true;
}

int64_t CMemStream::Seek(int64_t offset, int origin)
{
    int64_t base;
    switch (origin) {
    case SEEK_FROM_START: base = 0; break;
    case SEEK_FROM_CURRENT: base = m_position; break;
    case SEEK_FROM_END: base = (int64_t)m_length; break;
    default: return -1;
    }
    int64_t pos;
    // A position that would overflow or go before the start is ignored, and the result is the
    // position after the call; going past the end is allowed, and a later write fills the gap with
    // zeros.
    if (!__builtin_add_overflow(base, offset, &pos) && pos >= 0) m_position = pos;
    return m_position;
}

int64_t CMemStream::Read(void* buffer, size_t n, size_t* delivered)
{
    if (delivered) *delivered = 0;
    if (n == 0) return 0;
    // A position past the end is an error, while a position at the end delivers 0 bytes.
    if ((uint64_t)m_position > m_length) return -1;
    size_t count = m_length - (size_t)m_position;
    if (count > n) count = n;
    if (count) std::memcpy(buffer, m_buffer + m_position, count);
    m_position += (int64_t)count;
    if (delivered) *delivered = count;
    // Both a full read and a read at the end return 0, so only *delivered tells them apart;
    // ReadExact checks both values.
    return count == n ? 0 : (int64_t)count;
}

int64_t CMemStream::Write(const void* buffer, size_t n)
{
    if (n == 0) return 0;
    size_t pos = (size_t)m_position;
    size_t end;
    // The end must also fit in int64 because m_position is stored as int64.
    if (__builtin_add_overflow(pos, n, &end) || end > (size_t)INT64_MAX) {
        SetFail();
        return -1;
    }
    // Growing geometrically keeps a stream written in small pieces linear;
    // when the doubled block cannot be had, the bytes that fit are enough.
    const size_t doubled = m_capacity <= SIZE_MAX / 2 ? 2 * m_capacity : SIZE_MAX;
    // The doubled capacity is tried when the write outgrows the block, and if that fails or is not
    // tried, just enough for end, rounded to the grow step: capacity 100 and end 120 reserve 200,
    // or else 120; when end fits, Reserve(end) still runs and copies a borrowed block before it is
    // written.
    if (!(end > m_capacity && doubled > end && Reserve(doubled)) && !Reserve(end)) {
        SetFail();
        return -1;
    }
    // Bytes between the old length and a position set by a seek past the end become zeros.
    if (pos > m_length) std::memset(m_buffer + m_length, 0, pos - m_length);
    std::memcpy(m_buffer + pos, buffer, n);
    m_position = (int64_t)end;
    if (end > m_length) m_length = end;
    return 0;
}

// ---- CHandleStream -------------------------------------------------------

void CHandleStream::Close()
{
    // close() is not retried on EINTR: the descriptor is released either way.
    if (m_handle >= 0) ::close(m_handle);
    m_handle = -1;
    // The state is reset along with the handle, so a closed stream starts over clean.
    m_state = 0;
}

int64_t CHandleStream::GetLength()
{
    struct stat st;
    if (m_handle < 0 || ::fstat(m_handle, &st) != 0) return -1;
    return (int64_t)st.st_size;
}

int64_t CHandleStream::GetPosition()
{
    if (m_handle < 0) return -1;
    // Seeking by 0 from the current position reports the position without moving it.
    return (int64_t)::lseek(m_handle, 0, SEEK_CUR);
}

int64_t CHandleStream::Seek(int64_t offset, int origin)
{
    int whence;
    switch (origin) {
    case SEEK_FROM_START: whence = SEEK_SET; break;
    case SEEK_FROM_CURRENT: whence = SEEK_CUR; break;
    case SEEK_FROM_END: whence = SEEK_END; break;
    default: return -1;
    }
    if (m_handle < 0) return -1;
    return (int64_t)::lseek(m_handle, (off_t)offset, whence);
}

namespace {
constexpr size_t kMaxChunk = (size_t)1 << 30;  // keeps every count within ssize_t
}

int64_t CHandleStream::Read(void* buffer, size_t n, size_t* delivered)
{
    size_t got = 0;
    while (got < n) {
        // Each chunk is retried on EINTR, the loop stops at end of file, and the partial count is
        // kept for the return.
        size_t chunk = n - got < kMaxChunk ? n - got : kMaxChunk;
        ssize_t r = ::read(m_handle, static_cast<char*>(buffer) + got, chunk);
        if (r < 0) {
            if (errno == EINTR) continue;
            if (delivered) *delivered = got;
            SetFail();
            return -1;
        }
        if (r == 0) break;  // end of file
        got += (size_t)r;
    }
    if (delivered) *delivered = got;
    // The result follows the CMemStream::Read convention: 0 when all n bytes arrived, otherwise
    // the count.
    return got == n ? 0 : (int64_t)got;
}

int64_t CHandleStream::Write(const void* buffer, size_t n)
{
    size_t put = 0;
    while (put < n) {
        size_t chunk = n - put < kMaxChunk ? n - put : kMaxChunk;
        ssize_t r = ::write(m_handle, static_cast<const char*>(buffer) + put, chunk);
        if (r < 0) {
            if (errno == EINTR) continue;
            SetFail();
            return -1;
        }
        // A zero-byte write ends the loop instead of spinning, and the count put so far is
        // returned.
        if (r == 0) break;
        put += (size_t)r;
    }
    return put == n ? 0 : (int64_t)put;
}

// ---- binary value format -------------------------------------------------

namespace {

// The top bit of a struct's count word marks fields that carry an attachment id.
constexpr uint32_t kStructExBit = 0x80000000u;

bool PutU32(CByteStream& s, uint32_t x)
{
    // Bytes go least significant first whatever the host order: 0x11223344 is written as 44 33 22
    // 11.
    unsigned char b[4] = {(unsigned char)x, (unsigned char)(x >> 8), (unsigned char)(x >> 16),
                          (unsigned char)(x >> 24)};
    return s.WriteExact(b, 4);
}

bool PutF64(CByteStream& s, double d)
{
    // bit_cast keeps the exact bit pattern, NaN payloads included, and the 8 bytes are written low
    // byte first.
    uint64_t x = std::bit_cast<uint64_t>(d);
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = (unsigned char)(x >> (8 * i));
    return s.WriteExact(b, 8);
}

bool GetU32(CByteStream& s, uint32_t& x)
{
    unsigned char b[4];
    if (!s.ReadExact(b, 4)) return false;
    x = (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
    return true;
}

bool GetF64(CByteStream& s, double& d)
{
    unsigned char b[8];
    if (!s.ReadExact(b, 8)) return false;
    uint64_t x = 0;
    for (int i = 0; i < 8; ++i) x |= (uint64_t)b[i] << (8 * i);
    d = std::bit_cast<double>(x);
    return true;
}

// ---- writing ----

struct Writer {
    CByteStream& s;
    int depth = 0;
};

void WriteValue(Writer& w, const CValue& v);

void WriteText(Writer& w, const char* p, size_t n)
{
    // Lengths travel in 32 bits, so longer text sets the fail bit and writes nothing; empty text
    // writes only its zero length.
    if (n > 0xFFFFFFFFu) {
        w.s.SetFail();
        return;
    }
    if (PutU32(w.s, (uint32_t)n)) w.s.WriteExact(p, n);
}

// Containers count their nesting so that a record that cannot be read back is never written.
bool Enter(Writer& w)
{
    // Every successful Enter is paired with a --depth on all paths of its caller.
    if (w.depth >= MAX_STREAM_NESTING) {
        w.s.SetFail();
        return false;
    }
    ++w.depth;
    return true;
}

// A record stops where the reader would refuse it, so the whole value is measured before
// its first byte: a refused value leaves nothing behind in the file.
bool NestingFits(const CValue& v, int depth)
{
    // Each matrix, cell string and struct adds one level, exactly as Enter counts them; depth is
    // the number of enclosing containers, so with a limit of 2 a third container nested inside two
    // others is refused.
    switch (v.Type()) {
    case VT_MATRIX: {
        if (depth >= MAX_STREAM_NESTING) return false;
        const CValueMatrix& m = v.Matrix();
        // Packed cells are numbers.
        if (m.IsEmpty() || m.IsPacked() || m.IsPackedComplex()) return true;
        for (int r = 0; r < m.Rows(); ++r)
            for (int c = 0; c < m.Cols(); ++c)
                if (!NestingFits(m.Cell(r, c), depth + 1)) return false;
        return true;
    }
    case VT_STRING: {
        if (depth >= MAX_STREAM_NESTING) return false;
        const CValue* cells = v.Cells();
        // The array's count includes one element past the cells that are written, and a null array
        // means no cells.
        uint32_t n = cells ? ValueArrayCount(cells) - 1 : 0;
        for (uint32_t i = 0; i < n; ++i)
            if (!NestingFits(cells[i], depth + 1)) return false;
        return true;
    }
    case VT_STRUCT: {
        if (depth >= MAX_STREAM_NESTING) return false;
        const CStructValue& st = v.Struct();
        for (size_t i = 0; i < st.Count(); ++i)
            if (!NestingFits(st.FieldAt(i)->m_value, depth + 1)) return false;
        return true;
    }
    default: return true;
    }
}

void WriteMatrix(Writer& w, const CValueMatrix& m)
{
    if (!Enter(w)) return;
    // Rows and columns are always written; an empty matrix writes no cells.
    if (PutU32(w.s, (uint32_t)m.Rows()) && PutU32(w.s, (uint32_t)m.Cols())) {
        int cols = m.IsEmpty() ? 0 : m.Cols();
        for (int r = 0; r < m.Rows() && !w.s.Fail(); ++r)
            for (int c = 0; c < cols && !w.s.Fail(); ++c) WriteValue(w, m.Cell(r, c));
    }
    // The depth is undone even after a failure so that Enter stays balanced.
    --w.depth;
}

void WriteField(Writer& w, const CStructField& f, bool withAttachment)
{
    const std::string* name = f.m_name;
    if (name)
        WriteText(w, name->data(), name->size());
    else
        WriteText(w, "", 0);
    WriteValue(w, f.m_value);
    if (!withAttachment) return;
    // The attachment id is the low 16 bits of the attachment's type, 0 meaning none; a present
    // attachment then writes its own bytes.
    uint32_t id = f.m_attachment ? (f.m_attachment->m_type & 0xFFFF) : 0;
    if (PutU32(w.s, id) && f.m_attachment) f.m_attachment->Write(&w.s, 1);
}

void WriteStruct(Writer& w, const CStructValue& st)
{
    if (!Enter(w)) return;
    size_t n = st.Count();
    // The count must stay below the top bit, which is always set here, so a reader expects an
    // attachment id on every field.
    if (n >= kStructExBit) {
        w.s.SetFail();
    } else if (PutU32(w.s, kStructExBit | (uint32_t)n)) {
        for (size_t i = 0; i < n && !w.s.Fail(); ++i) WriteField(w, *st.FieldAt(i), true);
    }
    --w.depth;
}

void WriteValue(Writer& w, const CValue& v)
{
    // The whole tag is written, flag bits included, while the payload is chosen by Type(); the
    // reader switches on the tag's low byte.
    if (!PutU32(w.s, v.Tag())) return;
    switch (v.Type()) {
    case VT_REAL: PutF64(w.s, v.Real()); break;
    case VT_COMPLEX:
        if (PutF64(w.s, v.ComplexRef().re)) PutF64(w.s, v.ComplexRef().im);
        break;
    case VT_MATRIX: WriteMatrix(w, v.Matrix()); break;
    case VT_STRING0: {
        const char* p = v.String0();
        WriteText(w, p, std::strlen(p));
        break;
    }
    case VT_STRING: {
        // When Enter fails, the depth was not raised, so returning skips the decrement.
        if (!Enter(w)) return;
        const CValue* cells = v.Cells();
        uint32_t n = cells ? ValueArrayCount(cells) - 1 : 0;
        if (PutU32(w.s, n))
            for (uint32_t i = 0; i < n && !w.s.Fail(); ++i) WriteValue(w, cells[i]);
        --w.depth;
        break;
    }
    case VT_CHAR: {
        unsigned char b = v.CharCode();
        w.s.WriteExact(&b, 1);
        break;
    }
    case VT_POINTER:
    case VT_HANDLE:
    case VT_CONST_HANDLE:
    case VT_IDENTIFIER: PutU32(w.s, v.Word()); break;  // only the low 32 bits travel
    case VT_STRUCT: WriteStruct(w, v.Struct()); break;
    default: break;  // the tag alone
    }
}

// ---- reading ----

// Every count is checked against the bytes left before anything is allocated for it.
// Bytes already promised to the unread items of enclosing records (at least 4 per value
// record) are not available to the record being read, so hostile nesting cannot make the
// allocations grow faster than the input.
struct Reader {
    // reserved counts bytes promised to unread items of enclosing records, at least 4 per value
    // record.
    CByteStream& s;
    int depth = 0;
    uint64_t reserved = 0;
    bool tooDeep = false;

    uint64_t Available()
    {
        int64_t len = s.GetLength();
        int64_t pos = s.GetPosition();
        // When the length or position is unknown, or the position is at or past the end, nothing
        // is available, so every nonzero count fails.
        if (len < 0 || pos < 0 || pos >= len) return 0;
        uint64_t left = (uint64_t)(len - pos);
        return left > reserved ? left - reserved : 0;
    }
    // Counts and lengths also stay below the stream's total length.
    bool BelowLength(uint64_t n)
    {
        int64_t len = s.GetLength();
        // A length of zero or an unknown length refuses every n, and n must be strictly below the
        // length.
        return len > 0 && n < (uint64_t)len;
    }
    bool Fail()
    {
        s.SetFail();
        return false;
    }
    // A read may start deep in a caller's recursion: the native stack is checked too
    // (on a program's thread the statement then fails with the stack's own error).
    bool Enter()
    {
        if (depth >= MAX_STREAM_NESTING) tooDeep = true;
        // tooDeep stays set once the limit is hit, so every later Enter also fails and
        // ReadValueFromStream reports the flag; a native stack refusal leaves the flag clear.
        if (tooDeep || NestingTooDeep()) return Fail();
        ++depth;
        return true;
    }
};

bool ReadValue(Reader& r, CValue& v);

bool ReadText(Reader& r, std::string& text)
{
    text.clear();
    uint32_t n;
    if (!GetU32(r.s, n)) return false;
    if (n == 0) return true;
    // Example: a length of 100, a position of 40 and 20 reserved bytes leave 40 available, so a
    // length of 50 fails before any resize.
    if (!r.BelowLength(n) || n > r.Available()) return r.Fail();
    text.resize(n);
    if (!r.s.ReadExact(text.data(), n)) {
        text.clear();
        return false;
    }
    return true;
}

// Reads `count` items of at least `minSize` bytes each, keeping the unread ones reserved.
template <class F>
bool ReadItems(Reader& r, uint64_t count, uint64_t minSize, F readItem)
{
    // Example: 3 items of at least 4 bytes reserve 12; each item releases its 4 before it is read,
    // so its own contents may use them; if item 0 fails, i becomes 1 and the other 8 are released,
    // giving back exactly 12.
    r.reserved += count * minSize;
    uint64_t i = 0;
    for (; i < count && !r.s.Fail(); ++i) {
        r.reserved -= minSize;
        if (!readItem(i)) {
            ++i;
            break;
        }
    }
    r.reserved -= (count - i) * minSize;
    return !r.s.Fail();
}

bool ReadMatrix(Reader& r, CValueMatrix& m)
{
    // The matrix is freed first so that any failure leaves it empty.
    m.Free();
    if (!r.Enter()) return false;
    bool ok = false;
    uint32_t rows, cols;
    if (GetU32(r.s, rows) && GetU32(r.s, cols)) {
        uint64_t cells = (uint64_t)rows * cols;
        // Rows and columns must be non-negative as int32 and each below the stream length, and
        // each cell needs at least its 4-byte tag: 10 by 10 needs 400 available bytes.
        if ((int32_t)rows < 0 || (int32_t)cols < 0 || !r.BelowLength(rows) || !r.BelowLength(cols) ||
            cells * 4 > r.Available()) {
            r.Fail();
        } else if (cells == 0) {
            ok = true;
        } else if (!m.Resize((int)rows, (int)cols)) {
            r.Fail();
        } else {
            ok = ReadItems(r, cells, 4, [&](uint64_t k) {
                // Cells are filled in row-major order: k 7 with 3 columns goes to row 2, column 1.
                return ReadValue(r, m.Cell((int)(k / cols), (int)(k % cols)));
            });
        }
    }
    // The depth is restored on every path, pairing with the Enter above.
    --r.depth;
    if (!ok) m.Free();
    return ok;
}

bool ReadField(Reader& r, CStructField& f, bool withAttachment)
{
    std::string name;
    if (!ReadText(r, name)) return false;
    // The name is interned before the value is read, so a field that fails later keeps its name.
    f.m_name = InternName(name);
    if (!ReadValue(r, f.m_value)) return false;
    if (!withAttachment) return true;
    uint32_t id;
    if (!GetU32(r.s, id)) return false;
    // The old attachment is deleted before an id of 0 clears it or a new one is created.
    delete f.m_attachment;
    f.m_attachment = id ? CreateAttachment(&f, id) : nullptr;
    // The attachment reads its own bytes; the fail bit reports its errors.
    if (f.m_attachment) f.m_attachment->Read(&r.s, 1);
    return !r.s.Fail();
}

bool ReadStruct(Reader& r, CStructValue& st)
{
    st.RemoveAll();
    if (!r.Enter()) return false;
    bool ok = false;
    uint32_t word;
    if (GetU32(r.s, word)) {
        uint32_t n = word & ~kStructExBit;
        bool ex = (word & kStructExBit) != 0;
        // name length and value tag, plus the attachment id
        uint64_t minSize = ex ? 12 : 8;
        if (n == 0) {
            ok = true;
        } else if (!r.BelowLength(n) || n * minSize > r.Available()) {
            r.Fail();
        } else {
            const std::string* defaultName = EmptyName();
            ok = ReadItems(r, n, minSize, [&](uint64_t) {
                // Each field is added with the default name before it is read; a failure empties
                // the whole struct below.
                CStructField* f = st.Add(defaultName);
                return ReadField(r, *f, ex);
            });
        }
    }
    --r.depth;
    if (!ok) st.RemoveAll();
    return ok;
}

bool ReadCells(Reader& r, CValue& v, bool binary)
{
    if (!r.Enter()) return false;
    bool ok = false;
    uint32_t n;
    if (GetU32(r.s, n)) {
        if (!r.BelowLength(n) || (uint64_t)n * 4 > r.Available()) {
            r.Fail();
        } else {
            // Cells are read into a scratch array and moved into v only after all n succeed; the
            // scratch array is freed either way.
            CValue* scratch = AllocValueArray(n);
            if (!scratch) {
                r.Fail();
            } else {
                ok = ReadItems(r, n, 4, [&](uint64_t i) { return ReadValue(r, scratch[i]); });
                if (ok) {
                    // The binary bit of the tag chooses a byte string over a character string.
                    CValue* cells = binary ? v.AllocBinaryString(n) : v.AllocString(n);
                    if (!cells)
                        ok = r.Fail();
                    else
                        for (uint32_t i = 0; i < n; ++i) cells[i].Swap(scratch[i]);
                }
                FreeValueArray(scratch);
            }
        }
    }
    --r.depth;
    return ok;
}

bool ReadValue(Reader& r, CValue& v)
{
    uint32_t tag;
    bool ok = GetU32(r.s, tag);
    if (ok) {
        bool binary = (tag & VT_BINARY_BIT) != 0;
        switch (tag & 0xFF) {
        case VT_REAL: {
            double x;
            double* p = v.AsReal();
            // A null from AsReal fails the read instead of writing through it.
            ok = p ? GetF64(r.s, x) : r.Fail();
            if (ok) *p = x;
            break;
        }
        case VT_COMPLEX: {
            double re, im;
            Complex* p = v.AsComplex();
            ok = p ? GetF64(r.s, re) && GetF64(r.s, im) : r.Fail();
            if (ok) *p = Complex{re, im};
            break;
        }
        case VT_MATRIX: {
            CValueMatrix& m = v.GetMatrix();
            // A v that did not become a matrix fails the read.
            ok = v.Type() == VT_MATRIX ? ReadMatrix(r, m) : r.Fail();
            break;
        }
        case VT_STRING0: {
            std::string text;
            ok = ReadText(r, text);
            if (ok && !v.SetString0(text.c_str())) ok = r.Fail();
            break;
        }
        case VT_STRING: ok = ReadCells(r, v, binary); break;
        case VT_CHAR: {
            unsigned char b;
            ok = r.s.ReadExact(&b, 1);
            if (ok) {
                if (binary)
                    v.SetByte();
                else
                    v.SetChar();
                // The payload is set after the type, so it holds the raw byte whichever kind was
                // chosen.
                v.m_payload = b;
            }
            break;
        }
        case VT_POINTER:
        case VT_HANDLE:
        case VT_CONST_HANDLE: {
            // A word from a file is only a number here: it is never used as an address.
            uint32_t word;
            ok = GetU32(r.s, word);
            if (ok) v.SetPointer(reinterpret_cast<const void*>((uintptr_t)word));
            break;
        }
        case VT_IDENTIFIER: {
            uint32_t word;
            ok = GetU32(r.s, word);
            if (ok) v.SetIdentifier(word);
            break;
        }
        case VT_STRUCT: ok = ReadStruct(r, v.MakeStruct()); break;
        // An unknown type reads nothing beyond its tag and leaves v cleared, matching the writer's
        // tag-only default.
        default: v.Clear(); break;
        }
    }
    // Any failure, including one set deep inside a nested record, clears v and leaves the fail bit
    // set, so no caller gets a half-read value.
    if (!ok || r.s.Fail()) {
        r.s.SetFail();
        v.Clear();
        return false;
    }
    return true;
}

}  // namespace

// ---- public entry points -------------------------------------------------

CByteStream& WriteValueToStream(CByteStream& s, const CValue& v)
{
    // The whole value is measured first, so a value that is too deep writes no bytes and only sets
    // the fail bit.
    if (!NestingFits(v, 0)) {
        s.SetFail();
        return s;
    }
    Writer w{s};
    WriteValue(w, v);
    return s;
}

CByteStream& ReadValueFromStream(CByteStream& s, CValue& v, bool* tooDeep)
{
    Reader r{s};
    ReadValue(r, v);
    // The flag lets the caller tell the nesting limit apart from other failures.
    if (tooDeep) *tooDeep = r.tooDeep;
    return s;
}

CByteStream& WriteStreamString(CByteStream& s, const std::string& text)
{
    Writer w{s};
    WriteText(w, text.data(), text.size());
    return s;
}

CByteStream& ReadStreamString(CByteStream& s, std::string& text)
{
    Reader r{s};
    ReadText(r, text);
    return s;
}

CByteStream& WriteStreamComplex(CByteStream& s, const Complex& c)
{
    // Complex numbers are written as two raw doubles, with no tag.
    if (PutF64(s, c.re)) PutF64(s, c.im);
    return s;
}

CByteStream& ReadStreamComplex(CByteStream& s, Complex& c)
{
    double re, im;
    if (GetF64(s, re) && GetF64(s, im)) c = Complex{re, im};
    return s;
}

CByteStream& WriteStreamMatrix(CByteStream& s, const CValueMatrix& m)
{
    Writer w{s};
    WriteMatrix(w, m);
    return s;
}

CByteStream& ReadStreamMatrix(CByteStream& s, CValueMatrix& m)
{
    Reader r{s};
    ReadMatrix(r, m);
    return s;
}

CByteStream& WriteStreamStruct(CByteStream& s, const CStructValue& st)
{
    Writer w{s};
    WriteStruct(w, st);
    return s;
}

CByteStream& ReadStreamStruct(CByteStream& s, CStructValue& st)
{
    Reader r{s};
    ReadStruct(r, st);
    return s;
}

CByteStream& WriteStreamField(CByteStream& s, const CStructField& f)
{
    Writer w{s};
    // Fields are written with an attachment id, which ReadStreamFieldEx expects when reading them
    // back.
    WriteField(w, f, true);
    return s;
}

CByteStream& ReadStreamField(CByteStream& s, CStructField& f)
{
    Reader r{s};
    ReadField(r, f, false);
    return s;
}

CByteStream& ReadStreamFieldEx(CByteStream& s, CStructField& f)
{
    Reader r{s};
    ReadField(r, f, true);
    return s;
}
