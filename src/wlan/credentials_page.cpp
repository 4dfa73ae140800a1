#include "wlan/credentials_page.h"

#include "config/client_config.h"
#include "content/content_manager.h"
#include "platform/protect_memory.h"

namespace {

// A text that held a password is cleared before its buffer can be released.
void AssignSecret(std::u16string& target, const std::u16string& source)
{
    if (&target == &source)
        return;
    WipeString(target);
    target = source;
}

}  // namespace

void CCredentialsPage::Open(const CContentManager& content, const std::u16string& user, const std::u16string& password)
{
    initialised_ = false;
    content_ = &content;
    AssignSecret(user_, user);
    AssignSecret(password_, password);

    providers_.clear();
    domainEntries_.clear();
    operators_.Clear();
    domains_.Clear();
    content.ListProviders(providers_);
    for (const CServiceProvider* provider : providers_)
        operators_.Add(provider->displayName);

    CDomainEntry* userDomain = nullptr;
    const CServiceProvider* userProvider = user_.empty() ? nullptr : content.FindProviderForUser(user_, &userDomain);
    if (userProvider) {
        operators_.SelectString(userProvider->displayName);
        FillDomainList();
        if (userDomain)
            domains_.SelectString(userDomain->name);
    } else {
        const CClientConfig* config = content.GetConfig();
        if (const CServiceProvider* configured = config ? content.FindProvider(config->operatorId) : nullptr)
            operators_.SelectString(configured->displayName);
        FillDomainList();
        if (user_.empty())
            ComposeUserName();
    }
    initialised_ = true;
}

void CCredentialsPage::SelectOperator(int index)
{
    operators_.Select(index);
    if (!initialised_)
        return;
    FillDomainList();
    ComposeUserName();
}

void CCredentialsPage::SelectDomain(int index)
{
    domains_.Select(index);
    if (!initialised_)
        return;
    ComposeUserName();
}

void CCredentialsPage::SetUserName(const std::u16string& text)
{
    AssignSecret(user_, text);
}

void CCredentialsPage::SetPassword(const std::u16string& text)
{
    AssignSecret(password_, text);
}

void CCredentialsPage::CopyTextsTo(std::u16string& user, std::u16string& password) const
{
    AssignSecret(user, user_);
    AssignSecret(password, password_);
}

void CCredentialsPage::WipeTexts()
{
    WipeString(user_);
    WipeString(password_);
}

void CCredentialsPage::FillDomainList()
{
    const int selected = operators_.Selected();
    if (selected < 0 || static_cast<size_t>(selected) >= providers_.size())
        return;
    domains_.Clear();
    domainEntries_.clear();
    providers_[static_cast<size_t>(selected)]->DomainList(domainEntries_);
    for (const CDomainEntry* entry : domainEntries_)
        domains_.Add(entry->name);
    domains_.Select(0);
}

void CCredentialsPage::ComposeUserName()
{
    const int selected = domains_.Selected();
    if (selected < 0 || static_cast<size_t>(selected) >= domainEntries_.size())
        return;
    // Whatever was typed before the realm goes: the user starts from "@".
    AssignSecret(user_, u"@" + domainEntries_[static_cast<size_t>(selected)]->value);
}
