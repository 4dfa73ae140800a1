/*
 * Cleans a step's texts, packs them into a record and hands it to the current sink on the caller's
 * thread. FormatLogLine cleans nothing itself and relies on records built by LogStep.
 */
#include "base/step_log.h"

#include <atomic>

namespace {

constexpr std::size_t kMaxTextBytes = 512;

// Atomic because any thread may log while the sink is set; the sink is not owned and must outlive
// its use.
std::atomic<ILogSink*> g_sink{nullptr};

std::string OneLine(std::string_view text)
{
    std::string line(text.substr(0, kMaxTextBytes));
    for (char& c : line) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and be blanked as
        // control characters without this cast.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            c = ' ';
    }
    return line;
}

}  // namespace

void SetLogSink(ILogSink* sink)
{
    g_sink.store(sink);
}

void LogStep(LogLevel level, std::string_view step, std::string_view message, std::vector<LogField> fields)
{
    ILogSink* sink = g_sink.load();
    if (!sink)
        return;
    LogRecord record;
    record.level = level;
    record.step = OneLine(step);
    record.message = OneLine(message);
    // Only values are cleaned; field names pass unchanged, so they must not come from outside
    // text.
    for (LogField& field : fields)
        field.value = OneLine(field.value);
    record.fields = std::move(fields);
    sink->Write(record);
}

std::string FormatLogLine(const LogRecord& record)
{
    std::string line = record.message + " [NVX_STEP=" + record.step;
    for (const LogField& field : record.fields)
        line += " " + field.name + "=" + field.value;
    return line + "]";
}
