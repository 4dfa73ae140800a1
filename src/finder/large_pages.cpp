#include "finder/large_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>

namespace {

constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
// Smaller room comes from the heap, where it may find pages already taken.
constexpr size_t kMappedFrom = size_t{256} << 10;

uintptr_t PageSize()
{
    static const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    return page;
}

uintptr_t RoundUp(uintptr_t value, uintptr_t unit)
{
    return (value + unit - 1) / unit * unit;
}

// Advises the whole pages of [data, data + bytes).
void AdviseWholePages(const void* data, size_t bytes, int advice)
{
    const uintptr_t page = PageSize();
    const auto begin = reinterpret_cast<uintptr_t>(data);
    const uintptr_t first = RoundUp(begin, page);
    const uintptr_t end = (begin + bytes) / page * page;
    if (end > first)
        ::madvise(reinterpret_cast<void*>(first), end - first, advice);
}

}  // namespace

void AdviseLargePages(const void* data, size_t bytes)
{
    AdviseWholePages(data, bytes, MADV_HUGEPAGE);
}

void ReleasePages(const void* data, size_t bytes)
{
    AdviseWholePages(data, bytes, MADV_DONTNEED);
}

void* AllocateAligned(size_t bytes)
{
    if (bytes < kMappedFrom)
        return ::operator new(bytes);
    // Mapped with a large page to spare, then cut to the boundary.
    const uintptr_t length = RoundUp(bytes, PageSize());
    void* mapped = ::mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = RoundUp(start, kLargePage);
    if (aligned > start)
        ::munmap(mapped, aligned - start);
    const uintptr_t end = start + length + kLargePage;
    if (end > aligned + length)
        ::munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    // All of it is written soon: one call takes the pages that a fault
    // each would take one by one.
    ::madvise(reinterpret_cast<void*>(aligned), length, MADV_POPULATE_WRITE);
    return reinterpret_cast<void*>(aligned);
}

void FreeAligned(void* memory, size_t bytes)
{
    if (bytes < kMappedFrom)
        ::operator delete(memory);
    else
        ::munmap(memory, RoundUp(bytes, PageSize()));
}
