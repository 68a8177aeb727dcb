#include "privatebus.h"

#include <QDir>
#include <QFile>
#include <QUuid>

namespace framelift::test {

namespace {

// A session bus that lets its clients own any name and activates nothing.
const char kConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

} // namespace

PrivateBus::PrivateBus()
{
    configFile_ = QDir::temp().filePath(QStringLiteral("framelift-bus-%1.conf").arg(QUuid::createUuid().toString(QUuid::Id128)));
    QFile config(configFile_);
    if (!config.open(QIODevice::WriteOnly) || config.write(kConfig) < 0) {
        problem_ = QStringLiteral("cannot write %1").arg(configFile_);
        return;
    }
    config.close();
    // dbus-daemon notes what it cannot set up for a session it does not need
    // (a higher file limit): kept, and shown only when the bus fails.
    holder_.setProcessChannelMode(QProcess::SeparateChannels);
    holder_.start(QStringLiteral("dbus-run-session"),
                  {QStringLiteral("--config-file=") + configFile_, QStringLiteral("--"), QStringLiteral("sh"),
                   QStringLiteral("-c"), QStringLiteral("echo \"$DBUS_SESSION_BUS_ADDRESS\"; exec cat >/dev/null")});
    if (!holder_.waitForStarted(10000)) {
        problem_ = QStringLiteral("dbus-run-session does not start: %1").arg(holder_.errorString());
        return;
    }
    while (!holder_.canReadLine()) {
        if (!holder_.waitForReadyRead(10000)) {
            problem_ = QStringLiteral("dbus-run-session gave no bus address: %1")
                           .arg(QString::fromLocal8Bit(holder_.readAllStandardError()));
            return;
        }
    }
    address_ = QString::fromLocal8Bit(holder_.readLine()).trimmed();
    if (address_.isEmpty())
        problem_ = QStringLiteral("dbus-run-session gave an empty bus address");
}

PrivateBus::~PrivateBus()
{
    for (const QString& name : connections_)
        QDBusConnection::disconnectFromBus(name);
    if (holder_.state() != QProcess::NotRunning) {
        // The holder ends at the end of its input, and the bus with it.
        holder_.closeWriteChannel();
        if (!holder_.waitForFinished(10000)) {
            holder_.kill();
            holder_.waitForFinished(5000);
        }
    }
    QFile::remove(configFile_);
}

QDBusConnection PrivateBus::connect(const QString& name) const
{
    const QString unique = name + QUuid::createUuid().toString(QUuid::Id128);
    connections_ << unique;
    return QDBusConnection::connectToBus(address_, unique);
}

} // namespace framelift::test
