#pragma once
// The session's window for tests: records what the session shows.
#include <functional>
#include <string>
#include <vector>

#include "session/session_window.h"

class FakeSessionWindow : public ISessionWindow {
public:
    void SetStatusText(std::u16string_view text) override { statusTexts.emplace_back(text); }
    void RepaintStatus(bool isOnline) override { repaints.push_back(isOnline); }
    bool GetWorkOfflineCheck(bool& checked) const override
    {
        // Written even when hasMenu is false; the return value tells whether it counts.
        checked = workOfflineChecked;
        return hasMenu;
    }
    void SetWorkOfflineCheck(bool checked) override { workOfflineChecked = checked; }
    void* MessageOwner() override { return this; }
    void BeginWait() override
    {
        // Two nested waits, both ended, leave waitDepth at 0 and waits at 2, so a depth other than
        // 0 shows an unbalanced pair.
        ++waitDepth;
        ++waits;
    }
    void EndWait() override { --waitDepth; }
    std::u16string Status() const { return statusTexts.empty() ? std::u16string() : statusTexts.back(); }

    std::vector<std::u16string> statusTexts;
    std::vector<bool> repaints;
    bool hasMenu = true;
    bool workOfflineChecked = false;
    int waitDepth = 0;
    int waits = 0;
};

class RecordingShell : public IShell {
public:
    void Open(const std::u16string& address) override { opened.push_back(address); }
    std::vector<std::u16string> opened;
};
