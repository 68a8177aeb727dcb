#pragma once
// Lets the window's thread run (queued libVLC events, timers, repaints) until
// a condition holds, polling about as often as the program's 10 ms timer.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <functional>

namespace framelift::test {

// A sanitizer build runs the program several times slower: a wait for
// something to happen gets that much longer (a fixed stretch of time does not).
#if defined(__SANITIZE_THREAD__)
inline constexpr int kWaitScale = 4;
#elif defined(__SANITIZE_ADDRESS__)
inline constexpr int kWaitScale = 2;
#else
inline constexpr int kWaitScale = 1;
#endif

// Runs the event loop until the condition holds or ms have passed.
inline bool RunEventsUntil(const std::function<bool()>& condition, qint64 ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 15000)
{
    return RunEventsUntil(condition, qint64(timeoutMs) * kWaitScale);
}

// Runs the event loop for ms milliseconds.
inline void Pump(int ms)
{
    RunEventsUntil([] { return false; }, ms);
}

} // namespace framelift::test
