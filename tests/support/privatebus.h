#pragma once
// A private D-Bus session bus for one test: dbus-run-session runs a holder
// process that prints the bus address and waits on its standard input; the
// bus lives until the holder ends (this object goes, or the test process
// dies and the pipe closes). The bus (privatebus.conf) activates no
// services, so only what a test puts on it is there.
#include <QDBusConnection>
#include <QProcess>
#include <QString>

namespace framelift::test {

class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();

    bool ok() const { return !address_.isEmpty(); }
    // What went wrong when !ok().
    QString problem() const { return problem_; }
    QString address() const { return address_; }

    // A new connection to the bus under a name of its own (each is one
    // client of the bus, as separate programs would be).
    QDBusConnection connect(const QString& name) const;

private:
    QProcess holder_;
    QString address_;
    QString problem_;
    mutable QStringList connections_;
};

} // namespace framelift::test
