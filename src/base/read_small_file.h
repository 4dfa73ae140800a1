#pragma once
// Reading a small file of the program folder without ever waiting on it.
#include <cstddef>
#include <string>

// The whole content of a regular file of at most `limit` bytes, opened
// without waiting so that a named pipe at the path cannot stall the caller.
// False for anything else, also for a file that grows past the limit while
// it is read; the output is then left as it was.
bool ReadSmallFile(const std::string& path, std::size_t limit, std::string& content);
// The same for a file the caller has opened; the descriptor stays open.
bool ReadSmallOpenFile(int fd, std::size_t limit, std::string& content);
