#pragma once
// The wizard's credentials page (135): the operator list (1005), the domain
// list (1006) of the chosen operator, and the user name and password texts
// of the edit controls (1007, 1008). The Qt page shows what this holds after
// Open and forwards the user's changes; nothing here needs a window.
#include <string>
#include <vector>

#include "wlan/drop_down_list.h"

class CContentManager;
class CServiceProvider;
class CDomainEntry;

class CCredentialsPage {
public:
    CCredentialsPage() = default;
    ~CCredentialsPage() { WipeTexts(); }
    CCredentialsPage(const CCredentialsPage&) = delete;
    CCredentialsPage& operator=(const CCredentialsPage&) = delete;

    // As the page opens, on the wizard's texts: the operators of the
    // configuration, the stored user's provider and domain or else the
    // configured operator, and a user name composed from its first realm
    // when there is none. The content manager must outlive the showing.
    void Open(const CContentManager& content, const std::u16string& user, const std::u16string& password);
    // False until Open has finished; events before that change only the
    // selection.
    bool Initialised() const { return initialised_; }

    const CDropDownList& Operators() const { return operators_; }
    const CDropDownList& Domains() const { return domains_; }
    const std::u16string& UserName() const { return user_; }
    const std::u16string& Password() const { return password_; }

    // The user picked an entry: the operator's domains are listed and the
    // user name composed again.
    void SelectOperator(int index);
    // The user picked a domain: the user name is composed again.
    void SelectDomain(int index);
    // The user edited a field.
    void SetUserName(const std::u16string& text);
    void SetPassword(const std::u16string& text);

    // Hands the texts back to the wizard, clearing what the targets held.
    void CopyTextsTo(std::u16string& user, std::u16string& password) const;
    // Clears the page's copies of the texts.
    void WipeTexts();

private:
    void FillDomainList();
    void ComposeUserName();

    const CContentManager* content_ = nullptr;
    CDropDownList operators_;
    CDropDownList domains_;
    std::vector<CServiceProvider*> providers_;
    std::vector<CDomainEntry*> domainEntries_;
    std::u16string user_;
    std::u16string password_;
    bool initialised_ = false;
};
