// The setup wizard's state machine, driven through fake pages that play a
// user's script, with a fake WLAN service, recorded message boxes and a
// real configuration and credential store.
#include "wlan/setup_wizard.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/string_table.h"
#include "base/text.h"
#include "credentials/credential_store.h"
#include "platform/protect_memory.h"
#include "platform/wlan/nvxwlan.h"
#include "support/message_recorder.h"
#include "wizard_installation.h"

namespace {

using enum WizardPage;
using Result = WizardPageResult;

// Runs the wizard through a table of flows, each made of a starting situation, a script of page
// visits and the outcome expected. FakePages plays the script against the wizard's page objects,
// FakeNetworkService answers and records its calls, and the message boxes are recorded; after the
// run the test compares all of them with the row. Start and Visit setters return the object
// itself, so a row reads as a chain of steps. Each adapter gets a GUID filled with one byte, 0x10
// for the first and 0x11 for the second, which leads a provisioning call back to its adapter.
InterfaceGuid AdapterGuid(size_t adapter)
{
    InterfaceGuid guid{};
    guid.fill(static_cast<std::uint8_t>(0x10 + adapter));
    return guid;
}

// One provisioning call as the service saw it, with the adapter as an index. Equality lets whole
// lists be compared, and PrintTo makes a mismatch readable in the test output.
struct Provisioned {
    size_t adapter;
    std::u16string user;
    std::u16string password;
    bool operator==(const Provisioned&) const = default;
    friend void PrintTo(const Provisioned& call, std::ostream* os)
    {
        *os << "adapter " << call.adapter << ", " << ToUtf8(call.user) << ", " << ToUtf8(call.password);
    }
};

class FakeNetworkService : public IWizardNetworkService {
public:
    bool EnumerateInterfaces(std::vector<WlanInterfaceRecord>& records, bool& serviceReached) override
    {
        ++enumerations;
        serviceReached = available;
        if (!available || !enumerates)
            return false;
        for (size_t i = 0; i < adapters; ++i)
            records.push_back(
                {AdapterGuid(i), u"Adapter " + FromUtf8(std::to_string(i)), wlan_interface_state_disconnected});
        return true;
    }

    // As the helper does: the stored user name, never the password.
    bool GetStoredUser(std::u16string& user) override
    {
        // The store returns name and password together, so the password is read into a local and
        // wiped before returning.
        std::u16string password;
        const bool stored = LoadCredentials(user, password);
        WipeString(password);
        return stored;
    }

    HelperReply ProvisionSecureNetwork(const InterfaceGuid& guid, const std::u16string& user,
                                       const std::u16string& password) override
    {
        size_t adapter = 0;
        while (adapter < adapters && AdapterGuid(adapter) != guid)
            ++adapter;
        provisioned.push_back({adapter, user, password});
        if (answers.empty())
            return HelperReply::Done;
        const HelperReply answer = answers.front();
        answers.pop_front();
        return answer;
    }

    bool available = true;
    bool enumerates = true;
    size_t adapters = 1;
    // Answers of the provisioning calls in turn; Done once they run out.
    std::deque<HelperReply> answers;
    int enumerations = 0;
    std::vector<Provisioned> provisioned;
};

// Cannot be -1, because Picks(-1) is a real step that clears the selection.
constexpr int kNoPick = -2;

// One showing of a page: what the row expects it to show as it opens, what
// the user then does, and how the page ends.
struct Visit {
    explicit Visit(WizardPage shown, Result ending = Result::Ok) : page(shown), result(ending) {}
    // The expected selection is compared as the page opens, before the visit's own pick is
    // applied.
    Visit& ShowsNetwork(int selection)
    {
        shownNetwork = selection;
        return *this;
    }
    Visit& ShowsOperator(int selection)
    {
        shownOperator = selection;
        return *this;
    }
    Visit& ShowsTexts(std::u16string userText, std::u16string passwordText)
    {
        shownUser = std::move(userText);
        shownPassword = std::move(passwordText);
        return *this;
    }
    Visit& Picks(int adapter)
    {
        pick = adapter;
        return *this;
    }
    // Leaves the user name unset, so the page keeps the one it shows; this is how a row enters
    // only a password.
    Visit& TypesPassword(std::u16string text)
    {
        password = std::move(text);
        return *this;
    }
    Visit& Types(std::u16string userText, std::u16string passwordText)
    {
        user = std::move(userText);
        return TypesPassword(std::move(passwordText));
    }

    WizardPage page;
    Result result;
    // An unset value means that the row does not check it. An empty string is checked, and demands
    // an empty field.
    std::optional<int> shownNetwork;
    std::optional<int> shownOperator;
    std::optional<std::u16string> shownUser;
    std::optional<std::u16string> shownPassword;
    int pick = kNoPick;
    std::optional<std::u16string> user;
    std::optional<std::u16string> password;
};

// Plays the visits in order; a page the script does not expect is cancelled.
class FakePages : public IWizardPages {
public:
    // Copies the visits into a queue, since playing them removes them and the table's rows are
    // constant.
    explicit FakePages(std::vector<Visit> visits) : script_(visits.begin(), visits.end()) {}

    WizardPageResult ShowWelcome(const WizardPageWork& onNext) override { return Play(Welcome, onNext); }
    WizardPageResult ShowFinish(const WizardPageWork& onFinish) override { return Play(WizardPage::Finish, onFinish); }
    // A page whose Ok runs its work first, as the window's pages do.
    WizardPageResult Play(WizardPage page, const WizardPageWork& work)
    {
        if (!Take(page))
            return Result::Cancel;
        if (visit_.result == Result::Ok)
            work();
        return visit_.result;
    }

    // Checks the page as the wizard prepared it, then acts as the user would. The adapter count is
    // checked on each showing, the selection only where the visit names one.
    WizardPageResult ShowNetworks(CNetworksPage& page) override
    {
        if (!Take(Networks))
            return Result::Cancel;
        EXPECT_EQ(page.List().Count(), lastAdapters);
        if (visit_.shownNetwork) {
            EXPECT_EQ(page.List().Selected(), *visit_.shownNetwork);
        }
        // Done after the check above, which must see the selection the wizard made.
        if (visit_.pick != kNoPick)
            page.List().Select(visit_.pick);
        // The page's own Next runs only for visits that end with Ok, after the pick is made. Back
        // and Cancel visits return without it.
        if (visit_.result == Result::Ok)
            page.Next();
        return visit_.result;
    }

    WizardPageResult ShowCredentials(CCredentialsPage& page) override
    {
        if (!Take(Credentials))
            return Result::Cancel;
        // Keeps the page's address so the test can look at the fields after the run. The pointer
        // is usable only while the wizard's page still exists.
        credentialsPage = &page;
        // The expectations come before the typing, so they see what the wizard filled in, not what
        // this visit enters.
        if (visit_.shownOperator) {
            EXPECT_EQ(page.Operators().Selected(), *visit_.shownOperator);
        }
        if (visit_.shownUser) {
            EXPECT_EQ(ToUtf8(page.UserName()), ToUtf8(*visit_.shownUser));
        }
        if (visit_.shownPassword) {
            EXPECT_EQ(ToUtf8(page.Password()), ToUtf8(*visit_.shownPassword));
        }
        // Only the fields the visit sets are changed. An empty string still counts as set and
        // clears the field.
        if (visit_.user)
            page.SetUserName(*visit_.user);
        if (visit_.password)
            page.SetPassword(*visit_.password);
        return visit_.result;
    }

    // Tells whether visits are left over; pages shown beyond the script are reported in Take.
    bool Played() const { return script_.empty(); }

    size_t lastAdapters = 0;
    const CCredentialsPage* credentialsPage = nullptr;

private:
    // Makes the next visit the current one and tells whether it belongs to the page being shown.
    // The visit is used up even when the pages differ; the caller then cancels, which ends the run
    // instead of letting it loop.
    bool Take(WizardPage page)
    {
        ++shown_;
        if (script_.empty()) {
            ADD_FAILURE() << "page " << static_cast<int>(page) << " shown after the script ended";
            return false;
        }
        visit_ = script_.front();
        script_.pop_front();
        // Compared as numbers so that a failure prints them; the showing number says how far the
        // script had come.
        EXPECT_EQ(static_cast<int>(page), static_cast<int>(visit_.page)) << "showing " << shown_;
        return page == visit_.page;
    }

    std::deque<Visit> script_;
    // Visit has no default constructor, so it needs some page here. Take replaces the value before
    // a visit is read.
    Visit visit_{Welcome};
    int shown_ = 0;
};

// The service, the configured operator and the stored credentials a row
// starts from.
struct Start {
    Start& Adapters(size_t count)
    {
        adapters = count;
        return *this;
    }
    Start& NotRunning()
    {
        available = false;
        return *this;
    }
    Start& Unlisted()
    {
        enumerates = false;
        return *this;
    }
    Start& Answers(std::deque<HelperReply> results)
    {
        answers = std::move(results);
        return *this;
    }
    Start& Operator(std::string id)
    {
        operatorId = std::move(id);
        return *this;
    }
    Start& Stored(std::u16string user, std::u16string password)
    {
        stored = {std::move(user), std::move(password)};
        return *this;
    }

    size_t adapters = 1;
    bool available = true;
    bool enumerates = true;
    std::deque<HelperReply> answers;
    // With this operator the credentials page opens on entry 0 and the user name "@nuvella.net",
    // unless the row sets another operator or stored credentials.
    std::string operatorId = "nuvella";
    std::optional<std::pair<std::u16string, std::u16string>> stored;
};

// The messages and provisioning calls are listed in the order they are expected. The listing count
// defaults to 1, for flows that leave the welcome page once; going back to it and on again makes
// it 2.
struct FlowCase {
    const char* what;
    Start start;
    std::vector<Visit> visits;
    std::vector<int> messages;
    std::vector<Provisioned> provisioned;
    int enumerations = 1;
};

Start OneAdapter()
{
    return Start();
}

Start TwoAdapters()
{
    // Adapters returns a reference to the temporary, and the return by value copies it before the
    // temporary ends.
    return Start().Adapters(2);
}

Visit Welcomed()
{
    return Visit(Welcome);
}

Visit Finished()
{
    return Visit(WizardPage::Finish);
}

Visit Back(WizardPage page)
{
    return Visit(page, Result::Back);
}

Visit Cancel(WizardPage page)
{
    return Visit(page, Result::Cancel);
}

// Ends with Ok, so the choice is also confirmed through the page's Next.
Visit Pick(int adapter)
{
    return Visit(Networks).Picks(adapter);
}

Visit Enter(std::u16string user, std::u16string password)
{
    return Visit(Credentials).Types(std::move(user), std::move(password));
}

const std::vector<FlowCase> kFlows = {
    {"cancel on the welcome page", OneAdapter(), {Cancel(Welcome)}, {}, {}, 0},
    {"service not running", Start().NotRunning(), {Welcomed()}, {IDS_WZC_NOT_RUNNING}, {}},
    {"adapters cannot be listed", Start().Unlisted(), {Welcomed()}, {IDS_NO_VALID_CONNECTION}, {}},
    {"no adapter", Start().Adapters(0), {Welcomed()}, {IDS_NO_VALID_CONNECTION}, {}},
    {"one adapter skips the networks page",
     OneAdapter(),
     {Welcomed(),
      Visit(Credentials).ShowsOperator(0).ShowsTexts(u"@nuvella.net", u"").Types(u"alice@nuvella.net", u"pw1"),
      Finished()},
     {IDS_EQA_SETUP_SUCCESS},
     {{0, u"alice@nuvella.net", u"pw1"}}},
    {"two adapters: the chosen one is provisioned",
     TwoAdapters(),
     {Welcomed(), Visit(Networks).ShowsNetwork(0).Picks(1), Enter(u"alice@nuvella.net", u"pw1"), Finished()},
     {IDS_EQA_SETUP_SUCCESS},
     {{1, u"alice@nuvella.net", u"pw1"}}},
    {"one adapter: back from credentials goes to welcome, which checks again",
     OneAdapter(),
     {Welcomed(), Back(Credentials), Welcomed(), Enter(u"bob@partner.org", u"pw2"), Finished()},
     {IDS_EQA_SETUP_SUCCESS},
     {{0, u"bob@partner.org", u"pw2"}},
     2},
    {"two adapters: back from credentials shows the networks page with the choice",
     TwoAdapters(),
     {Welcomed(), Pick(1), Back(Credentials), Visit(Networks).ShowsNetwork(1), Enter(u"bob@partner.org", u"pw2"),
      Finished()},
     {IDS_EQA_SETUP_SUCCESS},
     {{1, u"bob@partner.org", u"pw2"}}},
    {"back from networks to welcome and on again keeps the choice",
     TwoAdapters(),
     {Welcomed(), Pick(1), Back(Credentials), Back(Networks), Welcomed(), Visit(Networks).ShowsNetwork(1),
      Enter(u"carol@nuvella.com", u"pw3"), Finished()},
     {IDS_EQA_SETUP_SUCCESS},
     {{1, u"carol@nuvella.com", u"pw3"}},
     2},
    {"a choice changed after going back is the one provisioned",
     TwoAdapters(),
     {Welcomed(), Pick(1), Back(Credentials), Pick(0), Enter(u"carol@nuvella.com", u"pw3"), Finished()},
     {IDS_EQA_SETUP_SUCCESS},
     {{0, u"carol@nuvella.com", u"pw3"}}},
    {"no adapter chosen shows the networks page again",
     TwoAdapters(),
     {Welcomed(), Pick(-1), Visit(Networks).ShowsNetwork(-1).Picks(0), Cancel(Credentials)},
     {},
     {}},
    {"back from finish shows the credentials as entered",
     OneAdapter(),
     {Welcomed(), Enter(u"dave@partner.org", u"pw4"), Back(WizardPage::Finish),
      Cancel(Credentials).ShowsOperator(1).ShowsTexts(u"dave@partner.org", u"pw4")},
     {},
     {}},
    {"empty user name: 106, password kept, user name composed again",
     OneAdapter(),
     {Welcomed(), Enter(u"erin@partner.org", u"typed"), Back(WizardPage::Finish), Enter(u"", u"typed"),
      Cancel(Credentials).ShowsOperator(0).ShowsTexts(u"@nuvella.net", u"typed")},
     {IDS_EMPTY_CREDENTIALS},
     {}},
    {"empty password: 106, user name kept",
     OneAdapter(),
     {Welcomed(), Enter(u"frank@nuvella.net", u""),
      Visit(Credentials).ShowsTexts(u"frank@nuvella.net", u"").TypesPassword(u"pw5"), Finished()},
     {IDS_EMPTY_CREDENTIALS, IDS_EQA_SETUP_SUCCESS},
     {{0, u"frank@nuvella.net", u"pw5"}}},
    {"failed provisioning: 107 and the finish page again",
     OneAdapter().Answers({HelperReply::NetworkManagerRefused}),
     {Welcomed(), Enter(u"gina@nuvella.net", u"pw6"), Finished(), Finished()},
     {IDS_EQA_SETUP_FAILED, IDS_EQA_SETUP_SUCCESS},
     {{0, u"gina@nuvella.net", u"pw6"}, {0, u"gina@nuvella.net", u"pw6"}}},
    {"the helper not reached: 107 and the finish page again",
     OneAdapter().Answers({HelperReply::NotReached}),
     {Welcomed(), Enter(u"gina@nuvella.net", u"pw6"), Finished(), Finished()},
     {IDS_EQA_SETUP_FAILED, IDS_EQA_SETUP_SUCCESS},
     {{0, u"gina@nuvella.net", u"pw6"}, {0, u"gina@nuvella.net", u"pw6"}}},
    {"the administrator's dialog closed: its own text, not the adapter's, and the finish page again",
     OneAdapter().Answers({HelperReply::AuthorizationCancelled}),
     {Welcomed(), Enter(u"gina@nuvella.net", u"pw6"), Finished(), Finished()},
     {IDS_ADMIN_PERMISSION_NOT_GIVEN, IDS_EQA_SETUP_SUCCESS},
     {{0, u"gina@nuvella.net", u"pw6"}, {0, u"gina@nuvella.net", u"pw6"}}},
    {"failed provisioning, then back: the credentials as last entered",
     TwoAdapters().Answers({HelperReply::NetworkManagerRefused}),
     {Welcomed(), Pick(1), Enter(u"hana@partner.org", u"pw7"), Finished(), Back(WizardPage::Finish),
      Visit(Credentials).ShowsTexts(u"hana@partner.org", u"pw7").TypesPassword(u"pw8"), Finished()},
     {IDS_EQA_SETUP_FAILED, IDS_EQA_SETUP_SUCCESS},
     {{1, u"hana@partner.org", u"pw7"}, {1, u"hana@partner.org", u"pw8"}}},
    {"cancel on the networks page", TwoAdapters(), {Welcomed(), Cancel(Networks)}, {}, {}},
    {"cancel on the credentials page", TwoAdapters(), {Welcomed(), Pick(0), Cancel(Credentials)}, {}, {}},
    {"cancel on the finish page",
     OneAdapter(),
     {Welcomed(), Enter(u"ivan@nuvella.net", u"pw9"), Cancel(WizardPage::Finish)},
     {},
     {}},
    // The stored password never leaves the helper: it is typed again.
    {"the stored user name is shown, the password is asked again",
     OneAdapter().Stored(u"jo@partner.org", u"stored"),
     {Welcomed(), Visit(Credentials).ShowsOperator(1).ShowsTexts(u"jo@partner.org", u"").TypesPassword(u"new"),
      Finished()},
     {IDS_EQA_SETUP_SUCCESS},
     {{0, u"jo@partner.org", u"new"}}},
    {"operator id of no provider: no operator, user name left empty",
     OneAdapter().Operator("nobody"),
     {Welcomed(), Visit(Credentials).ShowsOperator(-1).ShowsTexts(u"", u"").TypesPassword(u"pw"),
      Cancel(Credentials).ShowsOperator(-1).ShowsTexts(u"", u"pw")},
     {IDS_EMPTY_CREDENTIALS},
     {}},
};

}  // namespace

TEST(SetupWizard, FollowsTheUsersWayThroughThePages)
{
    int owner = 0;
    for (const auto& flow : kFlows) {
        SCOPED_TRACE(flow.what);
        const Start& start = flow.start;
        WizardInstallation installation(start.operatorId);
        if (start.stored)
            installation.StoreCredentials(start.stored->first, start.stored->second);
        FakeNetworkService service;
        service.adapters = start.adapters;
        service.available = start.available;
        service.enumerates = start.enumerates;
        service.answers = start.answers;
        FakePages pages(flow.visits);
        pages.lastAdapters = start.adapters;
        MessageRecorder recorder;

        CSetupWizard wizard(service, pages);
        wizard.Run(&owner, installation.content);

        EXPECT_TRUE(pages.Played());
        std::vector<int> shownIds;
        for (const auto& message : recorder.messages) {
            EXPECT_EQ(message.owner, &owner);
            EXPECT_EQ(message.caption, LoadResourceString(IDS_EQA_WIZARD));
            EXPECT_EQ(message.style, MB_OK);
            int id = 0;
            for (const int candidate : {IDS_EQA_SETUP_SUCCESS, IDS_WZC_NOT_RUNNING, IDS_NO_VALID_CONNECTION,
                                        IDS_EMPTY_CREDENTIALS, IDS_EQA_SETUP_FAILED, IDS_ADMIN_PERMISSION_NOT_GIVEN})
                if (message.text == LoadResourceString(candidate))
                    id = candidate;
            shownIds.push_back(id);
        }
        EXPECT_EQ(shownIds, flow.messages);
        EXPECT_EQ(service.provisioned, flow.provisioned);
        EXPECT_EQ(service.enumerations, flow.enumerations);
        if (pages.credentialsPage) {
            EXPECT_TRUE(pages.credentialsPage->UserName().empty()) << "cleared when the wizard ends";
            EXPECT_TRUE(pages.credentialsPage->Password().empty()) << "cleared when the wizard ends";
        }
    }
}

TEST(SetupWizard, EachRunStartsOnTheFirstAdapter)
{
    WizardInstallation installation;
    FakeNetworkService service;
    service.adapters = 2;
    FakePages pages(
        {Welcomed(), Pick(1), Cancel(Credentials), Welcomed(), Visit(Networks).ShowsNetwork(0), Cancel(Credentials)});
    pages.lastAdapters = 2;
    MessageRecorder recorder;
    CSetupWizard wizard(service, pages);
    wizard.Run(nullptr, installation.content);
    wizard.Run(nullptr, installation.content);
    EXPECT_TRUE(pages.Played());
    EXPECT_TRUE(recorder.messages.empty());
}
