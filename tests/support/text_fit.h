#pragma once
// Whether every text control of a window shows its whole text: labels,
// push buttons, group box titles and the closed drop-down lists, each
// measured with its own font against the room its style gives the text.
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

#include <string>
#include <vector>

// "what: text (needs N, has M)" for each text that does not fit.
inline std::vector<std::string> ClippedTexts(const QWidget& window)
{
    std::vector<std::string> clipped;
    const auto check = [&clipped](const QWidget* control, const QString& text, QSize needs, QSize has) {
        if (needs.width() > has.width() || needs.height() > has.height())
            clipped.push_back(std::string(control->metaObject()->className()) + ": \"" + text.toStdString() +
                              "\" (needs " + std::to_string(needs.width()) + "x" + std::to_string(needs.height()) +
                              ", has " + std::to_string(has.width()) + "x" + std::to_string(has.height()) + ")");
    };
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        if (!control->isVisibleTo(&window))
            continue;
        const QFontMetrics metrics = control->fontMetrics();
        if (const auto* label = qobject_cast<const QLabel*>(control)) {
            if (label->text().isEmpty())
                continue;
            const QRect room = label->contentsRect();
            const QRect needs = label->wordWrap()
                                    ? metrics.boundingRect(room, Qt::TextWordWrap | label->alignment(), label->text())
                                    : QRect(0, 0, metrics.horizontalAdvance(label->text()), metrics.height());
            check(label, label->text(), needs.size(), room.size());
        } else if (const auto* button = qobject_cast<const QPushButton*>(control)) {
            if (button->text().isEmpty())
                continue;
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            const QString shown = QString(button->text()).remove(QLatin1Char('&'));
            check(button, shown, QSize(metrics.horizontalAdvance(shown), metrics.height()), room.size());
        } else if (const auto* group = qobject_cast<const QGroupBox*>(control)) {
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = group->title();
            option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            const QRect label =
                group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
            check(group, group->title(), QSize(label.right() + 1, label.height()), group->size());
        } else if (const auto* box = qobject_cast<const QComboBox*>(control)) {
            QStyleOptionComboBox option;
            option.initFrom(box);
            option.editable = box->isEditable();
            option.currentText = box->currentText();
            // The closed box draws its text a pixel inside the edit field.
            const QRect room =
                box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
            check(box, box->currentText(), QSize(metrics.horizontalAdvance(box->currentText()), metrics.height()),
                  room.adjusted(1, 0, -1, 0).size());
        }
    }
    return clipped;
}

// Saves the window's picture as NAME.png in the folder that NVX_WINDOW_PICTURES
// names, for a person to look at; does nothing when it names none.
inline void SaveWindowPicture(QWidget& window, const QString& name)
{
    const QString folder = qEnvironmentVariable("NVX_WINDOW_PICTURES");
    if (!folder.isEmpty())
        window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}
