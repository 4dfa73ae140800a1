#include "platform/journal_sink.h"

#include <sys/uio.h>
#include <systemd/sd-journal.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "platform/write_all.h"

namespace {

const char kJournalSocket[] = "/run/systemd/journal/socket";

}  // namespace

CJournalSink::CJournalSink(std::string identifier)
    : identifier_(std::move(identifier)), journal_(::access(kJournalSocket, W_OK) == 0)
{}

void CJournalSink::Write(const LogRecord& record)
{
    if (journal_ && SendToJournal(record))
        return;
    WriteToStandardError(record);
}

bool CJournalSink::SendToJournal(const LogRecord& record) const
{
    std::vector<std::string> items;
    items.push_back("MESSAGE=" + record.message);
    items.push_back("PRIORITY=" + std::to_string(int(record.level)));
    items.push_back("SYSLOG_IDENTIFIER=" + identifier_);
    items.push_back("NVX_STEP=" + record.step);
    for (const LogField& field : record.fields)
        items.push_back(field.name + "=" + field.value);
    std::vector<iovec> vectors;
    // Each iovec points into a string held by items, so this runs only once items has stopped
    // growing; a later push_back could move the strings.
    for (std::string& item : items)
        vectors.push_back(iovec{item.data(), item.size()});
    return sd_journal_sendv(vectors.data(), int(vectors.size())) >= 0;
}

void CJournalSink::WriteToStandardError(const LogRecord& record)
{
    const std::string line = identifier_ + ": " + FormatLogLine(record) + "\n";
    // Held for the write, so that lines from several threads do not mix.
    std::lock_guard guard(errorLock_);
    WriteAll(STDERR_FILENO, line.data(), line.size());
}
