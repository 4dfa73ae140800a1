#pragma once
// A plain widget standing in for the browser control in window tests, which
// run offscreen where Qt WebEngine does not.
#include <QWidget>

#include "support/fake_browser.h"
#include "ui/main_window.h"

class FakeBrowserWidget : public QWidget, public FakeBrowser {
public:
    FakeBrowserWidget(QWidget* parent, IBrowserEvents* sink) : QWidget(parent), events(sink) {}
    IBrowserEvents* events;
};

// A factory for CNVXClientWinDlg that remembers the control it made.
inline BrowserFactory FakeBrowserFactory(FakeBrowserWidget** made)
{
    return [made](QWidget* parent, IBrowserEvents* events) {
        auto* widget = new FakeBrowserWidget(parent, events);
        if (made)
            *made = widget;
        return HostedBrowser{widget, widget};
    };
}
