/*
 * Talks to the player's MPRIS object at one fixed path on the given connection and service. Every
 * method call, Get and Set goes through send, which waits through WaitFor on a pending call.
 * Property values pass through Plain, so tests compare ordinary Qt values. The signal handlers
 * subscribed in the constructor append to the public changes and seeks lists.
 */
#include "mprisclient.h"

#include "waitfor.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>

namespace framelift::test {

namespace {
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
} // namespace

MprisClient::MprisClient(QDBusConnection connection, QString service)
    : connection_(std::move(connection))
    , service_(std::move(service))
{
    connection_.connect(service_, kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                        SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    connection_.connect(service_, kPath, kPlayer, QStringLiteral("Seeked"), this, SLOT(seeked(qlonglong)));
}

QDBusMessage MprisClient::send(const QDBusMessage& message)
{
    // The call's 30 s timeout is shorter than the 35 s wait, so a player that never answers ends
    // in an error reply rather than an unfinished call.
    QDBusPendingCall pending = connection_.asyncCall(message, 30000);
    WaitFor([&] { return pending.isFinished(); }, 35000);
    return pending.reply();
}

QDBusMessage MprisClient::call(const QString& method, const QVariantList& args, const QString& interface)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service_, kPath, interface, method);
    message.setArguments(args);
    return send(message);
}

QVariant MprisClient::get(const QString& property, const QString& interface)
{
    const QDBusMessage reply = send(QDBusMessage::createMethodCall(service_, kPath, kProperties, QStringLiteral("Get"))
                                    << interface << property);
    // An error reply or an empty one yields an invalid QVariant.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Get answers with the value wrapped in a QDBusVariant, which is unwrapped before Plain.
    return Plain(reply.arguments().first().value<QDBusVariant>().variant());
}

bool MprisClient::set(const QString& property, const QVariant& value, const QString& interface)
{
    const QDBusMessage reply = send(QDBusMessage::createMethodCall(service_, kPath, kProperties, QStringLiteral("Set"))
                                    << interface << property << QVariant::fromValue(QDBusVariant(value)));
    // Set returns nothing, so success only means the reply is not an error.
    return reply.type() == QDBusMessage::ReplyMessage;
}

QVariant MprisClient::Plain(const QVariant& value)
{
    // Object paths become their path string, which trackId() reads as text.
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return Plain(value.value<QDBusVariant>().variant());
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        // Each map entry goes through Plain again, so a nested variant or path inside becomes
        // plain too.
        if (argument.currentType() == QDBusArgument::MapType) {
            QVariantMap map = qdbus_cast<QVariantMap>(argument);
            for (auto it = map.begin(); it != map.end(); ++it)
                it.value() = Plain(it.value());
            return map;
        }
        // Any other array is read as a list of strings.
        if (argument.currentType() == QDBusArgument::ArrayType)
            return qdbus_cast<QStringList>(argument);
    }
    return value;
}

void MprisClient::propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&)
{
    // Changes of the root interface are dropped.
    if (interface != kPlayer)
        return;
    QVariantMap plain;
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        plain.insert(it.key(), Plain(it.value()));
    changes << plain;
}

void MprisClient::seeked(qlonglong position)
{
    seeks << position;
}

} // namespace framelift::test
