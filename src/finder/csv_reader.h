#pragma once
// The event-driven reader of the hotspot list file: the whole file is read
// with one read, then cut into rows and fields, each handed to a callback.
#include <cstddef>
#include <string>

enum CsvEvent : int {
    CSV_EVENT_BEGIN = 0,
    CSV_EVENT_END = 1,
    CSV_EVENT_ROW_BEGIN = 2,
    CSV_EVENT_ROW_END = 3,
    CSV_EVENT_SEPARATOR = 4,
    CSV_EVENT_FIELD = 5,
};

enum CsvResult : int {
    CSV_OK = 0,
    CSV_CANNOT_OPEN = 2,
    CSV_EMPTY_OR_UNREADABLE = 3,
    CSV_FIELD_TOO_LONG = 5,
};

constexpr size_t kCsvMaxFieldBytes = 1024;

// The bytes of one field; not terminated by a zero byte.
struct CsvField {
    const char* data;
    size_t length;
};

// field is given only with CSV_EVENT_FIELD. A result other than 0 stops the
// reading and becomes the reader's result (End's result is ignored).
using CsvCallback = int (*)(int event, const CsvField* field, void* context);

// path is the file's name as the file system spells it. Returns a CsvResult
// or a callback's non-zero result; for 2 and 3 no event is delivered.
int ReadCsvFile(const std::string& path, CsvCallback callback, void* context);

// The same reading over bytes already in memory (size > 0).
int ParseCsvBytes(const char* bytes, size_t size, CsvCallback callback, void* context);
