#pragma once
// The one QApplication of a Qt test program, made on first use and kept for
// the whole run. Window tests run offscreen; the browser-control tests run
// on the display Xvfb gives them.
#include <QApplication>

#include "ui/program.h"

enum class QtTestDisplay { Offscreen, Xvfb };

// Links the leak-report suppressions of Qt's system libraries.
void KeepQtLeakSuppressions();

inline QApplication& TestApplication(QtTestDisplay display = QtTestDisplay::Offscreen)
{
    KeepQtLeakSuppressions();
    static CQtStartArguments arguments;
    static QApplication* application = [display] {
        if (display == QtTestDisplay::Offscreen)
            qputenv("QT_QPA_PLATFORM", "offscreen");
        else
            qputenv("QT_QPA_PLATFORM", "xcb");
        return new QApplication(arguments.Count(), arguments.Values());
    }();
    return *application;
}
