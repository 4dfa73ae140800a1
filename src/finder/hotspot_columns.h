#pragma once
// What each column of the hotspot list file holds, and how a field's bytes
// are trimmed: shared by the list's reader and the check of a download.
#include <array>
#include <string_view>

#include "finder/csv_reader.h"
#include "finder/hotspot_record.h"

inline constexpr int kSkipColumn = -1;
inline constexpr int kIdColumn = -2;
inline constexpr int kEqaColumn = -3;

// What each column of the file holds.
inline constexpr std::array<int, 15> kColumns = {
    kIdColumn,
    static_cast<int>(HotspotField::LocationType),
    static_cast<int>(HotspotField::LocationName),
    static_cast<int>(HotspotField::StreetAddress),
    static_cast<int>(HotspotField::AddressLine2),
    static_cast<int>(HotspotField::Description),
    static_cast<int>(HotspotField::LastUpdated),
    static_cast<int>(HotspotField::AddressLine3),
    kSkipColumn,
    static_cast<int>(HotspotField::Ssids),
    kEqaColumn,
    static_cast<int>(HotspotField::Column11),
    static_cast<int>(HotspotField::Operator),
    static_cast<int>(HotspotField::Region),
    static_cast<int>(HotspotField::Column14),
};

inline bool IsTrimmed(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// The trimmed characters are ASCII and the code page keeps ASCII as it is,
// so trimming the bytes before converting them gives the same text.
inline std::string_view TrimBytes(const CsvField& field)
{
    const char* begin = field.data;
    const char* end = field.data + field.length;
    while (begin < end && IsTrimmed(*begin))
        ++begin;
    while (end > begin && IsTrimmed(end[-1]))
        --end;
    return {begin, static_cast<size_t>(end - begin)};
}
