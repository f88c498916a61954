#pragma once
// Memory for arrays of numbers: packed matrices and the work arrays of the
// numeric routines.
//
// A large block is mapped straight from the system on 2 MB boundaries with
// transparent huge pages asked for where the system offers them, so that a
// fresh result faults in one page per 2 MB instead of one per 4 KB. A large
// block freed on a thread waits there for the next block of about its size:
// a loop of whole-matrix statements frees a result of the size it makes
// next. A block fresh from the system is its zero pages, which cost nothing
// until touched. Small blocks come from the heap.
#include <cstddef>
#include <new>
#include <vector>

// A block of at least `bytes`, its contents unset; 64-byte aligned when
// mapped, 16 otherwise. Null when the system refuses.
void* AllocNumberBlock(size_t bytes);
// The same with every byte 0 (a fresh mapping where no kept block serves).
void* AllocZeroNumberBlock(size_t bytes);
// Makes block p, whose first `had` bytes are in use, hold `bytes` (at least
// had), the bytes past `had` 0 and the first `had` kept. A large block grows
// where it lies or is moved by its page tables (nothing copied); a small one
// may be copied into a new block. Null (p unchanged) when the system refuses.
void* GrowNumberBlock(void* p, size_t had, size_t bytes);
// p from these functions, or null.
void FreeNumberBlock(void* p);
// The blocks this thread keeps go back to the system.
void DropKeptNumberBlocks();
// Bytes the block can hold.
size_t NumberBlockCapacity(const void* p);

// A work array of n numbers of type T in a number block, freed with the object.
template <class T>
class CNumberArray {
public:
    CNumberArray() = default;
    explicit CNumberArray(size_t n, bool zero = false) { Reset(n, zero); }
    CNumberArray(const CNumberArray&) = delete;
    CNumberArray& operator=(const CNumberArray&) = delete;
    ~CNumberArray() { FreeNumberBlock(m_p); }
    // False (empty) when the system refuses.
    bool Reset(size_t n, bool zero = false)
    {
        FreeNumberBlock(m_p);
        m_p = nullptr;
        if (n == 0 || n > (size_t)-1 / sizeof(T)) return n == 0;
        m_p = static_cast<T*>(zero ? AllocZeroNumberBlock(n * sizeof(T)) : AllocNumberBlock(n * sizeof(T)));
        return m_p != nullptr;
    }
    T* get() const { return m_p; }
    T& operator[](size_t i) const { return m_p[i]; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

// Number blocks behind a std::vector: a large array comes from the blocks the
// thread keeps, or from huge pages, instead of a fresh 4 KB page at a time.
template <class T>
struct NumberBlockAllocator {
    using value_type = T;
    NumberBlockAllocator() = default;
    template <class U>
    NumberBlockAllocator(const NumberBlockAllocator<U>&)
    {
    }
    T* allocate(size_t n)
    {
        if (n > (size_t)-1 / sizeof(T)) throw std::bad_array_new_length();
        void* p = AllocNumberBlock(n * sizeof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { FreeNumberBlock(p); }
    template <class U>
    bool operator==(const NumberBlockAllocator<U>&) const
    {
        return true;
    }
};
using NumberVector = std::vector<double, NumberBlockAllocator<double>>;
