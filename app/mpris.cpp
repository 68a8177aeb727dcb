#include "app/mpris.h"

#include "app/mprisadaptors.h"
#include "disc/discaddress.h"
#include "playback/player.h"
#include "playback/titlesteps.h"
#include "playback/transport.h"
#include "settings/languagereader.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>

namespace framelift {

namespace {

const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// A position that moved this much more (or less) than the time that passed
// was a jump, not playing on. Ticks come every 10 ms; libVLC's clock moves
// in steps of a few tens of milliseconds.
constexpr qlonglong kJumpUs = 1'000'000;
// How long the player may take to arrive where a seek of ours sent it.
constexpr qint64 kSettleMs = 1000;

QString StatusText(int status)
{
    static const QString names[] = {QStringLiteral("Stopped"), QStringLiteral("Paused"), QStringLiteral("Playing")};
    return names[status];
}

} // namespace

Mpris::Mpris(Player& player, Transport& transport, const LanguageReader& lang,
             MprisHooks hooks, QObject* parent)
    : QObject(parent)
    , player_(player)
    , transport_(transport)
    , lang_(lang)
    , hooks_(std::move(hooks))
{
    new MprisRootAdaptor(*this);
    new MprisPlayerAdaptor(*this);
    shown_.status = ReadStatus();
    shown_.track = ReadTrack(shown_.status);
    shown_.volume = player_.SoundVolume();
    shown_.canPlay = CanPlay();
}

bool Mpris::Register(QDBusConnection bus)
{
    if (!bus.isConnected())
        return false;
    bus_ = bus;
    if (!bus_.registerObject(QString::fromLatin1(kObjectPath), this, QDBusConnection::ExportAdaptors))
        return false;
    // A second program folder may run a second copy: that one takes a name
    // of its own, as the media applets expect.
    serviceName_ = QString::fromLatin1(kService);
    if (!bus_.registerService(serviceName_)) {
        serviceName_ += QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
        if (!bus_.registerService(serviceName_)) {
            bus_.unregisterObject(QString::fromLatin1(kObjectPath));
            serviceName_.clear();
            return false;
        }
    }
    return true;
}

// ---- reading the player ----------------------------------------------------

// As the movie timer sees it: idle is stopped; a disc still opening is not
// playing yet, so the applet offers Play rather than a Pause that would do nothing.
Mpris::Status Mpris::ReadStatus() const
{
    try {
        if (player_.IsPlaying())
            return Status::Playing;
        if (player_.PlayPosition() < 0 || transport_.Loading())
            return Status::Stopped;
        return Status::Paused;
    } catch (const PlayerError&) {
        return Status::Stopped;
    }
}

Mpris::Track Mpris::ReadTrack(Status status) const
{
    Track track;
    if (status == Status::Stopped)
        return track;
    const TitleNow now = CurrentTitle(player_);
    track.opening = openings_;
    track.title = now.title;
    track.lengthMs = now.lengthMs;
    track.label = transport_.state().discLabel();
    return track;
}

QString Mpris::TrackId(const Track& track) const
{
    if (track.opening == 0)
        return QString::fromLatin1(kNoTrack);
    // Object path elements are letters, digits and "_" only.
    return QStringLiteral("/example/framelift/disc%1/title%2").arg(track.opening).arg(std::max(0, track.title));
}

QVariantMap Mpris::MetadataOf(const Track& track) const
{
    QVariantMap map;
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(TrackId(track))));
    if (track.opening == 0)
        return map;
    QString title = track.label;
    if (track.title > 0)
        title = lang_.Text(QStringLiteral("210")).arg(track.label, QString::number(track.title));
    else if (track.title == 0)
        title = lang_.Text(QStringLiteral("211")).arg(track.label);
    map.insert(QStringLiteral("xesam:title"), title);
    if (track.lengthMs > 0)
        map.insert(QStringLiteral("mpris:length"), qlonglong(track.lengthMs) * 1000);
    return map;
}

qint64 Mpris::LengthMsNow() const
{
    return CurrentTitle(player_).lengthMs;
}

QString Mpris::PlaybackStatus() const
{
    return StatusText(int(ReadStatus()));
}

QVariantMap Mpris::Metadata() const
{
    const Status status = ReadStatus();
    Track track = ReadTrack(status);
    // Started since the last tick: the opening Follow() is about to count.
    if (status != Status::Stopped && shown_.status == Status::Stopped)
        track.opening = openings_ + 1;
    return MetadataOf(track);
}

qlonglong Mpris::Position() const
{
    try {
        const float position = player_.PlayPosition();
        if (position < 0)
            return 0;
        return std::llround(double(std::min(position, 1.0f)) * double(LengthMsNow()) * 1000.0);
    } catch (const PlayerError&) {
        return 0;
    }
}

double Mpris::Volume() const
{
    return player_.SoundVolume() / 100.0;
}

void Mpris::SetVolume(double volume)
{
    if (hooks_.setVolume && std::isfinite(volume))
        hooks_.setVolume(int(std::lround(std::clamp(volume, 0.0, 1.0) * 100)));
    Follow();
}

bool Mpris::CanPlay() const
{
    return player_.ItemCount() > 0;
}

bool Mpris::CanPause() const
{
    return player_.ItemCount() > 0;
}

bool Mpris::CanSeek() const
{
    return ReadStatus() != Status::Stopped;
}

bool Mpris::CanGoNext() const
{
    return ReadStatus() != Status::Stopped && bool(hooks_.nextChapter);
}

bool Mpris::CanGoPrevious() const
{
    return ReadStatus() != Status::Stopped && bool(hooks_.previousChapter);
}

// ---- commands --------------------------------------------------------------

void Mpris::Play()
{
    transport_.Play();
    Follow();
}

void Mpris::Pause()
{
    transport_.Pause();
    Follow();
}

void Mpris::PlayPause()
{
    if (ReadStatus() == Status::Playing)
        transport_.Pause();
    else
        transport_.Play();
    Follow();
}

void Mpris::Stop()
{
    transport_.Stop();
    Follow();
}

void Mpris::Next()
{
    if (CanGoNext())
        hooks_.nextChapter();
    Follow();
}

void Mpris::Previous()
{
    if (CanGoPrevious())
        hooks_.previousChapter();
    Follow();
}

// The position goes through the transport's seek, as a click on the
// progress bar does: the clicked fraction is the position over the length.
void Mpris::SeekTo(qlonglong positionUs)
{
    const qint64 lengthMs = LengthMsNow();
    if (lengthMs <= 0)
        return;
    transport_.Seek(Qt::LeftButton, double(positionUs), double(lengthMs) * 1000.0);
    ownSeekClock_.start();
    landedUs_ = -1;
    emit Seeked(positionUs);
}

void Mpris::Seek(qlonglong offsetUs)
{
    if (!CanSeek())
        return;
    const qlonglong lengthUs = LengthMsNow() * 1000;
    // The sum saturates: an offset near the ends of the range is as far as
    // it goes, never wrapped around to the other side.
    qlonglong target = 0;
    if (__builtin_add_overflow(Position(), offsetUs, &target))
        target = offsetUs > 0 ? std::numeric_limits<qlonglong>::max() : 0;
    target = std::max<qlonglong>(0, target);
    // Past the end of the track is the next one, here the next chapter.
    if (lengthUs > 0 && target > lengthUs) {
        Next();
        return;
    }
    SeekTo(target);
}

void Mpris::SetPosition(const QString& trackId, qlonglong positionUs)
{
    // Meant for a track that is no longer the current one: nothing to do.
    if (!CanSeek() || trackId != TrackId(ReadTrack(ReadStatus())))
        return;
    if (positionUs < 0 || positionUs > LengthMsNow() * 1000)
        return;
    SeekTo(positionUs);
}

QDBusError::ErrorType Mpris::OpenUri(const QString& uri, QString* why)
{
    const QUrl url(uri);
    QString path;
    if (url.isLocalFile())
        path = url.toLocalFile();
    else if (url.scheme() == u"dvd")
        path = DiscPathFromAddress(uri);
    if (path.isEmpty() || !hooks_.open) {
        *why = QStringLiteral("Framelift opens file:// and dvd:// addresses, not %1").arg(uri);
        return QDBusError::NotSupported;
    }
    *why = hooks_.open(path);
    return why->isEmpty() ? QDBusError::NoError : QDBusError::InvalidArgs;
}

void Mpris::Answer(const QDBusMessage& reply)
{
    bus_.send(reply);
}

void Mpris::Raise()
{
    if (hooks_.raise)
        hooks_.raise();
}

void Mpris::Quit()
{
    if (hooks_.quit)
        hooks_.quit();
}

// ---- following the player --------------------------------------------------

void Mpris::Follow()
{
    const Status status = ReadStatus();
    if (status != Status::Stopped && shown_.status == Status::Stopped)
        ++openings_;
    QVariantMap changed;
    if (status != shown_.status) {
        changed.insert(QStringLiteral("PlaybackStatus"), StatusText(int(status)));
        const bool stopped = status == Status::Stopped;
        if (stopped != (shown_.status == Status::Stopped)) {
            // These follow from stopped or not; the applet greys its buttons by them.
            changed.insert(QStringLiteral("CanSeek"), !stopped);
            changed.insert(QStringLiteral("CanGoNext"), CanGoNext());
            changed.insert(QStringLiteral("CanGoPrevious"), CanGoPrevious());
        }
        shown_.status = status;
    }
    const Track track = ReadTrack(status);
    if (!(track == shown_.track)) {
        changed.insert(QStringLiteral("Metadata"), MetadataOf(track));
        shown_.track = track;
        lastPositionUs_ = -1; // another track: its position is no jump
    }
    const bool canPlay = CanPlay();
    if (canPlay != shown_.canPlay) {
        changed.insert(QStringLiteral("CanPlay"), canPlay);
        changed.insert(QStringLiteral("CanPause"), canPlay);
        shown_.canPlay = canPlay;
    }
    const int volume = player_.SoundVolume();
    if (volume != shown_.volume) {
        changed.insert(QStringLiteral("Volume"), volume / 100.0);
        shown_.volume = volume;
    }
    if (!changed.isEmpty())
        Emit(changed);
    TrackJumps(status);
}

void Mpris::Emit(const QVariantMap& changed)
{
    if (serviceName_.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kObjectPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << kPlayerInterface << changed << QStringList();
    bus_.send(signal);
}

// Position is not sent as it changes; a client reckons it from the rate. A
// jump it could not reckon is told with Seeked, once the next reading goes
// on from where the position landed: libVLC reports a position of 0 for a
// moment now and then, which is no jump.
void Mpris::TrackJumps(Status status)
{
    if (status == Status::Stopped) {
        lastPositionUs_ = -1;
        landedUs_ = -1;
        return;
    }
    const qlonglong now = Position();
    auto ran = [status](const QElapsedTimer& since) {
        return status == Status::Playing ? since.elapsed() * 1000 : 0;
    };
    // A seek of our own was told already; the player takes a moment to get there.
    const bool settling = ownSeekClock_.isValid() && !ownSeekClock_.hasExpired(kSettleMs);
    const bool playingOn = lastPositionUs_ >= 0 && std::llabs(now - (lastPositionUs_ + ran(lastPositionClock_))) <= kJumpUs;
    if (lastPositionUs_ < 0 || playingOn || settling) {
        landedUs_ = -1;
    } else if (landedUs_ >= 0 && std::llabs(now - (landedUs_ + ran(landedClock_))) <= kJumpUs) {
        emit Seeked(now);
        landedUs_ = -1;
    } else {
        landedUs_ = now; // off the track: a jump, or a moment's wrong figure
        landedClock_.start();
        return;
    }
    lastPositionUs_ = now;
    lastPositionClock_.start();
}

} // namespace framelift
