/*
 * Fills a rich text template with the version and the guide's address and shows it in a message
 * box.
 */
#include "ui/about_box.h"

#include <QMessageBox>
#include <QString>

QString AboutText()
{
    // Both values go in with one call, so a "%2" inside the first would not be taken for a
    // placeholder.
    return QStringLiteral(
               "<p><b>Nuvella Connect</b> %1</p>"
               "<p>The desktop client of the Nuvella Wi-Fi hotspot service.</p>"
               "<p>Copyright 2026 Nuvella. All rights reserved. Licensed to the holders of a Nuvella "
               "service account for use with the Nuvella Wi-Fi hotspot service.</p>"
               "<p><a href=\"%2\">Using Nuvella Connect</a></p>")
        .arg(QStringLiteral(NVX_VERSION), QString::fromLatin1(kUserGuideUrl));
}

void ShowAboutBox(QWidget* owner)
{
    QMessageBox box(owner);
    box.setWindowTitle(QStringLiteral("About Nuvella Connect"));
    box.setIcon(QMessageBox::Information);
    box.setTextFormat(Qt::RichText);
    box.setText(AboutText());
    box.setTextInteractionFlags(Qt::TextBrowserInteraction);
    box.setStandardButtons(QMessageBox::Ok);
    // Blocks until the box is closed, which keeps the local box alive meanwhile.
    box.exec();
}
