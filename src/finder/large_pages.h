#pragma once
// The list's large arrays are written once, front to back or all over:
// with large pages they take one page fault where small ones take five
// hundred, and a fault is dear on a virtual machine.
#include <cstddef>
#include <vector>

// Asks for large pages behind the whole pages of [data, data + bytes) that
// are not yet written; only a hint, which the system may ignore.
void AdviseLargePages(const void* data, size_t bytes);

// Room for more elements at the end of vector, in large pages.
template <typename T>
void ReserveInLargePages(std::vector<T>& vector, size_t more)
{
    vector.reserve(vector.size() + more);
    AdviseLargePages(vector.data() + vector.size(), (vector.capacity() - vector.size()) * sizeof(T));
}

// Gives the system back the whole pages of vector's room beyond its
// elements, which may have been taken with a large page that the elements
// only began; writing there later takes fresh pages.
void ReleasePages(const void* data, size_t bytes);
template <typename T>
void ReleaseUnusedRoom(std::vector<T>& vector)
{
    ReleasePages(vector.data() + vector.size(), (vector.capacity() - vector.size()) * sizeof(T));
}

// Room for an array filled to its size once made: larger room is mapped
// on its own, its pages taken at once, and from a large page's boundary on,
// so that all of it but its tail (less than a large page) can lie in
// large pages; smaller room comes from the heap.
void* AllocateAligned(size_t bytes);
void FreeAligned(void* memory, size_t bytes);

template <typename T>
struct CLargePageAllocator {
    using value_type = T;

    CLargePageAllocator() = default;
    template <typename U>
    CLargePageAllocator(const CLargePageAllocator<U>&)
    {}
    T* allocate(size_t count) { return static_cast<T*>(AllocateAligned(count * sizeof(T))); }
    void deallocate(T* memory, size_t count) { FreeAligned(memory, count * sizeof(T)); }
    friend bool operator==(const CLargePageAllocator&, const CLargePageAllocator&) { return true; }
};

// An array filled to its size once made.
template <typename T>
using FilledArray = std::vector<T, CLargePageAllocator<T>>;
