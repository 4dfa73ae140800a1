#include "ui/message_presenter.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "base/string_table.h"
#include "support/qt_application.h"

namespace {

// The icon and format start at values the tests do not expect, Warning and AutoText, so an
// untouched copy cannot pass for a box with no icon or with plain text.
struct SeenBox {
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::Warning;
    QMessageBox::StandardButtons buttons;
};

// Shows the message and answers it as a user would, by a click or by Escape.
int PresentAndAnswer(unsigned style, QMessageBox::StandardButton click, SeenBox& seen, const std::u16string& text,
                     MessageIcon icon = MessageIcon::Information)
{
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = {box->windowTitle(), box->text(), box->textFormat(), box->icon(), box->standardButtons()};
        if (click == QMessageBox::NoButton)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->button(click)->click();
    });
    CQtMessagePresenter presenter;
    return presenter.Present(nullptr, u"Nuvella Connect", text, style, icon);
}

TEST(MessagePresenterTest, BoxShowsCaptionAndText)
{
    TestApplication();
    SeenBox seen;
    const std::u16string text = LoadResourceString(IDS_REMOVE_EQA_CONFIRM);
    EXPECT_EQ(PresentAndAnswer(MB_OK, QMessageBox::Ok, seen, text), IDOK);
    EXPECT_EQ(seen.title, "Nuvella Connect");
    EXPECT_EQ(seen.text.toStdU16String(), text);
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);
}

TEST(MessagePresenterTest, EachKindHasItsIcon)
{
    TestApplication();
    const std::pair<MessageIcon, QMessageBox::Icon> cases[] = {
        {MessageIcon::Information, QMessageBox::Information},
        {MessageIcon::Warning, QMessageBox::Warning},
        {MessageIcon::Question, QMessageBox::Question},
    };
    for (const auto& [kind, icon] : cases) {
        SeenBox seen;
        PresentAndAnswer(MB_OK, QMessageBox::Ok, seen, u"text", kind);
        EXPECT_EQ(seen.icon, icon);
    }
}

TEST(MessagePresenterTest, ButtonsAndAnswers)
{
    TestApplication();
    struct Case {
        unsigned style;
        QMessageBox::StandardButton click;  // NoButton: Escape
        QMessageBox::StandardButtons buttons;
        int answer;
    };
    // Escape on a lone OK button still gives IDOK, because Qt takes a single button as the escape
    // button; with Cancel present it gives IDCANCEL.
    const Case cases[] = {
        {MB_OK, QMessageBox::Ok, QMessageBox::Ok, IDOK},
        {MB_OK, QMessageBox::NoButton, QMessageBox::Ok, IDOK},
        {MB_OKCANCEL, QMessageBox::Ok, QMessageBox::Ok | QMessageBox::Cancel, IDOK},
        {MB_OKCANCEL, QMessageBox::Cancel, QMessageBox::Ok | QMessageBox::Cancel, IDCANCEL},
        {MB_OKCANCEL, QMessageBox::NoButton, QMessageBox::Ok | QMessageBox::Cancel, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << " " << c.click);
        SeenBox seen;
        EXPECT_EQ(PresentAndAnswer(c.style, c.click, seen, u"text"), c.answer);
        EXPECT_EQ(seen.buttons, c.buttons);
    }
}

TEST(MessagePresenterTest, ServerWordsAreShownAsPlainText)
{
    TestApplication();
    SeenBox seen;
    const std::u16string text = u"Failed.\n\nMessage returned from the server (7): <b>bad</b> <img src=x>";
    PresentAndAnswer(MB_OK, QMessageBox::Ok, seen, text);
    // Under AutoText Qt would guess the format from the content and might render the tags. The
    // text reads back unchanged in either case, so the format needs its own check.
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.text.toStdU16String(), text);
}

}  // namespace
