#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>

namespace Zarovia::Testing {

// Runs the event loop until the condition holds or a generous guard time has passed.
template<class Condition>
bool spinUntil(Condition condition)
{
    QEventLoop loop;
    QTimer     guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(10000);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    poll.start(1);
    if (!condition())
        loop.exec();
    return condition();
}

}
