/*
 * Turns test hotspots into the text of a list file: CsvFile starts with the header and appends
 * what CsvLine makes of each row, and CsvLine passes each field through CsvQuote. Values are
 * placed by position, so the fields in CsvLine must keep the order and number of the header's
 * columns.
 */
#pragma once
// Hotspot list files written for tests, one row per hotspot.
#include <string>
#include <vector>

// The defaults fill in a name, street, SSID, region and operator, so a test sets only the fields
// it is about.
struct HotspotRow {
    std::string type = "Cafe";
    std::string name = "Corner Cafe";
    std::string street = "1 Main Street";
    std::string ssids = "Nuvella";
    std::string region = "North";
    std::string op = "Nuvella";
    std::string description;
    bool eqa = false;
    std::string line2;
    std::string line3;
    std::string updated = "2024-01-31";
    std::string id = "1";
};

inline const std::string kHotspotHeader =
    "Id,Type,Name,Street,Line2,Description,Updated,Line3,Zip,SSID,EQA,Phone,Operator,Region,Extra\r\n";

// One field, quoted when it holds a comma, a quote or a line break.
inline std::string CsvQuote(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text) {
        // A quote inside the text is doubled: a"b is written as "a""b".
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

inline std::string CsvLine(const HotspotRow& row)
{
    const std::vector<std::string> fields = {row.id,
                                             row.type,
                                             row.name,
                                             row.street,
                                             row.line2,
                                             row.description,
                                             row.updated,
                                             row.line3,
                                             "00000",
                                             row.ssids,
                                             row.eqa ? "TRUE" : "FALSE",
                                             "",
                                             row.op,
                                             row.region,
                                             ""};
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        // The comma goes before every field but the first, so the empty last field still ends the
        // row with a comma.
        if (i)
            line += ',';
        line += CsvQuote(fields[i]);
    }
    return line + "\r\n";
}

// Without rows the result is the header alone.
inline std::string CsvFile(const std::vector<HotspotRow>& rows)
{
    std::string text = kHotspotHeader;
    for (const auto& row : rows)
        text += CsvLine(row);
    return text;
}
