#include "session/login_template.h"

#include <algorithm>
#include <array>

#include "base/text.h"
#include "platform/protect_memory.h"
#include "session/form_value.h"

namespace {

struct Placeholder {
    std::u16string_view name;
    std::u16string value;
};

// One pass over the template's body: what a value brings in is never
// looked at again.
SecretText ReplacePlaceholders(std::u16string_view body, const std::array<Placeholder, 3>& placeholders)
{
    SecretText expanded;
    size_t copiedEnd = 0;
    size_t position = 0;
    // The position scans ahead while copiedEnd marks what has been dealt with. For "u=<%USER%>&x"
    // and the user "a", the match at 2 appends "u=" and "a" and moves both to 10; the tail "&x"
    // follows after the loop.
    while (position < body.size()) {
        const auto found = std::find_if(placeholders.begin(), placeholders.end(), [&](const Placeholder& placeholder) {
            return body.substr(position).starts_with(placeholder.name);
        });
        if (found == placeholders.end()) {
            ++position;
            continue;
        }
        expanded.append(body.substr(copiedEnd, position - copiedEnd));
        expanded.append(found->value);
        position += found->name.size();
        copiedEnd = position;
    }
    expanded.append(body.substr(copiedEnd));
    return expanded;
}

}  // namespace

LoginCredentials::~LoginCredentials()
{
    WipeString(user);
    WipeString(password);
}

bool ExpandLoginTemplate(std::u16string_view loginTemplate, const LoginCredentials& credentials,
                         std::u16string& requestUrl, std::u16string& body)
{
    const size_t bar = loginTemplate.rfind(u'|');
    if (bar == std::u16string_view::npos)
        return false;
    std::array<Placeholder, 3> placeholders = {{
        {u"<%USER%>", EscapeFormValue(credentials.user)},
        {u"<%PWD%>", EscapeFormValue(credentials.password)},
        {u"<%APMAC%>", EscapeFormValue(credentials.apMac)},
    }};
    SecretText expanded = ReplacePlaceholders(loginTemplate.substr(bar + 1), placeholders);
    requestUrl.assign(loginTemplate.substr(0, bar));
    body.assign(expanded.data(), expanded.size());
    // The body has its own copy by now. The working buffer and the escaped values still hold the
    // password and are wiped before their memory is released.
    WipeString(expanded);
    for (Placeholder& placeholder : placeholders)
        WipeString(placeholder.value);
    return true;
}

void InsertToken(std::u16string& address, std::u16string_view token)
{
    ReplaceAll(address, u"<%TOKEN%>", token);
}
