#include "finder/csv_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
#if defined(__SSE2__)
    // Sixteen bytes at a time while they are there.
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, comma), _mm_cmpeq_epi8(bytes, lineFeed)),
                                           _mm_cmpeq_epi8(bytes, carriageReturn));
        const int mask = _mm_movemask_epi8(stops);
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    while (p < end && !kUnquotedStops.stop[*p])
        ++p;
    return p;
}

const unsigned char* EndOfQuotedRun(const unsigned char* p, const unsigned char* end)
{
    const void* quote = std::memchr(p, '"', static_cast<size_t>(end - p));
    return quote ? static_cast<const unsigned char*>(quote) : end;
}

class CsvParser {
public:
    CsvParser(CsvCallback callback, void* context) : callback_(callback), context_(context) {}

    void Begin() { result_ = Deliver(CSV_EVENT_BEGIN); }

    // The next bytes of the input. A byte is examined together with the one
    // after it only for CR LF and for doubled quotes: input cut right after
    // a line feed reads as if it came at once.
    void Feed(const unsigned char* p, const unsigned char* end)
    {
        while (p < end && result_ == 0) {
            if (row_ == RowState::RowStart)
                result_ = Deliver(CSV_EVENT_ROW_BEGIN);
            if (result_ == 0 && (row_ == RowState::RowStart || row_ == RowState::AfterSeparator)) {
                const unsigned char* taken = TakeWholeField(p, end);
                if (taken != p) {
                    p = taken;
                    continue;
                }
            }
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
    }

    int Finish()
    {
        if (quoting_ != Quoting::None && result_ == 0)
            DeliverField();
        Deliver(CSV_EVENT_END);
        return result_;
    }

    int Result() const { return result_; }

private:
    int Deliver(int event) { return callback_(event, nullptr, context_); }

    void DeliverField() { DeliverField(field_, length_); }

    void DeliverField(const char* data, size_t length)
    {
        const CsvField field{data, length};
        result_ = callback_(CSV_EVENT_FIELD, &field, context_);
        length_ = 0;
    }

    // Most fields lie whole in the input, plain or quoted without a doubled
    // quote, and end at a separator or a line end: such a field is handed
    // over where it lies, as the byte-by-byte way would hand it over. Returns
    // the position after its separator or line end, or p for any other field.
    const unsigned char* TakeWholeField(const unsigned char* p, const unsigned char* end)
    {
        const bool quoted = *p == '"';
        if (!quoted && kUnquotedStops.stop[*p])
            return p;
        const unsigned char* content = quoted ? p + 1 : p;
        const unsigned char* contentEnd = quoted ? EndOfQuotedRun(content, end) : EndOfUnquotedRun(content, end);
        if (contentEnd == end || static_cast<size_t>(contentEnd - content) > kCsvMaxFieldBytes)
            return p;
        const unsigned char* after = quoted ? contentEnd + 1 : contentEnd;
        if (after == end)
            return p;
        const bool separator = *after == ',';
        size_t stopLength = 1;
        if (*after == '\r' && after + 1 < end && after[1] == '\n')
            stopLength = 2;
        else if (!separator && *after != '\n')
            return p;
        DeliverField(reinterpret_cast<const char*>(content), static_cast<size_t>(contentEnd - content));
        if (result_ != 0)
            return after + stopLength;
        result_ = Deliver(separator ? CSV_EVENT_SEPARATOR : CSV_EVENT_ROW_END);
        row_ = separator ? RowState::AfterSeparator : RowState::RowStart;
        quoting_ = Quoting::None;
        return after + stopLength;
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
        case '"': return ExamineQuote(p, end);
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
        case Quoting::Quoted: break;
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
    parser.Begin();
    parser.Feed(begin, begin + size);
    return parser.Finish();
}

namespace {

// Reads up to count bytes, as many as the file gives; -1 on an error.
ssize_t ReadSome(int fd, char* into, size_t count)
{
    ssize_t got;
    do {
        got = ::read(fd, into, count);
    } while (got < 0 && errno == EINTR);
    return got;
}

// The file's bytes are read into one buffer used again and again, and each
// part is parsed up to its last line feed; the rest waits for the next part.
// Only the buffer's pages are ever taken, however large the file.
class PartedReading {
public:
    PartedReading(int fd, size_t fileSize, size_t partBytes)
        : fd_(fd), left_(fileSize), buffer_(std::max<size_t>(partBytes, 1))
    {}

    // Fills the buffer behind what waits from the last part. False on a
    // read error or a file that ends before its size said.
    bool ReadMore()
    {
        if (held_ == buffer_.size())
            buffer_.resize(buffer_.size() * 2);  // a line longer than a part
        const size_t want = std::min(buffer_.size() - held_, left_);
        const ssize_t got = ReadSome(fd_, buffer_.data() + held_, want);
        if (got <= 0)
            return false;
        held_ += static_cast<size_t>(got);
        left_ -= static_cast<size_t>(got);
        return true;
    }

    bool AtEnd() const { return left_ == 0; }

    // All is parsed: End's work goes on without the buffer.
    void Release() { buffer_ = {}; }

    // Hands the parser what is complete and keeps the rest.
    void ParseHeld(CsvParser& parser)
    {
        const auto* begin = reinterpret_cast<const unsigned char*>(buffer_.data());
        size_t ready = held_;
        if (!AtEnd()) {
            const auto* lineFeed = static_cast<const unsigned char*>(::memrchr(begin, '\n', held_));
            ready = lineFeed ? static_cast<size_t>(lineFeed - begin) + 1 : 0;
        }
        parser.Feed(begin, begin + ready);
        std::memmove(buffer_.data(), buffer_.data() + ready, held_ - ready);
        held_ -= ready;
    }

private:
    int fd_;
    size_t left_;
    std::vector<char> buffer_;
    size_t held_ = 0;
};

}  // namespace

int ReadCsvFileInParts(const std::string& path, size_t partBytes, CsvCallback callback, void* context)
{
    // Without waiting: a named pipe in the list's place reads as no list.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return CSV_CANNOT_OPEN;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size <= 0) {
        ::close(fd);
        return CSV_EMPTY_OR_UNREADABLE;
    }
    const auto size = static_cast<size_t>(info.st_size);
    PartedReading reading(fd, size, std::min(partBytes, size));
    // Nothing is delivered for a file that cannot be read at all.
    if (!reading.ReadMore()) {
        ::close(fd);
        return CSV_EMPTY_OR_UNREADABLE;
    }
    CsvParser parser(callback, context);
    parser.Begin();
    bool whole = true;
    while (parser.Result() == 0) {
        reading.ParseHeld(parser);
        if (reading.AtEnd() || parser.Result() != 0)
            break;
        if (!reading.ReadMore()) {
            whole = false;
            break;
        }
    }
    ::close(fd);
    reading.Release();
    const int result = parser.Finish();
    return whole ? result : CSV_EMPTY_OR_UNREADABLE;
}

int ReadCsvFile(const std::string& path, CsvCallback callback, void* context)
{
    return ReadCsvFileInParts(path, kCsvReadPartBytes, callback, context);
}
