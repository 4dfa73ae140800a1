#include "finder/hotspot_record.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "base/text.h"
#include "finder/code_page_text.h"
#include "platform/codepage.h"

namespace {

// A text starts where the one before it ends, so only ends are stored: with ends 5, 12, 12 the
// second text is bytes 5 to 11 and the third is empty.
size_t Begin(const HotspotTextEnds& ends, size_t index)
{
    return index == 0 ? 0 : ends[index - 1];
}

bool Filled(const HotspotTextEnds& ends, HotspotField field)
{
    const size_t index = static_cast<size_t>(field);
    return ends[index] > Begin(ends, index);
}

}  // namespace

CHotspotRecord::~CHotspotRecord()
{
    ReleaseOwnText();
}

CHotspotRecord::CHotspotRecord(CHotspotRecord&& other) noexcept
    : text_(std::exchange(other.text_, nullptr)),
      ends_(std::exchange(other.ends_, {})),
      id_(other.id_),
      eqaEnabled_(other.eqaEnabled_),
      ownsText_(std::exchange(other.ownsText_, false))
{}

CHotspotRecord& CHotspotRecord::operator=(CHotspotRecord&& other) noexcept
{
    // Without this test a self-move would delete the block before taking it over.
    if (this != &other) {
        ReleaseOwnText();
        text_ = std::exchange(other.text_, nullptr);
        ends_ = std::exchange(other.ends_, {});
        id_ = other.id_;
        eqaEnabled_ = other.eqaEnabled_;
        ownsText_ = std::exchange(other.ownsText_, false);
    }
    return *this;
}

// Leaves ends_ as it was: a caller that goes on using the record must set it along with the new
// text_.
void CHotspotRecord::ReleaseOwnText()
{
    if (ownsText_)
        delete[] text_;
    text_ = nullptr;
    ownsText_ = false;
}

std::string_view CHotspotRecord::Bytes(HotspotField field) const
{
    const size_t index = static_cast<size_t>(field);
    const size_t begin = Begin(ends_, index);
    if (!text_)
        return {};
    return std::string_view(text_ + begin, ends_[index] - begin);
}

std::u16string CHotspotRecord::Text(HotspotField field) const
{
    return CodePageText(Bytes(field));
}

void CHotspotRecord::SetBytes(const std::array<std::string_view, kHotspotTextFields>& texts)
{
    // Twelve texts of at most 4096 bytes make 49152, which the uint16_t ends can hold; a product
    // above 65535 would wrap them.
    size_t total = 0;
    for (const auto& text : texts)
        total += std::min(text.size(), kHotspotMaxFieldChars);
    auto block = std::make_unique<char[]>(std::max<size_t>(total, 1));
    HotspotTextEnds ends{};
    size_t end = 0;
    for (size_t i = 0; i < kHotspotTextFields; ++i) {
        const std::string_view text = texts[i].substr(0, kHotspotMaxFieldChars);
        std::copy(text.begin(), text.end(), block.get() + end);
        end += text.size();
        ends[i] = static_cast<uint16_t>(end);
    }
    // The texts may be views of the old block: it goes only now.
    ReleaseOwnText();
    text_ = block.release();
    ownsText_ = true;
    ends_ = ends;
}

// The other texts are viewed where they lie and copied along, so a record on shared texts comes
// out owning a block.
void CHotspotRecord::SetText(HotspotField field, std::u16string_view text)
{
    const std::string bytes = ToAnsi(text);
    std::array<std::string_view, kHotspotTextFields> texts;
    for (size_t i = 0; i < kHotspotTextFields; ++i)
        texts[i] = Bytes(static_cast<HotspotField>(i));
    texts[static_cast<size_t>(field)] = bytes;
    SetBytes(texts);
}

void CHotspotRecord::SetSharedTexts(const char* block, const HotspotTextEnds& ends)
{
    ReleaseOwnText();
    text_ = block;
    ends_ = ends;
}

bool CHotspotRecord::IsComplete(const HotspotTextEnds& ends)
{
    return Filled(ends, HotspotField::LocationName) && Filled(ends, HotspotField::LocationType) &&
           Filled(ends, HotspotField::StreetAddress) && Filled(ends, HotspotField::Ssids) &&
           Filled(ends, HotspotField::Region) && Filled(ends, HotspotField::Operator);
}

bool CHotspotRecord::IsComplete() const
{
    return IsComplete(ends_);
}

bool CHotspotRecord::MatchesSearch(std::u16string_view text) const
{
    return MatchesSearch(CSearchPattern(text));
}

bool CHotspotRecord::MatchesSearch(const CSearchPattern& pattern) const
{
    // An empty pattern matches nothing here, so a caller for whom it means "no search" has to test
    // for it first, as CHotspotView::ApplyFilters does.
    if (pattern.Empty())
        return false;
    for (const HotspotField field : kHotspotSearchedFields)
        if (pattern.OccursIn(Text(field)))
            return true;
    return false;
}

int CHotspotRecord::CompareRecords(const CHotspotRecord& a, const CHotspotRecord& b)
{
    int order = CompareNoCase(a.LocationName(), b.LocationName());
    if (order == 0)
        order = CompareNoCase(a.Description(), b.Description());
    if (order == 0)
        order = CompareNoCase(a.StreetAddress(), b.StreetAddress());
    return order;
}
