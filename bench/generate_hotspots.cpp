// Writes a generated hotspot list: generate-hotspots ROWS FILE [SEED].
// resources/install/data/hotspots.csv is "generate-hotspots 300 ... 7".
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "hotspot_generator.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: generate-hotspots ROWS FILE [SEED]\n";
        return 2;
    }
    // A ROWS that is not a number reads as 0, which gives a file with only the header row.
    const size_t rows = std::strtoul(argv[1], nullptr, 10);
    // Without SEED the list is the one GenerateHotspotCsv gives by its own default.
    const uint32_t seed = argc > 3 ? static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)) : 2024;
    std::ofstream file(argv[2], std::ios::binary);
    file << GenerateHotspotCsv(rows, seed);
    return file.good() ? 0 : 1;
}
