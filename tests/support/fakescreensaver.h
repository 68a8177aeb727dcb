#pragma once
// A stand-in for the desktop's screensaver on a private bus: it owns
// org.freedesktop.ScreenSaver, answers Inhibit with a new cookie and records
// every call. It serves on a thread of its own, so a caller on the test's
// thread may block on it (as the program does when it quits).
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>

#include <memory>

namespace framelift::test {

class PrivateBus;

class FakeScreenSaver {
public:
    explicit FakeScreenSaver(const PrivateBus& bus);
    ~FakeScreenSaver();

    bool ok() const { return ok_; }
    // "Inhibit(application,reason)=cookie" and "UnInhibit(cookie)", in order.
    QStringList calls() const;
    // The cookies given out and not given back.
    int held() const;

    // Called on the fake's thread by its adaptor.
    uint Inhibit(const QString& application, const QString& reason);
    void UnInhibit(uint cookie);

private:
    mutable QMutex mutex_;
    QStringList calls_;
    QSet<uint> held_;
    uint next_ = 1;
    QThread thread_;
    QString connection_;
    bool ok_ = false;
};

} // namespace framelift::test
