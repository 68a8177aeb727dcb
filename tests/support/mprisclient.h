#pragma once
// A media applet's side of MPRIS on a private bus, for a player served on the
// test's own thread: every call is sent without blocking and the event loop
// runs until the answer is there, so the player can answer meanwhile.
// PropertiesChanged and Seeked signals of the player are recorded.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace framelift::test {

class MprisClient : public QObject {
    Q_OBJECT
public:
    static inline const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
    static inline const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

    MprisClient(QDBusConnection connection, QString service);

    // A method of the player (or the root) interface; the reply message.
    QDBusMessage call(const QString& method, const QVariantList& args = {}, const QString& interface = kPlayer);
    // A property, with D-Bus values turned into Qt ones (a{sv} into QVariantMap).
    QVariant get(const QString& property, const QString& interface = kPlayer);
    bool set(const QString& property, const QVariant& value, const QString& interface = kPlayer);
    QVariantMap metadata() { return get(QStringLiteral("Metadata")).toMap(); }
    QString status() { return get(QStringLiteral("PlaybackStatus")).toString(); }
    qlonglong position() { return get(QStringLiteral("Position")).toLongLong(); }
    QString trackId() { return metadata().value(QStringLiteral("mpris:trackid")).toString(); }

    // The PropertiesChanged signals of the player interface, oldest first.
    QList<QVariantMap> changes;
    QList<qlonglong> seeks;

    // Turns QDBusArgument maps and object paths into plain Qt values.
    static QVariant Plain(const QVariant& value);

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
    void seeked(qlonglong position);

private:
    QDBusMessage send(const QDBusMessage& message);

    QDBusConnection connection_;
    QString service_;
};

} // namespace framelift::test
