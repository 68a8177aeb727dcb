#pragma once
// The player the main window hosts as `stage`: every operation the program
// uses, under its own name. VlcPlayer plays over libVLC 3; tests use the
// recording FakePlayer (tests/support/fakeplayer.h).
#include "disc/discsource.h"

#include <QString>
#include <QStringList>
#include <stdexcept>

class QWidget;

namespace framelift {

// A failing player call raises this in its caller.
class PlayerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Player {
public:
    virtual ~Player() = default;

    virtual void StartPlayback() = 0;          // starts or resumes the loaded item
    virtual void PausePlayback() = 0;          // IsPlaying() then reads false
    virtual void StopPlayback() = 0;           // PlayPosition() then reads negative
    virtual void SkipSeconds(int seconds) = 0; // relative jump, +1 or -1
    virtual void SwitchFullScreen() = 0;       // toggles the player's own full-screen view
    virtual void SwitchMute() = 0;             // toggles sound off and on
    // "key-snapshot" = 83 then "key-pressed" = 83 saves one image of the frame on screen.
    virtual void SetPlayerVariable(const QString& name, int value) = 0;
    // address such as "dvd:///dev/sr0"; options such as "snapshot-path=...".
    virtual void AddMediaItem(const QString& address, const QStringList& options, int mode, int flags) = 0;
    // A disc resolved where it entered the program (the window's open
    // command, the command line): added as the "dvd://" address of its
    // path, and never resolved again.
    virtual void AddDisc(const DiscSource& disc, const QStringList& options)
    {
        AddMediaItem(QStringLiteral("dvd://") + disc.path, options, 2, 0);
    }
    virtual int ItemCount() const = 0;
    virtual void ClearItems() = 0;
    virtual bool IsPlaying() const = 0;        // true only while playing, not paused
    virtual float PlayPosition() const = 0;    // 0..1; negative when nothing is loaded; 1 or more at the end
    virtual void SetPlayPosition(float position) = 0; // seeks
    virtual int ElapsedSeconds() const = 0;
    virtual int TotalSeconds() const = 0;
    virtual int SoundVolume() const = 0;       // 0..100
    virtual void SetSoundVolume(int volume) = 0;

    // True once the item added last turned out unplayable (not a DVD-Video,
    // damaged, removed while playing); the player is then idle. Cleared by
    // ClearItems and AddMediaItem.
    virtual bool MediaFailed() const = 0;

    // The widget that shows the picture; the main window places it.
    virtual QWidget* stageWidget() = 0;
};

} // namespace framelift
