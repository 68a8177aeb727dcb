/*
 * Two Qt D-Bus adaptors, both parented to one Mpris object, carry the root and Player interfaces
 * to the bus. Apart from the root interface's fixed identity strings, every property read and
 * method call is handed straight to Mpris, which owns all state. The Player adaptor relays
 * Mpris::Seeked as its own bus signal. OpenUri is the one call with a custom reply: a refusal from
 * Mpris becomes a delayed error reply sent through Mpris::Answer.
 */
#include "app/mprisadaptors.h"

#include "app/mpris.h"

#include <QDBusError>

namespace framelift {

MprisRootAdaptor::MprisRootAdaptor(Mpris& mpris)
    : QDBusAbstractAdaptor(&mpris)
    , mpris_(mpris)
{
}

QString MprisRootAdaptor::Identity() const
{
    return QStringLiteral("Framelift");
}

QString MprisRootAdaptor::DesktopEntry() const
{
    return QStringLiteral("example.framelift.Framelift");
}

QStringList MprisRootAdaptor::SupportedUriSchemes() const
{
    return {QStringLiteral("file"), QStringLiteral("dvd")};
}

QStringList MprisRootAdaptor::SupportedMimeTypes() const
{
    return {QStringLiteral("application/x-iso9660-image"), QStringLiteral("inode/directory")};
}

void MprisRootAdaptor::Raise()
{
    mpris_.Raise();
}

void MprisRootAdaptor::Quit()
{
    mpris_.Quit();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(Mpris& mpris)
    : QDBusAbstractAdaptor(&mpris)
    , mpris_(mpris)
{
    // Mpris works out when the position jumped; the adaptor only relays that signal so the bus
    // sees it on the Player interface.
    connect(&mpris, &Mpris::Seeked, this, &MprisPlayerAdaptor::Seeked);
}

QString MprisPlayerAdaptor::PlaybackStatus() const { return mpris_.PlaybackStatus(); }
QVariantMap MprisPlayerAdaptor::Metadata() const { return mpris_.Metadata(); }
double MprisPlayerAdaptor::Volume() const { return mpris_.Volume(); }
void MprisPlayerAdaptor::SetVolume(double volume) { mpris_.SetVolume(volume); }
qlonglong MprisPlayerAdaptor::Position() const { return mpris_.Position(); }
bool MprisPlayerAdaptor::CanGoNext() const { return mpris_.CanGoNext(); }
bool MprisPlayerAdaptor::CanGoPrevious() const { return mpris_.CanGoPrevious(); }
bool MprisPlayerAdaptor::CanPlay() const { return mpris_.CanPlay(); }
bool MprisPlayerAdaptor::CanPause() const { return mpris_.CanPause(); }
bool MprisPlayerAdaptor::CanSeek() const { return mpris_.CanSeek(); }

void MprisPlayerAdaptor::Next() { mpris_.Next(); }
void MprisPlayerAdaptor::Previous() { mpris_.Previous(); }
void MprisPlayerAdaptor::Pause() { mpris_.Pause(); }
void MprisPlayerAdaptor::PlayPause() { mpris_.PlayPause(); }
void MprisPlayerAdaptor::Stop() { mpris_.Stop(); }
void MprisPlayerAdaptor::Play() { mpris_.Play(); }
void MprisPlayerAdaptor::Seek(qlonglong Offset) { mpris_.Seek(Offset); }

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position)
{
    mpris_.SetPosition(TrackId.path(), Position);
}

void MprisPlayerAdaptor::OpenUri(const QString& Uri, const QDBusMessage& message)
{
    QString why;
    const QDBusError::ErrorType error = mpris_.OpenUri(Uri, &why);
    // On success the method just returns, and Qt sends its usual empty reply.
    if (error == QDBusError::NoError)
        return;
    // Marking the reply delayed keeps Qt from also sending an empty success reply after return, so
    // the caller receives only the error with its reason.
    message.setDelayedReply(true);
    mpris_.Answer(message.createErrorReply(error, why));
}

} // namespace framelift
