#pragma once
// Message boxes whose caption and text come from the string table. The
// program shows them as Qt message boxes; tests record them.
#include <string>

enum MessageStyle : unsigned { MB_OK = 0x0, MB_OKCANCEL = 0x1 };
enum MessageResult : int { IDOK = 1, IDCANCEL = 2 };
// The icon of a box's kind: a failure warns, a confirmation asks, anything
// else informs.
enum class MessageIcon { Information, Warning, Question };

// The owner is the window the box belongs to (a QWidget in the program), or
// null at start-up.
class IMessagePresenter {
public:
    virtual ~IMessagePresenter() = default;
    virtual int Present(void* owner, const std::u16string& caption, const std::u16string& text, unsigned style,
                        MessageIcon icon) = 0;
};

// The presenter every message goes to; without one a message is answered
// with IDCANCEL.
void SetMessagePresenter(IMessagePresenter* presenter);

constexpr size_t kMaxCaptionChars = 255;
constexpr size_t kMaxTextChars = 511;

// The icon of a text from the table shown with the style.
MessageIcon IconOfMessage(int textId, unsigned style);

int ShowResourceMessage(void* owner, int captionId, int textId, unsigned style);
int ShowTextMessage(void* owner, int captionId, const std::u16string& text, unsigned style);
int ShowResourceMessageWithDetail(void* owner, int captionId, int textId, const std::u16string& detail, unsigned style);
