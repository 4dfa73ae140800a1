#pragma once
// Registry values to write and values read back. The name is borrowed: the
// caller's string must outlive the object.
#include <cstdint>
#include <string>

#include "platform/machine_store.h"
#include "platform/protect_memory.h"

class CRegValueData {
public:
    explicit CRegValueData(const char16_t* name) : name_(name) {}
    virtual ~CRegValueData() = default;
    CRegValueData(const CRegValueData&) = delete;
    CRegValueData& operator=(const CRegValueData&) = delete;

    virtual std::uint32_t Type() const = 0;
    virtual const std::uint8_t* Data() const = 0;
    virtual std::uint32_t Size() const = 0;

    const char16_t* Name() const { return name_; }

private:
    const char16_t* name_;
};

// REG_SZ: the characters and their terminator, UTF-16LE.
class CRegString : public CRegValueData {
public:
    CRegString(const char16_t* name, std::u16string text);
    std::uint32_t Type() const override { return REG_SZ; }
    const std::uint8_t* Data() const override;
    std::uint32_t Size() const override;
    const std::u16string& Text() const { return text_; }

private:
    std::u16string text_;
};

class CRegDWord : public CRegValueData {
public:
    CRegDWord(const char16_t* name, std::uint32_t value);
    std::uint32_t Type() const override { return REG_DWORD; }
    const std::uint8_t* Data() const override { return bytes_; }
    std::uint32_t Size() const override { return sizeof bytes_; }
    std::uint32_t Value() const;

private:
    std::uint8_t bytes_[4];
};

// REG_BINARY. Borrowed: keeps the caller's pointer and never frees it. Not
// borrowed: copies the bytes, and clears the copy when destroyed.
class CRegBlob : public CRegValueData {
public:
    CRegBlob(const char16_t* name, const std::uint8_t* bytes, std::uint32_t count, bool borrowed);
    std::uint32_t Type() const override { return REG_BINARY; }
    const std::uint8_t* Data() const override { return data_; }
    std::uint32_t Size() const override { return count_; }

private:
    SecretBytes copy_;
    const std::uint8_t* data_;
    std::uint32_t count_;
};
