// The setup wizard's credentials page and its drop-down lists, over a real
// loaded configuration.
#include "wlan/credentials_page.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/text.h"
#include "wizard_installation.h"
#include "wlan/drop_down_list.h"

namespace {

// The order matters: the selections expected in the cases below are indices into these lists.
const std::vector<std::u16string> kOperators = {u"Nuvella", u"Partner"};
const std::vector<std::u16string> kNuvellaDomains = {u"Nuvella", u"Nuvella Business"};
const std::vector<std::u16string> kPartnerDomains = {u"Partner"};

// What the page shows.
struct PageView {
    // For both selections -1 means that nothing is selected, as when the configured operator id
    // belongs to no provider.
    int operatorSelection;
    std::vector<std::u16string> domains;
    int domainSelection;
    std::u16string user;
    std::u16string password;
};

// Compares every list and text at once, so a change that spills over into another control fails
// too. The operator list must be complete even when none is selected. The texts are compared as
// UTF-8 to keep failure messages readable.
void ExpectShows(const CCredentialsPage& page, const PageView& view)
{
    EXPECT_EQ(page.Operators().Entries(), kOperators);
    EXPECT_EQ(page.Operators().Selected(), view.operatorSelection);
    EXPECT_EQ(page.Domains().Entries(), view.domains);
    EXPECT_EQ(page.Domains().Selected(), view.domainSelection);
    EXPECT_EQ(ToUtf8(page.UserName()), ToUtf8(view.user));
    EXPECT_EQ(ToUtf8(page.Password()), ToUtf8(view.password));
}

}  // namespace

// The text has to be the beginning of the entry, not the other way round: "Partners" is longer
// than "Partner" and so finds nothing. "NUVELLA" begins entry 0 and equals entry 1, and the
// earlier one wins. The empty text begins every entry and therefore selects 0.
TEST(DropDownList, SelectsTheFirstEntryBeginningWithTheTextIgnoringCase)
{
    struct Case {
        const char* text;
        int selected;
    };
    const Case cases[] = {
        {"NUVELLA", 0},  // an entry that only begins with it comes first
        {"nuvella b", 0},
        {"part", 2},
        {"", 0},
        {"Partners", 1},  // no entry matches: the selection stays
        {"Nuvella Businesses", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CDropDownList list;
        for (const char16_t* entry : {u"Nuvella Business", u"nuvella", u"Partner"})
            list.Add(entry);
        // No matching case expects 1, so a selection that stayed can be told from one that was
        // found.
        list.Select(1);
        const int found = list.SelectString(FromUtf8(c.text));
        EXPECT_EQ(list.Selected(), c.selected);
        // The result must be -1 or the index now selected; other negative values fail.
        EXPECT_EQ(found, found < 0 ? -1 : c.selected);
    }
}

// With a single entry, 1 is the first index past the end. Selecting 0 before each bad index proves
// that the -1 comes from that call and is not left over from the round before. Clearing the list
// has to drop the selection as well.
TEST(DropDownList, AnIndexOutOfRangeSelectsNone)
{
    CDropDownList list;
    list.Add(u"one");
    for (const int index : {-1, 1, 7}) {
        list.Select(0);
        list.Select(index);
        EXPECT_EQ(list.Selected(), -1) << index;
    }
    list.Select(0);
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.Selected(), -1);
}

TEST(CredentialsPage, OpensOnTheStoredUsersProviderOrTheConfiguredOne)
{
    struct Case {
        const char* what;
        std::string operatorId;
        std::u16string user;
        std::u16string password;
        PageView view;
    };
    const Case cases[] = {
        {"nothing stored: configured operator, first realm",
         "nuvella",
         u"",
         u"",
         {0, kNuvellaDomains, 0, u"@nuvella.net", u""}},
        {"nothing stored, other operator", "partner", u"", u"", {1, kPartnerDomains, 0, u"@partner.org", u""}},
        {"stored user of another provider",
         "nuvella",
         u"alice@partner.org",
         u"s3cret",
         {1, kPartnerDomains, 0, u"alice@partner.org", u"s3cret"}},
        {"stored user of the second domain",
         "partner",
         u"bob@nuvella.com",
         u"pw",
         {0, kNuvellaDomains, 1, u"bob@nuvella.com", u"pw"}},
        {"stored user of no provider keeps his name",
         "partner",
         u"carol@elsewhere.net",
         u"pw",
         {1, kPartnerDomains, 0, u"carol@elsewhere.net", u"pw"}},
        {"password kept while the user name is composed",
         "nuvella",
         u"",
         u"typed",
         {0, kNuvellaDomains, 0, u"@nuvella.net", u"typed"}},
        {"operator id of no provider", "nobody", u"", u"", {-1, {}, -1, u"", u""}},
        {"operator id of no provider, user name kept",
         "nobody",
         u"dave@elsewhere.net",
         u"pw",
         {-1, {}, -1, u"dave@elsewhere.net", u"pw"}},
        {"operator id of no provider, stored user found",
         "nobody",
         u"erin@nuvella.net",
         u"pw",
         {0, kNuvellaDomains, 0, u"erin@nuvella.net", u"pw"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WizardInstallation installation(c.operatorId);
        CCredentialsPage page;
        EXPECT_FALSE(page.Initialised());
        page.Open(installation.content, c.user, c.password);
        EXPECT_TRUE(page.Initialised());
        ExpectShows(page, c.view);
    }
}

// The first Open lands on operator 1 and the selection then moves to 0. The second Open must take
// over neither the earlier user nor the password "first"; its empty user counts as nothing stored,
// so the name is composed afresh.
TEST(CredentialsPage, OpeningAgainStartsFromTheGivenTexts)
{
    WizardInstallation installation;
    CCredentialsPage page;
    page.Open(installation.content, u"alice@partner.org", u"first");
    page.SelectOperator(0);
    page.Open(installation.content, u"", u"second");
    ExpectShows(page, {0, kNuvellaDomains, 0, u"@nuvella.net", u"second"});
}

// Each case starts at operator 0, domain 0, "@nuvella.net" and the password "pw". Selecting an
// operator or a domain discards the typed name, including the part before the "@", but must not
// touch the password.
TEST(CredentialsPage, ChangingTheOperatorOrDomainComposesTheUserNameAgain)
{
    struct Case {
        const char* what;
        std::function<void(CCredentialsPage&)> change;
        PageView view;
    };
    const Case cases[] = {
        {"domain replaces a typed name",
         [](CCredentialsPage& page) {
             page.SetUserName(u"frank@nuvella.net");
             page.SelectDomain(1);
         },
         {0, kNuvellaDomains, 1, u"@nuvella.com", u"pw"}},
        {"operator lists its domains",
         [](CCredentialsPage& page) {
             page.SetUserName(u"frank");
             page.SelectOperator(1);
         },
         {1, kPartnerDomains, 0, u"@partner.org", u"pw"}},
        {"back to the first operator",
         [](CCredentialsPage& page) {
             // Partner has one domain, so the way back has to list both Nuvella domains again and
             // select the first.
             page.SelectOperator(1);
             page.SelectDomain(0);
             page.SelectOperator(0);
         },
         {0, kNuvellaDomains, 0, u"@nuvella.net", u"pw"}},
        {"no domain leaves the name",
         [](CCredentialsPage& page) {
             page.SetUserName(u"frank");
             // Without a domain there is no realm to compose from, so the typed name survives.
             page.SelectDomain(-1);
         },
         {0, kNuvellaDomains, -1, u"frank", u"pw"}},
        {"typing changes only the texts",
         [](CCredentialsPage& page) {
             // The realm belongs to the other operator, yet the selections stay: typing does not
             // look up the provider as Open does.
             page.SetUserName(u"gina@partner.org");
             page.SetPassword(u"new");
         },
         {0, kNuvellaDomains, 0, u"gina@partner.org", u"new"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WizardInstallation installation;
        CCredentialsPage page;
        page.Open(installation.content, u"", u"pw");
        c.change(page);
        ExpectShows(page, c.view);
    }
}

// The page has been given no configuration yet, so selecting index 0 must not list domains,
// compose a name or make the page count as initialised.
TEST(CredentialsPage, EventsBeforeItOpensChangeNothingElse)
{
    CCredentialsPage page;
    page.SelectOperator(0);
    page.SelectDomain(0);
    EXPECT_FALSE(page.Initialised());
    EXPECT_EQ(page.Domains().Count(), 0u);
    EXPECT_TRUE(page.UserName().empty());
}

TEST(CredentialsPage, CopiesAndWipesTheTexts)
{
    WizardInstallation installation;
    CCredentialsPage page;
    page.Open(installation.content, u"hana@partner.org", u"pw");
    // The old contents show that CopyTextsTo replaces the strings instead of appending to them.
    // The copies have to be taken before WipeTexts, after which both texts read as empty.
    std::u16string user = u"old user";
    std::u16string password = u"old password";
    page.CopyTextsTo(user, password);
    EXPECT_EQ(user, u"hana@partner.org");
    EXPECT_EQ(password, u"pw");
    page.WipeTexts();
    EXPECT_TRUE(page.UserName().empty());
    EXPECT_TRUE(page.Password().empty());
}
