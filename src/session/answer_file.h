#pragma once
// Each log-in request gets an answer file of its own, so that a link log-in
// and the automatic log-in never read each other's answer.
#include <string>

// The answer files' kind of private data file.
inline constexpr char16_t kAnswerFileKind[] = u"sso";

// Makes a new, empty file "data/sso-XXXXXX.tmp" beside the program, readable
// by its owner only; empty when none can be made.
std::u16string CreateAnswerFile();
// Removes it; an empty path does nothing.
void RemoveAnswerFile(std::u16string& path);
