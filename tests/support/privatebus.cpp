#include "privatebus.h"

#include <QUuid>

namespace framelift::test {

PrivateBus::PrivateBus()
{
    const QString configFile = QStringLiteral(FRAMELIFT_SOURCE_DIR "/tests/support/privatebus.conf");
    // dbus-daemon notes what it cannot set up for a session it does not need
    // (a higher file limit): kept, and shown only when the bus fails.
    holder_.setProcessChannelMode(QProcess::SeparateChannels);
    holder_.start(QStringLiteral("dbus-run-session"),
                  {QStringLiteral("--config-file=") + configFile, QStringLiteral("--"), QStringLiteral("sh"),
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
}

QDBusConnection PrivateBus::connect(const QString& name) const
{
    const QString unique = name + QUuid::createUuid().toString(QUuid::Id128);
    connections_ << unique;
    return QDBusConnection::connectToBus(address_, unique);
}

} // namespace framelift::test
