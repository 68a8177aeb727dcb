#pragma once
// Lets the window's thread run (queued libVLC events, timers, repaints) until
// a condition holds, polling about as often as the program's 10 ms timer.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <functional>

namespace framelift::test {

inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 15000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

// Runs the event loop for ms milliseconds.
inline void Pump(int ms)
{
    WaitFor([] { return false; }, ms);
}

} // namespace framelift::test
