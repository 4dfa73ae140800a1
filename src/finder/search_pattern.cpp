/*
 * Folds a search text once, then looks for it in other texts without making folded copies of them.
 * A start is tried by its first and last characters, eight starts at a time with SSE2, and the
 * characters between are compared only where both match.
 */
#include "finder/search_pattern.h"

#include "base/text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

char16_t UpperAscii(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// Characters 1 to m-2 of the folded pattern against the text at pos.
bool MiddleMatches(const char16_t* text, const std::u16string& folded)
{
    // A pattern of one or two characters has no middle and passes.
    for (size_t k = 1; k + 1 < folded.size(); ++k)
        if (FoldAscii(text[k]) != folded[k])
            return false;
    return true;
}

}  // namespace

CSearchPattern::CSearchPattern(std::u16string_view text) : text_(text)
{
    folded_.reserve(text.size());
    for (const char16_t c : text) {
        folded_ += FoldAscii(c);
        if (c == u'\0')
            holdsZero_ = true;
    }
}

bool CSearchPattern::OccursIn(std::u16string_view text) const
{
    const size_t m = folded_.size();
    const size_t n = text.size();
    // An empty pattern occurs nowhere; leaving here also keeps m - 1 from wrapping.
    if (m == 0 || n < m)
        return false;
    const char16_t first = folded_[0];
    const char16_t last = folded_[m - 1];
    const char16_t* data = text.data();
    size_t i = 0;
#if defined(__SSE2__)
    // Looks at eight positions at a time: a position is a candidate when its
    // first and its last character match in either case.
    const __m128i firstLower = _mm_set1_epi16(static_cast<short>(first));
    const __m128i firstUpper = _mm_set1_epi16(static_cast<short>(UpperAscii(first)));
    const __m128i lastLower = _mm_set1_epi16(static_cast<short>(last));
    const __m128i lastUpper = _mm_set1_epi16(static_cast<short>(UpperAscii(last)));
    // The tail load reads up to i + m - 1 + 8, which must not pass n: with m = 3 and n = 12 one
    // step covers starts 0 to 7, and the plain loop tries 8 and 9.
    for (; i + m - 1 + 8 <= n; i += 8) {
        const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + m - 1));
        const __m128i headHit = _mm_or_si128(_mm_cmpeq_epi16(head, firstLower), _mm_cmpeq_epi16(head, firstUpper));
        const __m128i tailHit = _mm_or_si128(_mm_cmpeq_epi16(tail, lastLower), _mm_cmpeq_epi16(tail, lastUpper));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(headHit, tailHit)));
        while (mask != 0) {
            const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
            // Each character owns two mask bits, so bit 6 means start i + 3; both are cleared
            // before the next candidate.
            if (MiddleMatches(data + i + bit / 2, folded_))
                return true;
            mask &= ~(3u << bit);
        }
    }
#endif
    for (; i + m <= n; ++i)
        if (FoldAscii(data[i]) == first && FoldAscii(data[i + m - 1]) == last && MiddleMatches(data + i, folded_))
            return true;
    return false;
}
