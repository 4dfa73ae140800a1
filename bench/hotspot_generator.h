#pragma once
// Realistic hotspot list files: a header row and one row per hotspot, with
// quoted fields, commas and line breaks inside quotes, doubled quotes,
// several SSIDs per row and EQA flags. The same seed gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

std::string GenerateHotspotCsv(size_t rows, uint32_t seed = 2024);
