#pragma once
// Writes every byte to a file descriptor, going on after short writes and
// interrupted calls.
#include <cstddef>

bool WriteAll(int fd, const void* data, size_t size);
