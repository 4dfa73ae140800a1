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
