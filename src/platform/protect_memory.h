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

// Clears every block it hands back, so a growing vector leaves no copies behind.
template <typename T>
struct ZeroingAllocator {
    using value_type = T;
    ZeroingAllocator() = default;
    template <typename U>
    ZeroingAllocator(const ZeroingAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, std::size_t n) noexcept
    {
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
// The same for UTF-8 text.
using SecretUtf8 = std::basic_string<char, std::char_traits<char>, ZeroingAllocator<char>>;

// Clears a string's whole buffer (short strings live inside the object,
// where no allocator sees them) and empties it.
template <typename String>
void WipeString(String& text)
{
    SecureWipe(text.data(), text.capacity() * sizeof(typename String::value_type));
    text.clear();
}
