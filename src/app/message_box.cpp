#include "app/message_box.h"

#include "base/string_table.h"

namespace {

IMessagePresenter* g_presenter = nullptr;

std::u16string LoadLimited(int id, size_t maxChars)
{
    std::u16string text = LoadResourceString(id);
    if (text.size() > maxChars)
        text.resize(maxChars);
    return text;
}

int Present(void* owner, int captionId, const std::u16string& text, unsigned style)
{
    if (!g_presenter)
        return IDCANCEL;
    return g_presenter->Present(owner, LoadLimited(captionId, kMaxCaptionChars), text, style);
}

}  // namespace

void SetMessagePresenter(IMessagePresenter* presenter)
{
    g_presenter = presenter;
}

int ShowResourceMessage(void* owner, int captionId, int textId, unsigned style)
{
    return Present(owner, captionId, LoadLimited(textId, kMaxTextChars), style);
}

int ShowTextMessage(void* owner, int captionId, const std::u16string& text, unsigned style)
{
    return Present(owner, captionId, text, style);
}

int ShowResourceMessageWithDetail(void* owner, int captionId, int textId, const std::u16string& detail,
                                  unsigned style)
{
    return Present(owner, captionId, LoadLimited(textId, kMaxTextChars) + detail, style);
}
