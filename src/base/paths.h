#pragma once
// Paths beside the executable. Every file of the program lies in and below
// the folder of its program file; relative paths are appended with a
// leading "/" ("/data/sso.tmp").
#include <string>
#include <string_view>

// The folder of the running program file, without a trailing separator.
std::u16string GetModuleFolder();
void GetExeFolder(std::u16string& folder);
std::u16string GetExeFolder();
// The full path of the running program file.
std::u16string GetExePath();

// "file://" followed by the path of a file beside the executable; the
// relative path has no leading separator ("dashboard/html/online.htm").
// Nothing is percent-encoded.
std::u16string MakeFileUrlBesideExe(std::u16string_view relativePath);

// True when the path names a file that can be opened for reading; folders
// and missing files are false.
bool FileExists(std::u16string_view path);

// Tests lay out an installation in a temporary folder and point the program
// path into it; an empty path returns to the running program file.
void SetExePathForTesting(std::u16string programFile);
