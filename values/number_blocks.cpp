#include "values/number_blocks.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Every block starts with this record, just before its data. A mapped block
// has its data 64 bytes into the mapping.
struct CBlockHead {
    size_t mapped;    // bytes of the mapping; 0 for a heap block
    size_t capacity;  // bytes the data may take
    size_t dirty;     // the data past this many bytes is still the system's zeros
    size_t unused;
};
static_assert(sizeof(CBlockHead) == 32);
constexpr size_t kHeapLead = sizeof(CBlockHead);
constexpr size_t kMapLead = 64;

constexpr size_t kHuge = (size_t)2 << 20;
// Blocks from this size on are mapped (in the sanitizer builds every block
// comes from the heap, where overruns are caught).
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kMapMin = SIZE_MAX;
#else
constexpr size_t kMapMin = (size_t)1 << 20;
#endif
// What a thread keeps of the mapped blocks freed on it.
constexpr size_t kKeepBytes = (size_t)1 << 30;
constexpr int kKeepCount = 4;

CBlockHead* HeadOf(const void* p)
{
    return reinterpret_cast<CBlockHead*>(static_cast<char*>(const_cast<void*>(p)) - sizeof(CBlockHead));
}

char* MapBase(void* p) { return static_cast<char*>(p) - kMapLead; }

size_t MappedLength(size_t bytes)
{
    if (bytes > SIZE_MAX - kMapLead - kHuge) return 0;
    return (bytes + kMapLead + kHuge - 1) & ~(kHuge - 1);
}

// len bytes of fresh zero pages on a 2 MB boundary, with huge pages asked
// for (the system may decline); null when refused.
char* MapAligned(size_t len)
{
    void* raw = mmap(nullptr, len + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    char* r = static_cast<char*>(raw);
    char* base = reinterpret_cast<char*>(((uintptr_t)r + kHuge - 1) & ~(uintptr_t)(kHuge - 1));
    if (base > r) munmap(r, (size_t)(base - r));
    const size_t tail = (size_t)(r + len + kHuge - (base + len));
    if (tail) munmap(base + len, tail);
    madvise(base, len, MADV_HUGEPAGE);
    return base;
}

void* Finish(char* base, size_t len, size_t bytes)
{
    void* p = base + kMapLead;
    CBlockHead* h = HeadOf(p);
    h->mapped = len;
    h->capacity = len - kMapLead;
    h->dirty = bytes;
    return p;
}

void* MapBlock(size_t bytes)
{
    const size_t len = MappedLength(bytes);
    char* base = len ? MapAligned(len) : nullptr;
    return base ? Finish(base, len, bytes) : nullptr;
}

void Unmap(void* p) { munmap(MapBase(p), HeadOf(p)->mapped); }

struct CKeptBlocks {
    void* blocks[kKeepCount] = {};
    size_t bytes = 0;
    void Drop()
    {
        for (void*& p : blocks)
            if (p) {
                Unmap(p);
                p = nullptr;
            }
        bytes = 0;
    }
    ~CKeptBlocks();
};
thread_local CKeptBlocks t_kept;
// Set once the thread's keep is gone: blocks freed later go straight back.
__thread bool t_keptGone __attribute__((tls_model("initial-exec"))) = false;

CKeptBlocks::~CKeptBlocks()
{
    t_keptGone = true;
    Drop();
}

// A kept block that holds bytes and not twice as many, out of the keep.
void* TakeKept(size_t bytes)
{
    if (t_keptGone) return nullptr;
    CKeptBlocks& k = t_kept;
    for (void*& p : k.blocks)
        if (p) {
            const size_t cap = HeadOf(p)->capacity;
            if (cap >= bytes && cap / 2 <= bytes) {
                void* q = p;
                p = nullptr;
                k.bytes -= HeadOf(q)->mapped;
                return q;
            }
        }
    return nullptr;
}

bool Keep(void* p)
{
    const size_t len = HeadOf(p)->mapped;
    if (t_keptGone || len > kKeepBytes) return false;
    CKeptBlocks& k = t_kept;
    // The oldest block makes room: the newest are the likeliest sizes.
    int slot = 0;
    for (int i = 0; i < kKeepCount; ++i)
        if (!k.blocks[i]) {
            slot = i;
            break;
        }
    if (k.blocks[slot]) {
        k.bytes -= HeadOf(k.blocks[slot])->mapped;
        Unmap(k.blocks[slot]);
        k.blocks[slot] = nullptr;
    }
    for (int i = 0; i < kKeepCount && k.bytes + len > kKeepBytes; ++i)
        if (k.blocks[i]) {
            k.bytes -= HeadOf(k.blocks[i])->mapped;
            Unmap(k.blocks[i]);
            k.blocks[i] = nullptr;
        }
    k.blocks[slot] = p;
    k.bytes += len;
    return true;
}

void* HeapBlock(size_t bytes, bool zero)
{
    if (bytes > SIZE_MAX - kHeapLead) return nullptr;
    void* raw = zero ? std::calloc(1, kHeapLead + bytes) : std::malloc(kHeapLead + bytes);
    if (!raw) return nullptr;
    void* p = static_cast<char*>(raw) + kHeapLead;
    CBlockHead* h = HeadOf(p);
    h->mapped = 0;
    h->capacity = bytes;
    h->dirty = bytes;
    return p;
}

}  // namespace

void* AllocNumberBlock(size_t bytes)
{
    if (bytes == 0) bytes = 1;
    if (bytes < kMapMin) return HeapBlock(bytes, false);
    if (void* p = TakeKept(bytes)) {
        CBlockHead* h = HeadOf(p);
        if (h->dirty < bytes) h->dirty = bytes;
        return p;
    }
    return MapBlock(bytes);
}

void* AllocZeroNumberBlock(size_t bytes)
{
    if (bytes == 0) bytes = 1;
    if (bytes < kMapMin) return HeapBlock(bytes, true);
    if (void* p = TakeKept(bytes)) {
        CBlockHead* h = HeadOf(p);
        std::memset(p, 0, h->dirty < bytes ? h->dirty : bytes);
        if (h->dirty < bytes) h->dirty = bytes;
        return p;
    }
    return MapBlock(bytes);
}

void* GrowNumberBlock(void* p, size_t had, size_t bytes)
{
    if (!p) return AllocZeroNumberBlock(bytes);
    CBlockHead* h = HeadOf(p);
    if (bytes <= h->capacity) {
        if (bytes > had) {
            const size_t end = h->mapped && h->dirty < bytes ? h->dirty : bytes;
            if (end > had) std::memset(static_cast<char*>(p) + had, 0, end - had);
            if (h->dirty < bytes) h->dirty = bytes;
        }
        return p;
    }
    if (!h->mapped) {
        if (bytes >= kMapMin) {
            void* q = AllocZeroNumberBlock(bytes);
            if (!q) return nullptr;
            std::memcpy(q, p, had);
            FreeNumberBlock(p);
            return q;
        }
        void* raw = std::realloc(static_cast<char*>(p) - kHeapLead, kHeapLead + bytes);
        if (!raw) return nullptr;
        void* q = static_cast<char*>(raw) + kHeapLead;
        std::memset(static_cast<char*>(q) + had, 0, bytes - had);
        CBlockHead* hq = HeadOf(q);
        hq->capacity = hq->dirty = bytes;
        return q;
    }
    // The block's own slack gets its zeros; the pages added after it are fresh.
    const size_t len = MappedLength(bytes), oldLen = h->mapped;
    if (!len) return nullptr;
    if (h->dirty > had) std::memset(static_cast<char*>(p) + had, 0, h->dirty - had);
    h->dirty = had;
    char* base = MapBase(p);
    void* grown = mremap(base, oldLen, len, 0);
    if (grown == MAP_FAILED) {
        // Elsewhere: a fresh aligned region, the old pages moved onto its start.
        char* to = MapAligned(len);
        if (!to) return nullptr;
        grown = mremap(base, oldLen, oldLen, MREMAP_MAYMOVE | MREMAP_FIXED, to);
        if (grown == MAP_FAILED) {
            munmap(to, len);
            return nullptr;
        }
    } else {
        madvise(base + oldLen, len - oldLen, MADV_HUGEPAGE);
    }
    return Finish(static_cast<char*>(grown), len, bytes);
}

void FreeNumberBlock(void* p)
{
    if (!p) return;
    CBlockHead* h = HeadOf(p);
    if (!h->mapped) {
        std::free(static_cast<char*>(p) - kHeapLead);
        return;
    }
    if (!Keep(p)) Unmap(p);
}

void DropKeptNumberBlocks()
{
    if (!t_keptGone) t_kept.Drop();
}

size_t NumberBlockCapacity(const void* p) { return p ? HeadOf(p)->capacity : 0; }
