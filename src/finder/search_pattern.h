#pragma once
// The search box's text prepared once for a pass over many records: the
// search folds only the ASCII letters A-Z to a-z.
#include <cstdint>
#include <string>
#include <string_view>

class CSearchPattern {
public:
    explicit CSearchPattern(std::u16string_view text);

    bool Empty() const { return folded_.empty(); }
    const std::u16string& Text() const { return text_; }
    // The text ASCII case folded.
    const std::u16string& Folded() const { return folded_; }
    // True when the text holds a zero character.
    bool HoldsZero() const { return holdsZero_; }
    // Whether the pattern occurs in the text, ASCII case folded.
    bool OccursIn(std::u16string_view text) const;

private:
    std::u16string text_;
    std::u16string folded_;
    bool holdsZero_ = false;
};
