#pragma once
// The check of a downloaded hotspot list before it replaces the updated
// list: made while the file streams past, holding one part of it in memory
// and never the records, so that it is cheap to run as root on any size.
#include <string>

// True when the file reads as a list (no field over the reader's limit)
// with at least one complete hotspot after its header row.
bool IsHotspotListFile(const std::string& path);
