#include "ui/message_presenter.h"

#include <QMessageBox>
#include <QWidget>

int CQtMessagePresenter::Present(void* owner, const std::u16string& caption, const std::u16string& text, unsigned style,
                                 MessageIcon icon)
{
    QMessageBox box(static_cast<QWidget*>(owner));
    switch (icon) {
    case MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    }
    box.setWindowTitle(QString::fromStdU16String(caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdU16String(text));
    if (style == MB_OKCANCEL) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
    }
    return box.exec() == QMessageBox::Ok ? IDOK : IDCANCEL;
}
