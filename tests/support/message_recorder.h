/*
 * Installs itself as the message presenter for its lifetime, so code that raises a message gets
 * the preset answer at once and the test reads the recorded calls afterwards.
 */
#pragma once
// Records message boxes instead of showing them, and answers with a set button.
#include <string>
#include <vector>

#include "app/message_box.h"

struct RecordedMessage {
    void* owner;
    std::u16string caption;
    std::u16string text;
    unsigned style;
    MessageIcon icon;
};

class MessageRecorder : public IMessagePresenter {
public:
    explicit MessageRecorder(int answer = IDOK) : answer_(answer) { SetMessagePresenter(this); }
    // Sets null instead of an earlier presenter, so recorders do not nest.
    ~MessageRecorder() override { SetMessagePresenter(nullptr); }

    int Present(void* owner, const std::u16string& caption, const std::u16string& text, unsigned style,
                MessageIcon icon) override
    {
        messages.push_back({owner, caption, text, style, icon});
        return answer_;
    }

    std::vector<RecordedMessage> messages;

private:
    int answer_;
};
