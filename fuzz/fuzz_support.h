#pragma once
// What the fuzz targets share: a private scratch folder for the files an
// input is written to, and a check that stops the run with its reason.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// A fresh folder below /dev/shm (or the system's temporary folder), made on
// first use and removed when the process ends.
const std::filesystem::path& ScratchFolder();

// ScratchFolder()/name.
std::u16string ScratchPath(std::string_view name);

// Writes the bytes as ScratchFolder()/name, replacing what was there, and
// returns the file's path.
std::u16string WriteScratchFile(std::string_view name, const uint8_t* data, size_t size);

// The bytes read as UTF-8; an invalid sequence becomes U+FFFD.
std::u16string InputText(const uint8_t* data, size_t size);

// A broken property is a finding like a crash: libFuzzer keeps the input.
void Require(bool condition, const char* what);
