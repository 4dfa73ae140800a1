/*
 * Builds a hotspot CSV in memory from fixed word lists and one seeded random engine.
 * GenerateHotspotCsv writes the header, then has a single Generator append every row to the same
 * string; Row composes the values and hands each to Field, which quotes and ends it. All choices
 * draw from that one engine, so adding or removing a draw changes what follows it for the same
 * seed.
 */
#include "hotspot_generator.h"

#include <array>
#include <cstdio>
#include <random>
#include <string_view>
#include <vector>

namespace {

using Words = std::vector<std::string_view>;

const Words kTypes = {"Cafe", "Restaurant", "Hotel", "Airport", "Train Station", "Library", "Shopping Mall",
                      "Park", "Museum", "Bookshop", "Bakery", "Fast Food", "Pub", "Hospital", "University",
                      "Convention Centre", "Bus Terminal", "Petrol Station", "Gym", "Cinema"};
const Words kNameFirst = {"Harbour", "Central", "Riverside", "Old Town", "Market", "Kings", "Queens", "Station",
                          "Garden", "Lakeside", "Hilltop", "Bridge", "Castle", "Mill", "Corner", "Sunset",
                          "Maple", "Oak", "Willow", "Crown", "Anchor", "Lighthouse", "Union", "Victoria",
                          "Meadow", "Granary", "Foundry", "Canal", "Abbey", "Orchard"};
const Words kNameSecond = {"Cafe", "Bistro", "Hotel", "Lounge", "Corner", "House", "Terminal", "Plaza", "Court",
                           "Gallery", "Kitchen", "Bakery", "Inn", "Hall", "Square", "Point", "Arcade", "Works"};
const Words kStreets = {"High Street", "Main Road", "Station Square", "Quay Street", "Market Place", "Church Lane",
                        "Mill Road", "Bridge Street", "Park Avenue", "King Street", "Queen Street", "River Walk",
                        "Harbour Road", "Victoria Road", "Castle Hill", "North Parade", "South Terrace",
                        "Canal Side", "Abbey Close", "Orchard Way"};
const Words kCities = {"Springfield", "Riverton", "Lakeview", "Oakham", "Brookfield", "Fairhaven", "Kingsbridge",
                       "Millbrook", "Ashford", "Westport", "Eastwick", "Northgate", "Southport", "Highcliff"};
const Words kRegions = {"North", "South", "East", "West", "Centre", "Harbour", "Riverside", "Highlands",
                        "Lowlands", "Coast", "Valley", "Metro"};
const Words kOperators = {"Nuvella", "Oakcell", "Brightwave", "Partner Net", "CityLink", "Skyline Mobile"};
const Words kSsids = {"Davidudi", "Nuvella", "Nuvella Free", "Nuvella-Guest", "Oakcell WiFi", "Brightwave",
                      "CityLink Open", "Skyline", "Partner Hotspot", "Free WiFi", "Guest"};
const Words kDescriptions = {"Seats by the window", "Ground floor, near the entrance", "Main hall",
                             "Reading room, second floor", "Departure lounge, gates 1-12", "Lobby and bar",
                             "Food court", "Terrace, open in summer", "Ask staff for the \"guest\" code",
                             "Whole building", "Platforms 1 to 4", "Kiosk area", "Meeting rooms, floor 3",
                             "Outdoor seating, covered"};

class Generator {
public:
    explicit Generator(uint32_t seed) : random_(seed) {}

    // Both ends are inclusive, so Pick(12) gives 0 to 11 and callers add 1 where they count from
    // one. The count must be at least 1, since 0 - 1 would wrap to the largest size_t.
    size_t Pick(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(random_); }
    std::string_view From(const Words& words) { return words[Pick(words.size())]; }
    // Pick(100) gives 0 to 99, so Chance(30) holds for the 30 values 0 to 29.
    bool Chance(int percent) { return static_cast<int>(Pick(100)) < percent; }

    // Appends one field, quoted when it must be (and now and then when not).
    void Field(std::string& out, std::string_view text, bool last = false)
    {
        // Chance is drawn only when the text needs no quotes, so the text itself decides how many
        // numbers a field takes from the engine.
        const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos || Chance(10);
        if (quote) {
            out += '"';
            for (const char c : text) {
                // A quote inside a quoted field is written twice: "guest" becomes ""guest"".
                if (c == '"')
                    out += '"';
                out += c;
            }
            out += '"';
        } else {
            out += text;
        }
        out += last ? "\r\n" : ",";
    }

    // The order of the Field calls must match the header in GenerateHotspotCsv, and only the
    // fifteenth and last passes true to end the row.
    void Row(std::string& out, size_t id)
    {
        std::string text;
        Field(out, std::to_string(id));
        Field(out, From(kTypes));
        text = std::string(From(kNameFirst)) + " " + std::string(From(kNameSecond));
        if (Chance(30))
            text += " " + std::to_string(Pick(90) + 1);
        Field(out, text);
        text = std::to_string(Pick(400) + 1) + " " + std::string(From(kStreets));
        // The comma makes Field quote the address, as in "12 Mill Road, Unit 3".
        if (Chance(25))
            text += ", Unit " + std::to_string(Pick(20) + 1);
        Field(out, text);
        Field(out, Chance(30) ? "Floor " + std::to_string(Pick(5) + 1) : std::string());
        text = std::string(From(kDescriptions));
        // The line break lies inside a quoted field, so a file can have more lines than rows. The
        // hour is 6 to 17, before the closing time.
        if (Chance(5))
            text += "\r\nOpen " + std::to_string(Pick(12) + 6) + ":00 to 22:00";
        Field(out, text);
        char date[32];
        // Days stop at 28 so that the date exists in every month.
        std::snprintf(date, sizeof date, "2024-%02zu-%02zu %02zu:%02zu", Pick(12) + 1, Pick(28) + 1, Pick(24),
                      Pick(60));
        Field(out, date);
        Field(out, Chance(60) ? std::string(From(kCities)) : std::string());
        // The range is 10000 to 99998, so the value has five digits without padding.
        Field(out, std::to_string(10000 + Pick(89999)));
        text = std::string(From(kSsids));
        // Adds none, one or two more names to the same field; a name may come up twice.
        for (size_t extra = Pick(3); extra > 0; --extra)
            text += "," + std::string(From(kSsids));
        Field(out, text);
        Field(out, Chance(40) ? "TRUE" : "FALSE");
        Field(out, "+1 555 0" + std::to_string(100 + Pick(899)));
        Field(out, From(kOperators));
        Field(out, From(kRegions));
        Field(out, Chance(20) ? "24h" : "", true);
    }

private:
    std::mt19937 random_;
};

}  // namespace

std::string GenerateHotspotCsv(size_t rows, uint32_t seed)
{
    Generator generator(seed);
    std::string out =
        "Id,Location Type,Location Name,Street Address,Address Line 2,Description,Last Updated,Address Line 3,"
        "Zip,SSID,EQA,Phone,Operator,Region,Hours\r\n";
    // Room for about 230 bytes a row saves repeated copying as the string grows; longer rows still
    // fit, at the cost of a reallocation.
    out.reserve(rows * 230);
    for (size_t id = 1; id <= rows; ++id)
        generator.Row(out, id);
    return out;
}
