#include "finder/text_arena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>

#include "finder/large_pages.h"

namespace {

size_t PageSize()
{
    static const size_t size = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

size_t RoundUpToPage(size_t bytes)
{
    const size_t page = PageSize();
    // With pages of 4096 bytes, 1 gives 4096, 4097 gives 8192 and 0 stays 0.
    return (bytes + page - 1) / page * page;
}

}  // namespace

CTextArena::CTextArena(size_t capacity) : capacity_(capacity), mapped_(RoundUpToPage(capacity))
{
    // mmap refuses a length of zero, so an arena without capacity holds no mapping.
    if (mapped_ == 0)
        return;
    void* memory = ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throw std::bad_alloc();
    data_ = static_cast<char*>(memory);
    AdviseLargePages(data_, mapped_);
}

CTextArena::~CTextArena()
{
    Release();
}

CTextArena::CTextArena(CTextArena&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, 0))
{}

CTextArena& CTextArena::operator=(CTextArena&& other) noexcept
{
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

void CTextArena::Release()
{
    if (data_)
        ::munmap(data_, mapped_);
    data_ = nullptr;
    size_ = capacity_ = mapped_ = 0;
}

char* CTextArena::Extend(size_t count)
{
    // Comparing with the room left cannot overflow, as size_ + count could.
    if (count > capacity_ - size_)
        throw std::length_error("text arena full");
    char* at = data_ + size_;
    size_ += count;
    return at;
}

void CTextArena::Truncate(size_t size)
{
    if (size < size_)
        size_ = size;
}

void CTextArena::Finish()
{
    const size_t kept = RoundUpToPage(size_);
    if (kept < mapped_) {
        ::munmap(data_ + kept, mapped_ - kept);
        mapped_ = kept;
    }
    capacity_ = size_;
    // Nothing was kept, so the whole mapping is gone; null stops Release from unmapping it again.
    if (mapped_ == 0)
        data_ = nullptr;
}
