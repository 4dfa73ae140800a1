// The setup wizard's Qt pages, offscreen: their templates, the lists and
// edit fields over the Qt-free page models, and one whole run over the
// simulated WLAN provider in a test installation.
#include "ui/setup_wizard_window.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/string_table.h"
#include "base/text.h"
#include "content/content_manager.h"
#include "credentials/credential_store.h"
#include "support/installation.h"
#include "support/local_privileged.h"
#include "support/message_recorder.h"
#include "support/qt_application.h"
#include "support/simulated_wlan.h"
#include "support/temp_folder.h"
#include "ui/main_window_layout.h"
#include "wlan/profile_template.h"

namespace fs = std::filesystem;

namespace {

using Step = std::function<void(CWizardPageDlg&)>;

// Plays one step on each modal page as it opens; every step ends its page.
// A page the script does not expect is cancelled as a failure.
class ModalScript {
public:
    // The zero timer ticks whenever an event loop is idle, so steps play inside the modal loop of
    // the page being shown. The script must therefore exist before the blocking call and outlive
    // it.
    explicit ModalScript(std::vector<Step> steps) : steps_(steps.begin(), steps.end())
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { PlayNext(); });
        timer_.start(0);
    }

    // A step counts as played once it is taken off the queue, so this tells that as many pages
    // opened as the script has steps, not that their checks passed.
    bool Played() const { return steps_.empty(); }

private:
    void PlayNext()
    {
        auto* page = qobject_cast<CWizardPageDlg*>(QApplication::activeModalWidget());
        // A page whose work runs has been played already.
        if (!page || !page->isVisible() || page->Working())
            return;
        if (steps_.empty()) {
            ADD_FAILURE() << "unexpected page " << page->metaObject()->className();
            page->reject();
            return;
        }
        const Step step = steps_.front();
        steps_.pop_front();
        step(*page);
    }

    std::deque<Step> steps_;
    QTimer timer_;
};

void Click(CWizardPageDlg& page, int button)
{
    auto* control = qobject_cast<QPushButton*>(page.Control(button));
    // A missing control, or one that is not a push button, is reported with its id instead of
    // being dereferenced.
    ASSERT_NE(control, nullptr) << button;
    control->click();
}

// A step that checks the page's class and presses a button.
Step Press(const char* pageClass, int button)
{
    // The lambda keeps the pointer, not a copy of the name, so callers must pass text that
    // outlives the step; the string literals used here do.
    return [pageClass, button](CWizardPageDlg& page) {
        // The meta-object gives the page's own class, not the base class it is passed as, so a
        // wrong turn in the wizard shows up here by name.
        EXPECT_STREQ(page.metaObject()->className(), pageClass);
        Click(page, button);
    };
}

// A step that checks the page's class and ends it with the close box.
Step CloseBox(const char* pageClass)
{
    return [pageClass](CWizardPageDlg& page) {
        EXPECT_STREQ(page.metaObject()->className(), pageClass);
        page.close();
    };
}

QString Q(const char* text)
{
    return QString::fromUtf8(text);
}

std::vector<QString> Entries(const QComboBox* box)
{
    std::vector<QString> entries;
    for (int i = 0; i < box->count(); ++i)
        entries.push_back(box->itemText(i));
    return entries;
}

// The description is what the wizard lists: name wlan0 appears on the networks page as "Adapter
// wlan0".
SimulatedInterface Adapter(const std::string& name)
{
    SimulatedInterface adapter;
    adapter.name = name;
    adapter.description = "Adapter " + name;
    return adapter;
}

// Completes a test installation for the wizard: the shipped profile
// template, the credentials' machine store in a folder inside and the
// simulated provider listing two adapters. The configuration has providers
// "Nuvella" (realms nuvella.net, nuvella.com) and "Partner" (partner.org),
// "nuvella" configured.
void PrepareForWizard(const TestInstallation& installation)
{
    const fs::path store = installation.Path() / "machine-store";
    fs::create_directory(store);
    // Replace sets exactly these permissions whatever the process's umask is: full access for the
    // owner and none for group or others.
    fs::permissions(store, fs::perms::owner_all, fs::perm_options::replace);
    // Points the machine store into the installation, so credentials saved by a run stay within
    // the test's own folder.
    installation.Write("settings.ini", "machineStore=" + store.string() + "\n");
    installation.Write(ToUtf8(kProfileTemplateFile),
                       ReadWholeFile(fs::path(NVX_SOURCE_DIR) / "resources/install/profile.xml"));
    // Two adapters make the networks page appear; tests that want another count overwrite this
    // state afterwards.
    InstallSimulatedWlan(NVX_WLAN_SIMULATOR, installation.Path(), {Adapter("wlan0"), Adapter("wlan1")});
}

// Members are built in the order they are declared, and this class depends on it: the application
// comes before the widgets in pages, and the installation exists before the constructor body fills
// it and loads the configuration from it.
class SetupWizardWindowTest : public testing::Test {
protected:
    SetupWizardWindowTest()
    {
        PrepareForWizard(installation);
        // An expectation, because Google Test's fatal assertions return from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(content.LoadConfig());
    }

    // Made before any widget.
    QApplication& application = TestApplication();
    TestInstallation installation;
    CContentManager content;
    // Records the messages the wizard raises. It serves the whole test, so a test with several
    // runs has to clear it between them.
    MessageRecorder messages;
    CQtWizardPages pages{nullptr};
};

// Place and size are in dialog units, as x, y, width, height. Buttons are looked up by id; static
// texts carry id 0 and are matched by their position in the page's list of texts.
struct TemplateControl {
    int id;
    const char* text;
    QRect units;
};

// The page is given as a function because the table is written without an instance; the loop
// applies it to the fixture's pages.
struct PageTemplate {
    const char* name;
    std::function<CWizardPageDlg&(CQtWizardPages&)> page;
    QSize units;
    std::vector<TemplateControl> buttons;
    std::vector<TemplateControl> texts;
};

TEST_F(SetupWizardWindowTest, PagesFollowTheirTemplates)
{
    const PageTemplate templates[] = {
        {"welcome",
         [](CQtWizardPages& p) -> CWizardPageDlg& { return p.Welcome(); },
         {321, 206},
         {{IDC_WIZARD_CANCEL, "Cancel", {200, 185, 50, 14}}, {IDC_WIZARD_NEXT, "Next >", {264, 185, 50, 14}}},
         {{0,
           "This program configures your computer for Effortless Quick Access (EQA) to the Nuvella service. After "
           "installation, you will be able to automatically log-in to any Davidudi hotspot when it is in range.",
           {138, 7, 176, 42}},
          {0,
           "Please make sure NetworkManager is running before you proceed with the installation.",
           {138, 54, 176, 51}}}},
        {"networks",
         [](CQtWizardPages& p) -> CWizardPageDlg& { return p.Networks(); },
         {322, 206},
         {{IDC_WIZARD_BACK, "< Back", {200, 185, 50, 14}}, {IDC_WIZARD_NEXT, "Next >", {265, 185, 50, 14}}},
         {{0,
           "More than one wireless network connection are found. Select one of them to configure for EQA.",
           {139, 7, 176, 28}}}},
        {"credentials",
         [](CQtWizardPages& p) -> CWizardPageDlg& { return p.Credentials(); },
         {322, 206},
         {{IDC_WIZARD_BACK, "< Back", {200, 185, 50, 14}}, {IDC_WIZARD_NEXT, "Next >", {265, 185, 50, 14}}},
         {{0,
           "Enter the username and password provided by your operator. If you have forgotten your username and "
           "password, please contact your operator for assistance.",
           {139, 7, 176, 42}},
          {0, "Operator", {139, 54, 44, 8}},
          {0, "Domain", {139, 72, 44, 8}},
          {0, "User name", {139, 89, 44, 8}},
          {0, "Password", {139, 107, 44, 8}}}},
        {"finish",
         [](CQtWizardPages& p) -> CWizardPageDlg& { return p.Finish(); },
         {322, 206},
         {{IDC_WIZARD_BACK, "< Back", {200, 185, 50, 14}}, {IDC_WIZARD_NEXT, "Finish", {265, 185, 50, 14}}},
         {{0, "Click Finish to complete the EQA setup.", {139, 7, 176, 68}}}},
    };
    for (const PageTemplate& expected : templates) {
        SCOPED_TRACE(expected.name);
        CWizardPageDlg& page = expected.page(pages);
        EXPECT_EQ(page.windowTitle(), "EQA Wizard");
        EXPECT_EQ(page.size(),
                  QSize(DialogUnitsToPixelsX(expected.units.width()), DialogUnitsToPixelsY(expected.units.height())));
        EXPECT_TRUE(page.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        for (const TemplateControl& button : expected.buttons) {
            auto* control = qobject_cast<QPushButton*>(page.Control(button.id));
            ASSERT_NE(control, nullptr) << button.text;
            EXPECT_EQ(control->text(), Q(button.text));
            EXPECT_EQ(control->geometry(), DialogUnitsToPixels(button.units)) << button.text;
        }
        EXPECT_EQ(page.Control(IDC_WIZARD_BACK) != nullptr, expected.name != std::string("welcome"));
        EXPECT_EQ(page.Control(IDC_WIZARD_CANCEL) != nullptr, expected.name == std::string("welcome"));
        ASSERT_EQ(page.Texts().size(), expected.texts.size());
        for (size_t i = 0; i < expected.texts.size(); ++i) {
            EXPECT_EQ(page.Texts()[i]->text(), Q(expected.texts[i].text));
            EXPECT_EQ(page.Texts()[i]->geometry(), DialogUnitsToPixels(expected.texts[i].units));
        }
        // The wizard's picture fills its place at 7,7 on the left of the texts.
        bool hasPicture = false;
        for (const QLabel* label : page.findChildren<QLabel*>()) {
            if (label->pixmap().isNull())
                continue;
            hasPicture = true;
            EXPECT_EQ(label->geometry(), DialogUnitsToPixels(QRect(7, 7, 124, 171)));
            EXPECT_LT(label->geometry().right(), DialogUnitsToPixelsX(138));
        }
        EXPECT_TRUE(hasPicture);
    }
}

TEST_F(SetupWizardWindowTest, ListsAndFieldsSitAtTheirPlacesAndThePasswordIsMasked)
{
    struct Field {
        int id;
        QRect units;
    };
    // Drop-down lists keep the template's place and width; their template
    // height is the dropped list's.
    const Field lists[] = {{IDC_WIZARD_OPERATORS, {186, 53, 129, 30}}, {IDC_WIZARD_DOMAINS, {186, 70, 129, 30}}};
    // The height is left out on purpose, since the template's 30 units do not describe the closed
    // list.
    for (const Field& field : lists) {
        const QRect place = pages.Credentials().Control(field.id)->geometry();
        EXPECT_EQ(place.topLeft(), DialogUnitsToPixels(field.units).topLeft()) << field.id;
        EXPECT_EQ(place.width(), DialogUnitsToPixelsX(field.units.width())) << field.id;
    }
    const QRect networks = pages.Networks().Control(IDC_WIZARD_NETWORKS)->geometry();
    // Only the corner is compared, so the rectangle's zero size does not matter.
    EXPECT_EQ(networks.topLeft(), DialogUnitsToPixels(QRect(139, 44, 0, 0)).topLeft());
    EXPECT_EQ(networks.width(), DialogUnitsToPixelsX(176));

    EXPECT_EQ(pages.Credentials().UserName()->geometry(), DialogUnitsToPixels(QRect(186, 86, 129, 14)));
    EXPECT_EQ(pages.Credentials().Password()->geometry(), DialogUnitsToPixels(QRect(186, 104, 129, 14)));
    EXPECT_EQ(pages.Credentials().UserName()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(pages.Credentials().Password()->echoMode(), QLineEdit::Password);
}

TEST_F(SetupWizardWindowTest, ButtonsAndTheCloseBoxEndThePages)
{
    struct Case {
        const char* name;
        std::function<WizardPageResult(CQtWizardPages&)> show;
        std::function<void(CWizardPageDlg&)> act;
        WizardPageResult result;
    };
    const auto welcome = [](CQtWizardPages& p) { return p.ShowWelcome([] {}); };
    const auto finish = [](CQtWizardPages& p) { return p.ShowFinish([] {}); };
    const auto button = [](int id) { return [id](CWizardPageDlg& page) { Click(page, id); }; };
    const auto closeBox = [](CWizardPageDlg& page) { page.close(); };
    const auto escape = [](CWizardPageDlg& page) { QTest::keyClick(&page, Qt::Key_Escape); };
    const Case cases[] = {
        {"welcome Next", welcome, button(IDC_WIZARD_NEXT), WizardPageResult::Ok},
        {"welcome Cancel", welcome, button(IDC_WIZARD_CANCEL), WizardPageResult::Cancel},
        {"welcome close box", welcome, closeBox, WizardPageResult::Cancel},
        {"welcome Escape", welcome, escape, WizardPageResult::Cancel},
        {"finish Finish", finish, button(IDC_WIZARD_NEXT), WizardPageResult::Ok},
        {"finish Back", finish, button(IDC_WIZARD_BACK), WizardPageResult::Back},
        {"finish close box", finish, closeBox, WizardPageResult::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ModalScript script({c.act});
        EXPECT_EQ(c.show(pages), c.result);
        EXPECT_TRUE(script.Played());
    }
}

// "Finish" starts the provisioning beside the event loop: the page keeps
// painting under a busy cursor, takes no second click, and neither its close
// box nor Escape ends it before the answer does.
TEST_F(SetupWizardWindowTest, FinishWaitsForItsWorkBesideTheEventLoop)
{
    std::atomic<bool> started{false};
    std::atomic<bool> answered{false};
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(5);
    struct Seen {
        bool open = false;
        bool buttonsDisabled = false;
        bool busyCursor = false;
        int ticks = 0;
    } seen;
    int works = 0;
    bool played = false;
    QTimer play;
    QObject::connect(&play, &QTimer::timeout, [&] {
        auto* shown = qobject_cast<CWizardPageDlg*>(QApplication::activeModalWidget());
        if (!shown || !shown->isVisible() || played)
            return;
        played = true;
        play.stop();
        CWizardPageDlg& page = *shown;
        Click(page, IDC_WIZARD_NEXT);
        EXPECT_TRUE(QTest::qWaitFor([&] { return started.load(); }, 5000));
        const int ticksBefore = ticks;
        Click(page, IDC_WIZARD_NEXT);
        page.close();
        QTest::keyClick(&page, Qt::Key_Escape);
        QTest::qWait(100);
        seen.ticks = ticks - ticksBefore;
        seen.open = page.isVisible();
        seen.buttonsDisabled =
            !page.Control(IDC_WIZARD_NEXT)->isEnabled() && !page.Control(IDC_WIZARD_BACK)->isEnabled();
        seen.busyCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        answered = true;
    });
    play.start(0);
    const WizardPageResult result = pages.ShowFinish([&] {
        ++works;
        started = true;
        while (!answered)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    EXPECT_EQ(result, WizardPageResult::Ok);
    EXPECT_TRUE(played);
    EXPECT_EQ(works, 1);
    EXPECT_TRUE(seen.open);
    EXPECT_TRUE(seen.buttonsDisabled);
    EXPECT_TRUE(seen.busyCursor);
    EXPECT_GT(seen.ticks, 5);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(pages.Finish().Control(IDC_WIZARD_NEXT)->isEnabled());
}

TEST_F(SetupWizardWindowTest, NetworksPageShowsTheAdaptersAndPassesTheChoiceOnNext)
{
    // Declared outside the loop so that the pointer given to SetRecords stays valid through all
    // the cases.
    const std::vector<WlanInterfaceRecord> records = {
        {{}, u"First adapter", 0}, {{}, u"Second adapter", 0}, {{}, u"Third adapter", 0}};
    struct Case {
        const char* name;
        int selectedBefore;
        int shown;
        int pick;  // -1: the user leaves the list as it is
        int button;
        WizardPageResult result;
        int selectedAfter;
    };
    // Only Next hands the list's choice on: picking 2 and pressing Back leaves the index at 0.
    // With three adapters, index 5 shows as no selection, and Next then stores -1 rather than the
    // old 5.
    const Case cases[] = {
        {"keep the selection", 1, 1, -1, IDC_WIZARD_NEXT, WizardPageResult::Ok, 1},
        {"pick another", 1, 1, 2, IDC_WIZARD_NEXT, WizardPageResult::Ok, 2},
        {"index out of range shows none", 5, -1, -1, IDC_WIZARD_NEXT, WizardPageResult::Ok, -1},
        {"back keeps the index", 0, 0, 2, IDC_WIZARD_BACK, WizardPageResult::Back, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNetworksPage page;
        page.SetRecords(&records);
        // Records and index are set before Open, so the page opens with a list and the index to
        // judge against it.
        page.SetSelectedIndex(c.selectedBefore);
        page.Open();
        const ModalScript script({[&](CWizardPageDlg& dialog) {
            QComboBox* list = pages.Networks().List();
            // The dialogs belong to the fixture and serve all the cases, so exactly three entries
            // here also shows that earlier fills do not pile up.
            EXPECT_EQ(Entries(list), (std::vector<QString>{"First adapter", "Second adapter", "Third adapter"}));
            EXPECT_EQ(list->currentIndex(), c.shown);
            if (c.pick >= 0)
                list->setCurrentIndex(c.pick);
            Click(dialog, c.button);
        }});
        EXPECT_EQ(pages.ShowNetworks(page), c.result);
        EXPECT_TRUE(script.Played());
        EXPECT_EQ(page.SelectedIndex(), c.selectedAfter);
    }
}

TEST_F(SetupWizardWindowTest, CredentialsPageShowsStoredCredentialsMaskedWithTheirProviderAndDomain)
{
    CCredentialsPage page;
    page.Open(content, u"bob@nuvella.com", u"s3cret");
    const ModalScript script({[&](CWizardPageDlg& dialog) {
        CSettingsCredDlg& credentials = pages.Credentials();
        EXPECT_EQ(Entries(credentials.Operators()), (std::vector<QString>{"Nuvella", "Partner"}));
        EXPECT_EQ(credentials.Operators()->currentIndex(), 0);
        EXPECT_EQ(Entries(credentials.Domains()), (std::vector<QString>{"Nuvella", "Nuvella Business"}));
        EXPECT_EQ(credentials.Domains()->currentIndex(), 1);
        EXPECT_EQ(credentials.UserName()->text(), "bob@nuvella.com");
        EXPECT_EQ(credentials.Password()->text(), "s3cret");
        EXPECT_EQ(credentials.Password()->displayText(),
                  QString(6, QChar(credentials.Password()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter))));
        Click(dialog, IDC_WIZARD_NEXT);
    }});
    EXPECT_EQ(pages.ShowCredentials(page), WizardPageResult::Ok);
    EXPECT_TRUE(script.Played());
    // Filling the lists was no choice of the user's: the texts stand.
    EXPECT_EQ(ToUtf8(page.UserName()), "bob@nuvella.com");
    EXPECT_EQ(ToUtf8(page.Password()), "s3cret");
    // The page keeps no password while hidden.
    EXPECT_TRUE(pages.Credentials().Password()->text().isEmpty());
}

TEST_F(SetupWizardWindowTest, CredentialsPageComposesTheUserNameAsTheUserChangesTheLists)
{
    CCredentialsPage page;
    // An empty user name has no realm to match, so the page falls back on the configured operator.
    page.Open(content, u"", u"");
    const ModalScript script({[&](CWizardPageDlg& dialog) {
        CSettingsCredDlg& credentials = pages.Credentials();
        // No stored user: the configured operator, its first realm.
        EXPECT_EQ(credentials.Operators()->currentIndex(), 0);
        EXPECT_EQ(credentials.Domains()->currentIndex(), 0);
        EXPECT_EQ(credentials.UserName()->text(), "@nuvella.net");

        // A typed local part and password; the domain's change replaces the
        // whole user name but keeps the password.
        QTest::keyClicks(credentials.UserName(), "alice");
        // The characters <, & and > would show any escaping or markup handling between the field
        // and the page model.
        QTest::keyClicks(credentials.Password(), "pw<&>");
        // Setting the index from code emits the same change signal as a choice in the list, so the
        // user name is composed anew and the typed local part is lost.
        credentials.Domains()->setCurrentIndex(1);
        EXPECT_EQ(credentials.UserName()->text(), "@nuvella.com");
        EXPECT_EQ(credentials.Password()->text(), "pw<&>");

        // Another operator lists its own domains.
        credentials.Operators()->setCurrentIndex(1);
        // The first operator's two domains must be gone, and the selection has to return from
        // index 1 to 0, since this list has a single entry.
        EXPECT_EQ(Entries(credentials.Domains()), std::vector<QString>{"Partner"});
        EXPECT_EQ(credentials.Domains()->currentIndex(), 0);
        EXPECT_EQ(credentials.UserName()->text(), "@partner.org");

        // Setting a line edit's text leaves the cursor at its end. Without moving it to the start,
        // the typed name would land after the realm instead of before the @.
        credentials.UserName()->home(false);
        QTest::keyClicks(credentials.UserName(), "carol");
        Click(dialog, IDC_WIZARD_NEXT);
    }});
    EXPECT_EQ(pages.ShowCredentials(page), WizardPageResult::Ok);
    EXPECT_TRUE(script.Played());
    // Next has carried the choice of operator, the composed name and the password from the widgets
    // into the page model.
    EXPECT_EQ(page.Operators().Selected(), 1);
    EXPECT_EQ(ToUtf8(page.UserName()), "carol@partner.org");
    EXPECT_EQ(ToUtf8(page.Password()), "pw<&>");
}

// The widget's text is changed but the page is left by Back, so the model must still hold the
// password it was opened with.
TEST_F(SetupWizardWindowTest, CredentialsPageBackLeavesTheTypedTextsUnread)
{
    CCredentialsPage page;
    page.Open(content, u"bob@partner.org", u"old");
    const ModalScript script({[&](CWizardPageDlg& dialog) {
        pages.Credentials().Password()->setText(QStringLiteral("new"));
        Click(dialog, IDC_WIZARD_BACK);
    }});
    EXPECT_EQ(pages.ShowCredentials(page), WizardPageResult::Back);
    EXPECT_EQ(ToUtf8(page.Password()), "old");
}

TEST_F(SetupWizardWindowTest, WholeRunWithTwoAdaptersProvisionsTheChosenOne)
{
    // Six pages are expected, not five: the first Next on the credentials page is refused for its
    // empty password, and the same page opens again for the step that fills it in.
    const std::vector<Step> steps = {
        Press("CSettingsWelDlg", IDC_WIZARD_NEXT),
        [](CWizardPageDlg& page) {
            // The cast to a reference throws if another page is showing, so it checks the page's
            // class as well.
            auto& networks = dynamic_cast<CSettingsNetworksDlg&>(page);
            EXPECT_EQ(Entries(networks.List()), (std::vector<QString>{"Adapter wlan0", "Adapter wlan1"}));
            networks.List()->setCurrentIndex(1);
            Click(page, IDC_WIZARD_NEXT);
        },
        // An empty password: message 106 and the page again.
        Press("CSettingsCredDlg", IDC_WIZARD_NEXT),
        [](CWizardPageDlg& page) {
            auto& credentials = dynamic_cast<CSettingsCredDlg&>(page);
            // The refused attempt has left the composed realm in the field; the step then replaces
            // the whole text.
            EXPECT_EQ(credentials.UserName()->text(), "@nuvella.net");
            credentials.UserName()->setText(QStringLiteral("dave@nuvella.net"));
            credentials.Password()->setText(QStringLiteral("pass word"));
            Click(page, IDC_WIZARD_NEXT);
        },
        Press("CSettingsFinishDlg", IDC_WIZARD_NEXT),
    };
    // Never shown; it only serves to check that messages are raised over the window the wizard was
    // given.
    QWidget owner;
    const ModalScript script(steps);
    LocalPrivileged helper;
    // Does not return until the wizard is over, so the script and the helper have to be in place
    // by now.
    RunSetupWizard(&owner, content, helper.operations);
    EXPECT_TRUE(script.Played());
    // A busy cursor set during the run must have been restored as often as it was set; one left
    // over would stay on the whole application.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // One message for the refused empty password and one for the success, in that order.
    ASSERT_EQ(messages.messages.size(), 2u);
    EXPECT_EQ(messages.messages[0].text, LoadResourceString(IDS_EMPTY_CREDENTIALS));
    EXPECT_EQ(messages.messages[1].text, LoadResourceString(IDS_EQA_SETUP_SUCCESS));
    for (const RecordedMessage& message : messages.messages) {
        EXPECT_EQ(message.owner, &owner);
        EXPECT_EQ(message.caption, u"EQA Wizard");
        EXPECT_EQ(message.style, MB_OK);
    }

    // Read back from the simulated provider, not from the wizard. Index 1 was picked, so the first
    // adapter must have stayed untouched and only the second has gained a profile.
    const std::vector<SimulatedInterface> state = ReadSimulatedWlanState(installation.Path());
    ASSERT_EQ(state.size(), 2u);
    EXPECT_TRUE(state[0].profiles.empty());
    ASSERT_EQ(state[1].profiles.size(), 1u);
    EXPECT_EQ(state[1].profiles[0].name, "Davidudi");
    // The user data is a larger text around the credentials, so the test looks for the two values
    // inside it and leaves the rest open.
    EXPECT_NE(state[1].profiles[0].eapUserData.find("dave@nuvella.net"), std::string::npos);
    EXPECT_NE(state[1].profiles[0].eapUserData.find("pass word"), std::string::npos);
    std::u16string user;
    std::u16string password;
    // The run also stores the credentials, apart from the adapter's profile.
    ASSERT_TRUE(LoadCredentials(user, password));
    EXPECT_EQ(ToUtf8(user), "dave@nuvella.net");
    EXPECT_EQ(ToUtf8(password), "pass word");
}

TEST_F(SetupWizardWindowTest, RunsEndAsTheServiceAndTheUserDecide)
{
    struct Case {
        const char* name;
        // Runs after the installation is complete, to take something away from it or change its
        // adapters, and before the configuration is loaded.
        std::function<void(const TestInstallation&)> prepare;
        std::vector<Step> steps;
        std::vector<int> messages;
    };
    // Shared step that fills the credentials page with values that pass its check, so the run
    // reaches the finish page.
    const auto typeCredentials = [](CWizardPageDlg& page) {
        auto& credentials = dynamic_cast<CSettingsCredDlg&>(page);
        credentials.UserName()->setText(QStringLiteral("erin@partner.org"));
        credentials.Password()->setText(QStringLiteral("pw"));
        Click(page, IDC_WIZARD_NEXT);
    };
    // An empty message list means that the user ended the run without being told anything. Where
    // the script stops after the welcome page, the run has to end there by itself, since another
    // page would count as unexpected. With one adapter, Back from the credentials leads straight
    // to the welcome page.
    const Case cases[] = {
        {"back from the credentials keeps the adapter chosen",
         [](const TestInstallation&) {},
         {Press("CSettingsWelDlg", IDC_WIZARD_NEXT),
          [](CWizardPageDlg& page) {
              dynamic_cast<CSettingsNetworksDlg&>(page).List()->setCurrentIndex(1);
              Click(page, IDC_WIZARD_NEXT);
          },
          Press("CSettingsCredDlg", IDC_WIZARD_BACK),
          [](CWizardPageDlg& page) {
              // The adapter picked before going on to the credentials must still be selected after
              // coming back.
              EXPECT_EQ(dynamic_cast<CSettingsNetworksDlg&>(page).List()->currentIndex(), 1);
              Click(page, IDC_WIZARD_BACK);
          },
          Press("CSettingsWelDlg", IDC_WIZARD_CANCEL)},
         {}},
        {"one adapter skips the adapter choice",
         [](const TestInstallation& folder) { WriteSimulatedWlanState(folder.Path(), {Adapter("wlan0")}); },
         {Press("CSettingsWelDlg", IDC_WIZARD_NEXT), Press("CSettingsCredDlg", IDC_WIZARD_BACK),
          Press("CSettingsWelDlg", IDC_WIZARD_NEXT), CloseBox("CSettingsCredDlg")},
         {}},
        {"no WLAN service",
         [](const TestInstallation& folder) { fs::remove(folder.Path() / NVXWLAN_LIBRARY_NAME); },
         {Press("CSettingsWelDlg", IDC_WIZARD_NEXT)},
         {IDS_WZC_NOT_RUNNING}},
        {"no adapter",
         [](const TestInstallation& folder) { WriteSimulatedWlanState(folder.Path(), {}); },
         {Press("CSettingsWelDlg", IDC_WIZARD_NEXT)},
         {IDS_NO_VALID_CONNECTION}},
        {"a missing profile template keeps the finish page",
         [](const TestInstallation& folder) { fs::remove(folder.Path() / kProfileTemplateFile); },
         {Press("CSettingsWelDlg", IDC_WIZARD_NEXT), Press("CSettingsNetworksDlg", IDC_WIZARD_NEXT), typeCredentials,
          Press("CSettingsFinishDlg", IDC_WIZARD_NEXT), Press("CSettingsFinishDlg", IDC_WIZARD_BACK),
          [](CWizardPageDlg& page) {
              // After the failure the finish page opens again, and Back from it finds the typed
              // credentials still in place, so the user need not enter them a second time.
              auto& credentials = dynamic_cast<CSettingsCredDlg&>(page);
              EXPECT_EQ(credentials.UserName()->text(), "erin@partner.org");
              EXPECT_EQ(credentials.Password()->text(), "pw");
              page.close();
          }},
         {IDS_EQA_SETUP_FAILED}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new installation for each case, so a removed file or a rewritten adapter list does not
        // carry over to the next one.
        const TestInstallation folder;
        PrepareForWizard(folder);
        c.prepare(folder);
        CContentManager config;
        ASSERT_TRUE(config.LoadConfig());
        // The recorder belongs to the fixture and would still hold the messages of the case
        // before.
        messages.messages.clear();

        const ModalScript script(c.steps);
        LocalPrivileged helper;
        RunSetupWizard(nullptr, config, helper.operations);
        EXPECT_TRUE(script.Played());
        // Recorded texts are turned back into string ids, so a mismatch prints ids and not long
        // texts.
        std::vector<int> shown;
        for (const RecordedMessage& message : messages.messages) {
            for (const int id : {IDS_WZC_NOT_RUNNING, IDS_NO_VALID_CONNECTION, IDS_EQA_SETUP_FAILED})
                if (message.text == LoadResourceString(id))
                    shown.push_back(id);
        }
        // A message whose text matches none of the three ids adds nothing to the list; comparing
        // the counts keeps it from going unnoticed.
        EXPECT_EQ(shown.size(), messages.messages.size());
        EXPECT_EQ(shown, c.messages);
        // None of these runs may leave a profile behind, including the one that got as far as
        // Finish without a template. With no adapters the loop has nothing to check.
        for (const SimulatedInterface& adapter : ReadSimulatedWlanState(folder.Path()))
            EXPECT_TRUE(adapter.profiles.empty()) << adapter.name;
    }
}

}  // namespace
