#pragma once
// Ends the program from outside (a quit signal) the way closing its window
// does. The program's modal windows are closed first, top-down, each with
// its safe answer (closing a question is its Cancel); a window that holds
// its close back while it waits is asked again shortly. A request that
// comes before the main window runs keeps it from running.
#include <QObject>
#include <QTimer>

class QWidget;

class CQuitRequest : public QObject {
public:
    CQuitRequest();

    // The main window the request ends; null once it is gone.
    void Bind(QWidget* window);
    void Request();
    bool Requested() const { return requested_; }

private:
    void CloseNext();

    QWidget* window_ = nullptr;
    QTimer again_;
    bool requested_ = false;
};
