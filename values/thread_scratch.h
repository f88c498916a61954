#pragma once

#include <new>

// A per-thread object handed out where the heap has just refused: it is made
// in the thread's own static storage at its first use, and no end is
// registered with the thread (that registration allocates, which fails the
// process when the heap refuses). It is never destroyed: whoever takes it
// empties it first, and so it holds nothing once a caller is done with it.
template <class T>
T& ThreadScratch()
{
    alignas(T) static __thread unsigned char storage[sizeof(T)];
    static __thread bool made = false;
    if (!made) {
        new (storage) T();
        made = true;
    }
    return *std::launder(reinterpret_cast<T*>(storage));
}
