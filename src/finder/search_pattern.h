#pragma once
// The search box's text prepared once for a pass over many records: the
// search folds only the ASCII letters A-Z to a-z.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Which characters and which pairs of neighbouring characters a text holds,
// ASCII case folded, as bits: a record can hold a pattern only when it has
// every bit of the pattern. Letters and digits have a bit of their own.
struct SearchMasks {
    uint64_t chars = 0;
    std::array<uint64_t, 4> pairs{};

    void Add(std::u16string_view text);
    bool Covers(const SearchMasks& wanted) const;
};

class CSearchPattern {
public:
    explicit CSearchPattern(std::u16string_view text);

    bool Empty() const { return folded_.empty(); }
    const std::u16string& Text() const { return text_; }
    // True when the text holds the character that separates a record's fields.
    bool HoldsZero() const { return holdsZero_; }
    // Whether the pattern occurs in the text, ASCII case folded.
    bool OccursIn(std::u16string_view text) const;

    // What a text must hold to hold the pattern; usable only when UsesMasks.
    const SearchMasks& Masks() const { return masks_; }
    bool UsesMasks() const { return !folded_.empty() && !holdsZero_; }
    // A single letter or digit: holding its bit is holding the pattern.
    bool MasksDecide() const { return decided_; }

private:
    std::u16string text_;
    std::u16string folded_;
    bool holdsZero_ = false;
    bool decided_ = false;
    SearchMasks masks_;
};
