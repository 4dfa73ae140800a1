#pragma once
// The event-driven reader of the hotspot list file: the file is cut into
// rows and fields, each handed to a callback.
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
// or a callback's non-zero result. For 2, and for 3 when nothing could be
// read, no event is delivered; a file that fails or ends early part-way
// gives 3 after End.
int ReadCsvFile(const std::string& path, CsvCallback callback, void* context);

// ReadCsvFile reads the file in parts of this size, parsing each as it
// comes, so that it holds one part in memory and never the whole file.
constexpr size_t kCsvReadPartBytes = size_t{1} << 20;
// The same with parts of another size; the events do not depend on it.
int ReadCsvFileInParts(const std::string& path, size_t partBytes, CsvCallback callback, void* context);

// The same reading over bytes already in memory (size > 0).
int ParseCsvBytes(const char* bytes, size_t size, CsvCallback callback, void* context);
