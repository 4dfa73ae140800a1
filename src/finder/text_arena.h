#pragma once
// Room for texts that are written once, front to back, and never move. The
// largest size they can reach is reserved at once; only the pages written
// take memory, and Finish gives the unused end back to the system.
#include <cstddef>

class CTextArena {
public:
    CTextArena() = default;
    // Throws std::bad_alloc when the room cannot be reserved.
    explicit CTextArena(size_t capacity);
    ~CTextArena();
    CTextArena(CTextArena&& other) noexcept;
    CTextArena& operator=(CTextArena&& other) noexcept;
    CTextArena(const CTextArena&) = delete;
    CTextArena& operator=(const CTextArena&) = delete;

    char* Data() const { return data_; }
    size_t Size() const { return size_; }
    size_t Room() const { return capacity_ - size_; }
    // Adds count bytes at the end for the caller to write; throws
    // std::length_error beyond the capacity.
    char* Extend(size_t count);
    // Drops the bytes from size on.
    void Truncate(size_t size);
    // No more bytes will be added.
    void Finish();

private:
    void Release();

    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
    size_t mapped_ = 0;
};
