#include "ui/painting_clock.h"

#include <QEventLoop>
#include <QTimer>

void PaintWithoutInput(unsigned milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(milliseconds), &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}
