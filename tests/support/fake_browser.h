#pragma once
// A browser control that only records what it was asked to do; events are
// raised by the test through the sink it was given.
#include <string>
#include <vector>

#include "session/browser_port.h"

class FakeBrowser : public IBrowser {
public:
    void Navigate2(const std::u16string& url) override { navigations.push_back(url); }
    void GoBack() override { ++backCalls; }
    void GoForward() override { ++forwardCalls; }

    std::vector<std::u16string> navigations;
    int backCalls = 0;
    int forwardCalls = 0;
};
