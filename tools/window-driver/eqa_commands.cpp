/*
 * Triggers the two menu commands and judges each by the text of the last message box. For the
 * setup wizard, a polling timer plays the user: it fires inside the wizard's modal loop, finds the
 * active page, lets it stand a moment, then fills it in, pictures it and presses Next. Message
 * boxes join the same series of pictures through the presenter's onShown callback.
 */
#include "eqa_commands.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <set>

#include "answering_presenter.h"
#include "base/string_table.h"
#include "ui/main_window.h"
#include "ui/wizard_page_dialogs.h"

namespace {

constexpr int kPollMs = 50;
// Each page stays up this long before it is answered, so that someone
// watching the display can follow the walk.
constexpr int kDwellMs = 300;

// Types the text into the field key by key, as the user would.
void Type(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->clear();
    QTest::keyClicks(field, text);
}

// Plays the user's part on each wizard page as it opens.
class WizardWalk {
public:
    WizardWalk(AnsweringPresenter& presenter, const WizardWalkInput& input) : presenter_(presenter), input_(input)
    {
        presenter_.onShown = [this](QMessageBox& box) { SavePicture(box); };
        QObject::connect(&poll_, &QTimer::timeout, [this] { Poll(); });
        poll_.start(kPollMs);
    }

    // The presenter outlives the walk, and the callback holds this object's address, so it is
    // cleared here.
    ~WizardWalk() { presenter_.onShown = nullptr; }
    WizardWalk(const WizardWalk&) = delete;
    WizardWalk& operator=(const WizardWalk&) = delete;

    // Finish was pressed, no page came twice and every picture was saved.
    bool Completed() const { return finished_ && !repeated_ && picturesSaved_; }

private:
    void Poll()
    {
        auto* page = qobject_cast<CWizardPageDlg*>(QApplication::activeModalWidget());
        // A page still working is left for a later tick. The current_ test stops a second answer
        // from being scheduled during the dwell: 300 ms spans about six polls of 50 ms.
        if (!page || !page->isVisible() || page == current_ || page->Working())
            return;
        current_ = page;
        QTimer::singleShot(kDwellMs, page, [this, page] {
            Play(*page);
            current_ = nullptr;
        });
    }

    void Play(CWizardPageDlg& page)
    {
        // Pages are told apart by address. Giving a returning page the same answers could repeat
        // without end, so it is cancelled and the walk counts as failed.
        if (!played_.insert(&page).second) {
            std::fprintf(stderr, "nvx-window-driver: %s came again; cancelling the wizard\n",
                         page.metaObject()->className());
            repeated_ = true;
            page.reject();
            return;
        }
        if (auto* networks = qobject_cast<CSettingsNetworksDlg*>(&page))
            networks->List()->setCurrentIndex(0);
        if (auto* credentials = qobject_cast<CSettingsCredDlg*>(&page)) {
            Type(credentials->UserName(), input_.userName);
            Type(credentials->Password(), input_.password);
        }
        // Taken after the fields are filled and before the click, which may close the page.
        SavePicture(page);
        if (qobject_cast<CSettingsFinishDlg*>(&page))
            finished_ = true;
        qobject_cast<QPushButton*>(page.Control(IDC_WIZARD_NEXT))->click();
    }

    void SavePicture(QWidget& window)
    {
        // Pages and message boxes share one counter, which rises even when saving fails: with
        // prefix "out", the third window is out-3.png.
        const QString path = QStringLiteral("%1-%2.png").arg(input_.picturePrefix).arg(++pictures_);
        if (!window.grab().save(path, "PNG")) {
            std::fprintf(stderr, "nvx-window-driver: cannot save %s\n", qPrintable(path));
            picturesSaved_ = false;
            return;
        }
        std::printf("screenshot: %s\n", qPrintable(path));
        std::fflush(stdout);
    }

    AnsweringPresenter& presenter_;
    const WizardWalkInput& input_;
    QTimer poll_;
    const CWizardPageDlg* current_ = nullptr;
    std::set<const CWizardPageDlg*> played_;
    int pictures_ = 0;
    bool finished_ = false;
    bool repeated_ = false;
    bool picturesSaved_ = true;
};

}  // namespace

bool WalkSetupWizard(CNVXClientWinDlg& window, AnsweringPresenter& presenter, const WizardWalkInput& input)
{
    // Must exist before the trigger, since its timer answers the pages while the trigger call is
    // still running.
    const WizardWalk walk(presenter, input);
    window.MenuCommand(ID_CONFIGURE_EQA_CREATE)->trigger();
    return walk.Completed() && presenter.LastText() == LoadResourceString(IDS_EQA_SETUP_SUCCESS);
}

bool RemoveEqa(CNVXClientWinDlg& window, const AnsweringPresenter& presenter)
{
    // Unlike the wizard, this can return before the outcome is known, so the last text is read
    // only once the window stops waiting; after 60 seconds the result is false.
    window.MenuCommand(ID_CONFIGURE_EQA_REMOVE)->trigger();
    // The removal's answer comes back to the event loop.
    return QTest::qWaitFor([&window] { return !window.IsWaiting(); }, 60000) &&
           presenter.LastText() == LoadResourceString(IDS_REMOVE_EQA_SUCCESS);
}
