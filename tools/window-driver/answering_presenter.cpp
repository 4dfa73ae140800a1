/*
 * Shows each message box through the real presenter while a timer, started beforehand and fired by
 * the event loop the box runs, finds the box, reports it and clicks OK.
 */
#include "answering_presenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

#include <cstdio>

int AnsweringPresenter::Present(void* owner, const std::u16string& caption, const std::u16string& text,
                                unsigned style, MessageIcon icon)
{
    lastText_ = text;
    // Early ticks may find no visible box; they return and the next tick tries again.
    QTimer answer;
    answer.setInterval(50);
    QObject::connect(&answer, &QTimer::timeout, [this, &answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stopped first, so an event loop run inside onShown cannot answer this box twice.
        answer.stop();
        QString shown = box->windowTitle() + u'|' + box->text();
        shown.replace(u'\n', QStringLiteral("\\n"));
        std::printf("message: %s\n", shown.toUtf8().constData());
        std::fflush(stdout);
        if (onShown)
            onShown(*box);
        box->button(QMessageBox::Ok)->click();
    });
    answer.start();
    return real_.Present(owner, caption, text, style, icon);
}
