#pragma once
// The player as the desktop's media keys and media applet see it: the MPRIS
// interfaces org.mpris.MediaPlayer2 and org.mpris.MediaPlayer2.Player on the
// session bus, at /org/mpris/MediaPlayer2 of org.mpris.MediaPlayer2.framelift.
//
// Play, Pause and Stop act through the transport, exactly as the window's
// buttons do (its waits, the timed capture's pause, the end of captures on
// Stop). What the window does beyond the transport (raise, quit, open a
// path, chapters, the volume slider) comes in as hooks. Follow() runs on the
// window's 10 ms tick and tells the bus only what changed.
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace framelift {

class LanguageReader;
class Player;
class Transport;

struct MprisHooks {
    std::function<void()> raise;
    std::function<void()> quit;
    std::function<void()> nextChapter;
    std::function<void()> previousChapter;
    // A disc image, disc folder or drive: "" when it will open, otherwise why not.
    std::function<QString(const QString& path)> open;
    std::function<void(int volume)> setVolume;        // 0..100, as the volume slider takes it
};

class Mpris : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.mpris.MediaPlayer2.framelift";
    static constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
    static constexpr const char* kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

    Mpris(Player& player, Transport& transport, const LanguageReader& lang,
          MprisHooks hooks, QObject* parent = nullptr);

    // Shows the object on bus under kService, or under kService.instance<pid>
    // when another copy holds that name. False without a bus.
    bool Register(QDBusConnection bus);
    QString ServiceName() const { return serviceName_; }

    // One tick of the window's timer: PropertiesChanged for what changed
    // since the last tick, Seeked for a jump of the position.
    void Follow();

    // org.mpris.MediaPlayer2.Player, as the adaptor hands it on.
    QString PlaybackStatus() const;
    QVariantMap Metadata() const;
    qlonglong Position() const;           // microseconds into the title
    double Volume() const;                // 0..1
    void SetVolume(double volume);
    bool CanPlay() const;
    bool CanPause() const;
    bool CanSeek() const;
    bool CanGoNext() const;
    bool CanGoPrevious() const;

    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    void Next();
    void Previous();
    void Seek(qlonglong offsetUs);
    void SetPosition(const QString& trackId, qlonglong positionUs);
    // NoError when the disc at uri will open; otherwise the error for the
    // caller, with why in *why: NotSupported for an address that is not a
    // local file or dvd://, InvalidArgs for a path that holds no disc.
    QDBusError::ErrorType OpenUri(const QString& uri, QString* why);

    // org.mpris.MediaPlayer2.
    void Raise();
    void Quit();

    // Sends an answer to a call on the bus the object is shown on.
    void Answer(const QDBusMessage& reply);

signals:
    // The position jumped (a seek, a chapter step, a click on the bar).
    void Seeked(qlonglong positionUs);

private:
    enum class Status { Stopped, Paused, Playing };
    // What identifies the track: a new opening, title or length is a new
    // Metadata; everything in it derives from these.
    struct Track {
        int opening = 0;
        int title = -1;
        qint64 lengthMs = 0;
        QString label;
        bool operator==(const Track&) const = default;
    };
    struct Shown {
        Status status = Status::Stopped;
        Track track;
        int volume = -1;
        bool canPlay = false;
    };

    Status ReadStatus() const;
    Track ReadTrack(Status status) const;
    QString TrackId(const Track& track) const;
    QVariantMap MetadataOf(const Track& track) const;
    qint64 LengthMsNow() const;
    void SeekTo(qlonglong positionUs);
    void Emit(const QVariantMap& changed);
    void TrackJumps(Status status);

    Player& player_;
    Transport& transport_;
    const LanguageReader& lang_;
    MprisHooks hooks_;
    QDBusConnection bus_{QString()};
    QString serviceName_;
    int openings_ = 0;       // counts the times something started playing from stopped
    Shown shown_;            // what the bus was last told
    // The position and the time it was read, to tell a jump from playing on;
    // where a jump seems to have landed, until the next reading confirms it;
    // the time of the last seek asked for over the bus.
    qlonglong lastPositionUs_ = -1;
    QElapsedTimer lastPositionClock_;
    qlonglong landedUs_ = -1;
    QElapsedTimer landedClock_;
    QElapsedTimer ownSeekClock_;
};

} // namespace framelift
