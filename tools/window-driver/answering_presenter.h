#pragma once
// The program's message boxes as the program shows them, answered by the
// driver: each box is reported on standard output as "message: caption|text"
// (line breaks as "\n") and answered with OK once it is up.
#include <QMessageBox>

#include <functional>
#include <string>

#include "ui/message_presenter.h"

class AnsweringPresenter : public IMessagePresenter {
public:
    int Present(void* owner, const std::u16string& caption, const std::u16string& text, unsigned style,
                MessageIcon icon) override;

    // The text of the last box shown; empty before the first.
    const std::u16string& LastText() const { return lastText_; }
    // Called with each box once it is up, before it is answered.
    std::function<void(QMessageBox&)> onShown;

private:
    CQtMessagePresenter real_;
    std::u16string lastText_;
};
