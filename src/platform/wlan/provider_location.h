#pragma once
// The folder of the provider library this code is linked into: the
// installation folder, where its state or settings lie.
#include <filesystem>

// Empty when the library's file cannot be told.
std::filesystem::path ProviderFolder();
