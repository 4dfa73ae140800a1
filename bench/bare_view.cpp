// The yardstick of the program's start-up: a bare Qt WebEngine view, with
// nothing of the program, showing one local page at the program's browser
// size. Prints "loaded" once the page has loaded, then ends.
//
//   bare_view PAGE.htm WIDTH HEIGHT
#include <QApplication>
#include <QUrl>
#include <QWebEngineView>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: bare_view PAGE.htm WIDTH HEIGHT\n");
        return 2;
    }
    QApplication application(argc, argv);
    QWebEngineView view;
    view.resize(std::atoi(argv[2]), std::atoi(argv[3]));
    QObject::connect(&view, &QWebEngineView::loadFinished, &view, [](bool ok) {
        std::printf(ok ? "loaded\n" : "failed\n");
        std::fflush(stdout);
        QApplication::exit(ok ? 0 : 1);
    });
    view.load(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
    view.show();
    return application.exec();
}
