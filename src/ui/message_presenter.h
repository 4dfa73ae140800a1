#pragma once
// Shows the program's message boxes as plain Qt message boxes: no icon, the
// text as plain text (it may carry a server's words), OK or OK and Cancel.
#include "app/message_box.h"

class CQtMessagePresenter : public IMessagePresenter {
public:
    // The owner is a QWidget or null.
    int Present(void* owner, const std::u16string& caption, const std::u16string& text, unsigned style,
                MessageIcon icon) override;
};
