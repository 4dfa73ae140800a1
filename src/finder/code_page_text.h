#pragma once
// The list keeps its texts as the file's bytes, one byte a character of the
// code page, which takes half the memory of UTF-16. These read such bytes
// as the UTF-16 texts they stand for, without converting them first.
#include <string>
#include <string_view>

// The UTF-16 code unit of one byte of the code page.
char16_t CodePageUnit(char byte);
void AppendCodePageText(std::string_view bytes, std::u16string& out);
// Writes the text's bytes.size() code units from out on.
void CopyCodePageText(std::string_view bytes, char16_t* out);
std::u16string CodePageText(std::string_view bytes);
// CompareNoCase of the two texts the bytes stand for.
int CompareCodePageNoCase(std::string_view a, std::string_view b);
// Whether a comes before b by the code units of the texts they stand for.
bool CodePageLess(std::string_view a, std::string_view b);
