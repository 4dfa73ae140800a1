#include "finder/csv_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "finder/text_arena.h"

namespace {

enum class RowState { RowStart, AfterSeparator, AfterOpenQuote, AfterQuote, InField };
enum class Quoting { None, Unquoted, Quoted };

// Bytes that end a run of plain content in an unquoted field.
struct UnquotedStops {
    bool stop[256] = {};
    constexpr UnquotedStops()
    {
        stop[static_cast<unsigned char>(',')] = true;
        stop[static_cast<unsigned char>('\n')] = true;
        stop[static_cast<unsigned char>('\r')] = true;
    }
};
constexpr UnquotedStops kUnquotedStops;

const unsigned char* EndOfUnquotedRun(const unsigned char* p, const unsigned char* end)
{
    while (p < end && !kUnquotedStops.stop[*p])
        ++p;
    return p;
}

const unsigned char* EndOfQuotedRun(const unsigned char* p, const unsigned char* end)
{
    const void* quote = std::memchr(p, '"', static_cast<size_t>(end - p));
    return quote ? static_cast<const unsigned char*>(quote) : end;
}

// Told now and then how far the reading has come.
using ProgressHook = void (*)(size_t consumed, void* context);
constexpr size_t kProgressStep = size_t{4} << 20;

class CsvParser {
public:
    CsvParser(CsvCallback callback, void* context) : callback_(callback), context_(context) {}

    int Run(const unsigned char* p, const unsigned char* end, ProgressHook progress = nullptr,
            void* progressContext = nullptr)
    {
        const unsigned char* const begin = p;
        const unsigned char* nextProgress = begin + kProgressStep;
        result_ = Deliver(CSV_EVENT_BEGIN);
        while (p < end && result_ == 0) {
            if (progress && p >= nextProgress) {
                progress(static_cast<size_t>(p - begin), progressContext);
                nextProgress = p + kProgressStep;
            }
            if (row_ == RowState::RowStart)
                result_ = Deliver(CSV_EVENT_ROW_BEGIN);
            // Inside a field most bytes are plain content: copy the whole run
            // at once. Every byte of such a run would only be appended.
            if (row_ == RowState::InField) {
                const unsigned char* runEnd =
                    quoting_ == Quoting::Quoted ? EndOfQuotedRun(p, end) : EndOfUnquotedRun(p, end);
                if (runEnd != p) {
                    p = AppendRun(p, runEnd);
                    continue;
                }
            }
            p = Examine(p, end);
        }
        if (quoting_ != Quoting::None && result_ == 0)
            DeliverField();
        if (progress)
            progress(static_cast<size_t>(p - begin), progressContext);
        Deliver(CSV_EVENT_END);
        return result_;
    }

private:
    int Deliver(int event) { return callback_(event, nullptr, context_); }

    void DeliverField()
    {
        const CsvField field{field_, length_};
        result_ = callback_(CSV_EVENT_FIELD, &field, context_);
        length_ = 0;
    }

    void Append(unsigned char byte)
    {
        if (length_ < kCsvMaxFieldBytes)
            field_[length_++] = static_cast<char>(byte);
        else
            result_ = CSV_FIELD_TOO_LONG;
    }

    // Appends what fits; the bytes beyond the field's room are lost and stop
    // the reading.
    const unsigned char* AppendRun(const unsigned char* p, const unsigned char* runEnd)
    {
        const size_t count = static_cast<size_t>(runEnd - p);
        const size_t room = kCsvMaxFieldBytes - length_;
        if (count > room) {
            std::memcpy(field_ + length_, p, room);
            length_ = kCsvMaxFieldBytes;
            result_ = CSV_FIELD_TOO_LONG;
            return p + room + 1;
        }
        std::memcpy(field_ + length_, p, count);
        length_ += count;
        return runEnd;
    }

    void EndRow()
    {
        DeliverField();
        if (result_ == 0) {
            result_ = Deliver(CSV_EVENT_ROW_END);
            row_ = RowState::RowStart;
            quoting_ = Quoting::None;
        }
    }

    bool InsideQuotes() const { return quoting_ == Quoting::Quoted && row_ != RowState::AfterQuote; }

    // Examines one byte (two for CR LF and for a doubled quote) and returns
    // the position after what it consumed.
    const unsigned char* Examine(const unsigned char* p, const unsigned char* end)
    {
        const unsigned char byte = *p;
        switch (byte) {
        case ',':
            if (InsideQuotes()) {
                Append(byte);
                row_ = RowState::InField;
            } else {
                DeliverField();
                if (result_ == 0) {
                    result_ = Deliver(CSV_EVENT_SEPARATOR);
                    quoting_ = Quoting::None;
                    row_ = RowState::AfterSeparator;
                }
            }
            return p + 1;
        case '\n':
            if (InsideQuotes()) {
                Append(byte);
                row_ = RowState::InField;
            } else {
                EndRow();
            }
            return p + 1;
        case '\r':
            if (InsideQuotes()) {
                Append(byte);
                row_ = RowState::InField;
            } else if (p + 1 < end && p[1] == '\n') {
                EndRow();
                return p + 2;
            }
            // A lone carriage return outside quotes is dropped.
            return p + 1;
        case '"':
            return ExamineQuote(p, end);
        default:
            if (row_ == RowState::RowStart || row_ == RowState::AfterSeparator)
                quoting_ = Quoting::Unquoted;
            row_ = RowState::InField;
            Append(byte);
            return p + 1;
        }
    }

    const unsigned char* ExamineQuote(const unsigned char* p, const unsigned char* end)
    {
        switch (quoting_) {
        case Quoting::None:
            quoting_ = Quoting::Quoted;
            row_ = RowState::AfterOpenQuote;
            return p + 1;
        case Quoting::Unquoted:
            // A quote inside a plain field is literal.
            Append('"');
            row_ = RowState::InField;
            return p + 1;
        case Quoting::Quoted:
            break;
        }
        if (row_ == RowState::AfterOpenQuote) {
            if (p + 1 == end)
                return p + 1;
            if (p[1] == '"') {
                // Three quotes open a field whose content begins with a quote.
                Append('"');
                row_ = RowState::InField;
                return p + 2;
            }
            // "" is an empty quoted field; what follows is plain content.
            quoting_ = Quoting::Unquoted;
            row_ = RowState::InField;
            return p + 1;
        }
        if (row_ == RowState::AfterQuote) {
            Append('"');
            row_ = RowState::InField;
        } else {
            row_ = RowState::AfterQuote;
        }
        return p + 1;
    }

    CsvCallback callback_;
    void* context_;
    int result_ = 0;
    RowState row_ = RowState::RowStart;
    Quoting quoting_ = Quoting::None;
    size_t length_ = 0;
    char field_[kCsvMaxFieldBytes];
};

}  // namespace

int ParseCsvBytes(const char* bytes, size_t size, CsvCallback callback, void* context)
{
    const auto* begin = reinterpret_cast<const unsigned char*>(bytes);
    CsvParser parser(callback, context);
    return parser.Run(begin, begin + size);
}

int ReadCsvFile(const std::string& path, CsvCallback callback, void* context)
{
    // Without waiting: a named pipe in the list's place reads as no list.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return CSV_CANNOT_OPEN;
    struct stat info {};
    CTextArena buffer;
    size_t size = 0;
    ssize_t got = -1;
    if (::fstat(fd, &info) == 0 && info.st_size > 0) {
        size = static_cast<size_t>(info.st_size);
        try {
            buffer = CTextArena(size);
            char* bytes = buffer.Extend(size);
            do {
                got = ::read(fd, bytes, size);
            } while (got < 0 && errno == EINTR);
        } catch (const std::bad_alloc&) {
            got = -1;
        }
    }
    ::close(fd);
    if (got < 0 || static_cast<size_t>(got) != size || size == 0)
        return CSV_EMPTY_OR_UNREADABLE;
    // The bytes behind the reading are not looked at again (a field's bytes
    // are copied before they are delivered): their memory is given back as
    // the reading goes, so that it is not held while the records grow.
    const auto* begin = reinterpret_cast<const unsigned char*>(buffer.Data());
    CsvParser parser(callback, context);
    return parser.Run(
        begin, begin + size,
        [](size_t consumed, void* arena) { static_cast<CTextArena*>(arena)->ReleaseFront(consumed); }, &buffer);
}
