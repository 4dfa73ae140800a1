#pragma once
// Memory that held a user name or password in clear is overwritten with
// zeros before it is released.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Overwrites with zeros in a way the compiler does not drop.
void SecureWipe(void* data, std::size_t size);

// Tests only: told of every block that ZeroingAllocator hands out, and of
// every block it takes back, just before that block is wiped.
class ISecretMemoryObserver {
public:
    virtual ~ISecretMemoryObserver() = default;
    virtual void Allocated(const void* block, std::size_t size) = 0;
    virtual void Releasing(const void* block, std::size_t size) = 0;
};
// None (the default) tells no one.
void SetSecretMemoryObserverForTesting(ISecretMemoryObserver* observer);
void NoteSecretBlockAllocated(const void* block, std::size_t size);
void NoteSecretBlockReleasing(const void* block, std::size_t size);

// Clears every block it hands back, so a growing vector leaves no copies behind.
template <typename T>
struct ZeroingAllocator {
    using value_type = T;
    ZeroingAllocator() = default;
    template <typename U>
    ZeroingAllocator(const ZeroingAllocator<U>&) noexcept
    {}
    T* allocate(std::size_t n)
    {
        T* block = std::allocator<T>().allocate(n);
        NoteSecretBlockAllocated(block, n * sizeof(T));
        return block;
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        NoteSecretBlockReleasing(p, n * sizeof(T));
        SecureWipe(p, n * sizeof(T));
        std::allocator<T>().deallocate(p, n);
    }
    template <typename U>
    bool operator==(const ZeroingAllocator<U>&) const noexcept
    {
        return true;
    }
};

using SecretBytes = std::vector<std::uint8_t, ZeroingAllocator<std::uint8_t>>;
// Wide text whose every buffer is cleared when it is released.
using SecretText = std::basic_string<char16_t, std::char_traits<char16_t>, ZeroingAllocator<char16_t>>;
// The same for byte text (UTF-8, or the ANSI code page of post bodies).
using SecretUtf8 = std::basic_string<char, std::char_traits<char>, ZeroingAllocator<char>>;

// Clears a string's whole buffer (short strings live inside the object,
// where no allocator sees them) and empties it.
template <typename String>
void WipeString(String& text)
{
    SecureWipe(text.data(), text.capacity() * sizeof(typename String::value_type));
    text.clear();
}

// Gives a secret string's memory back now: a buffer of its own goes back
// through the wiping allocator, a short text kept inside the object is
// wiped in place.
template <typename String>
void ReleaseSecretString(String& text)
{
    const auto object = reinterpret_cast<std::uintptr_t>(&text);
    const auto data = reinterpret_cast<std::uintptr_t>(text.data());
    if (data >= object && data < object + sizeof(String))
        WipeString(text);
    else
        String().swap(text);
}
