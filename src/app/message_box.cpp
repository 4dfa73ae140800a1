/*
 * Brings the three ways of showing a message together in Present, which loads the caption and
 * hands everything to the one registered presenter. Texts from the table are cut to their limit
 * and get their icon from IconOfMessage; a text passed in by the caller goes through uncut. The
 * presenter is held by plain pointer and never deleted here, so it must outlive its registration.
 */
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

int Present(void* owner, int captionId, const std::u16string& text, unsigned style, MessageIcon icon)
{
    // Without a presenter a confirmation counts as declined, so nothing goes ahead that nobody
    // agreed to.
    if (!g_presenter)
        return IDCANCEL;
    return g_presenter->Present(owner, LoadLimited(captionId, kMaxCaptionChars), text, style, icon);
}

}  // namespace

MessageIcon IconOfMessage(int textId, unsigned style)
{
    // The style is tested before the id, so a confirmation asks even when its text is listed as a
    // warning below.
    if (style == MB_OKCANCEL)
        return MessageIcon::Question;
    switch (textId) {
    case IDS_OLE_INIT_FAILED:
    case IDS_WZC_NOT_RUNNING:
    case IDS_NO_VALID_CONNECTION:
    case IDS_EMPTY_CREDENTIALS:
    case IDS_EQA_SETUP_FAILED:
    case IDS_FILES_MISSING:
    case IDS_REMOVE_EQA_FAILED:
    case IDS_HOTSPOTS_NETWORK_PROBLEM:
    case IDS_PORTAL_LOGIN_FAILED:
    case IDS_CONFIGURE_EQA_FIRST:
    case IDS_ADMIN_RIGHTS_NEEDED: return MessageIcon::Warning;
    // A failure text added to the table shows as information until its id is listed above.
    default: return MessageIcon::Information;
    }
}

void SetMessagePresenter(IMessagePresenter* presenter)
{
    g_presenter = presenter;
}

int ShowResourceMessage(void* owner, int captionId, int textId, unsigned style)
{
    return Present(owner, captionId, LoadLimited(textId, kMaxTextChars), style, IconOfMessage(textId, style));
}

int ShowTextMessage(void* owner, int captionId, const std::u16string& text, unsigned style)
{
    // A text given directly is the service's own word.
    return Present(owner, captionId, text, style,
                   style == MB_OKCANCEL ? MessageIcon::Question : MessageIcon::Information);
}

int ShowResourceMessageWithDetail(void* owner, int captionId, int textId, const std::u16string& detail, unsigned style)
{
    // Only the table's text is limited; the detail is appended afterwards and arrives whole, so
    // the sum may exceed kMaxTextChars.
    return Present(owner, captionId, LoadLimited(textId, kMaxTextChars) + detail, style, IconOfMessage(textId, style));
}
