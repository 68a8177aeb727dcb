#pragma once
// The lower part of the main window drives playback through this class: the
// transport buttons, mute and volume, seeking on the progress bar, the 10 ms
// movie timer that derives the whole display from the player, and opening a
// disc with its snapshot options. The three ways of capturing images are
// CaptureModes'; the transport switches them off on stop, the end and opening.
//
// The main window creates the widgets and hands them over in MediaControls;
// this class never owns them. Everything runs on the window's thread, which
// never waits on the player.
#include "capture/capturefailure.h"
#include "playback/capturefeedback.h"
#include "playback/capturemodes.h"
#include "playback/playbackstate.h"
#include "playback/player.h"
#include "settings/languagereader.h"
#include "settings/settings.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

class QAbstractButton;
class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QSlider;
class QTimer;
class QWidget;

namespace framelift {

class CaptureHost;

struct MediaControls {
    QMenu* editMenu = nullptr;
    QAction* continuousSnapshots = nullptr;
    QAction* timedSnapshots = nullptr;
    QAbstractButton* snapshotButton = nullptr;
    QAbstractButton* fullScreenButton = nullptr;
    QAbstractButton* continuousSnapshotsButton = nullptr;
    QAbstractButton* timedSnapshotsButton = nullptr;
    QAbstractButton* playButton = nullptr;
    QAbstractButton* stopButton = nullptr;
    QAbstractButton* pauseButton = nullptr;
    QAbstractButton* rewindButton = nullptr;
    QAbstractButton* ffButton = nullptr;
    QAbstractButton* muteStatus = nullptr;   // its text shows PlaybackState::Muted: "U" (sound on) or "V" (muted)
    QSlider* volumeSlider = nullptr;
    QProgressBar* movieProgress = nullptr;
    QLabel* timeElapsed = nullptr;
    QWidget* logoHide = nullptr;             // the cover over the player while nothing plays
    QTimer* snapshotsTimer = nullptr;
};

class Transport : public QObject {
    Q_OBJECT
public:
    Transport(Player& player, Settings& settings, const LanguageReader& lang,
              const MediaControls& controls, IntervalPrompt prompt,
              FreeSpaceQuery freeSpace = QueryFreeSpace, QObject* parent = nullptr);

    // Switches the Edit menu and the nine media buttons together; the enabled
    // state of fullScreenButton is the record of whether they are on.
    void SetMediaControlsEnabled(bool enabled);

    // Transport actions.
    void Play();
    void Pause();
    void Stop();
    void Rewind();
    void FastForward();
    void Mute();
    // The slider was moved by the user (left button held, or the keyboard).
    void VolumeChanged();
    // A press on the progress bar at x pixels of a bar width pixels wide.
    void Seek(int button, double x, double width);
    // One tick of the 10 ms movie timer.
    void MovieTick();

    // Snapshot options and opening.
    void BuildSnapshotOptions();
    const QStringList& SnapshotOptions() const { return snapshotOptions_; }
    // The open sequence after the menu checks: disc is the disc resolved
    // where it entered (a drive's device, an ISO file or a folder), label the
    // disc label. A disc the resolver refused ends in the failure path with
    // the resolver's reason. False on the failure path. It never waits on
    // the player: the movie timer sees the disc play (or fail, and the
    // failure path follows then).
    bool OpenMedia(const DiscSource& disc, const QString& label);
    // The same sequence for the disc open now with the current snapshot options (after Options).
    void Reload();
    const PlaybackState& state() const { return *state_; }
    // The drives the File menu lists and the captions of its items
    // (PlaybackState::driveNames, driveCaptions).
    void SetDriveNames(const QStringList& names) { state_->SetDriveNames(names); }
    void SetDriveCaptions(const QStringList& captions) { state_->SetDriveCaptions(captions); }

    // Capture (CaptureModes).
    void SnapshotButtonClick() { modes_->SnapshotButtonClick(); }
    void Capture() { modes_->Capture(); }
    void ContinuousToggle() { modes_->ContinuousToggle(); }
    void TimedToggle() { modes_->TimedToggle(); }
    bool ContinuousOn() const { return state_->ContinuousOn(); }
    bool TimedOn() const { return state_->TimedOn(); }
    // Each Frame and the frame jobs are the window's (PlaybackState).
    void SetEachFrameOn(bool on) { state_->SetEachFrame(on); }
    void SetFrameJobRunning(bool running) { state_->SetFrameJobRunning(running); }

    // True from showing the loading text until the disc plays or fails.
    bool Loading() const { return state_->Loading(); }

    // The names of saved images, the counts and the failure messages.
    CaptureFeedback& feedback() { return *feedback_; }

signals:
    // A disc is about to be opened: another one (false), or the same one
    // again after Options (true).
    void opening(bool sameDisc);

private:
    void PlayAction();
    void StopAction();
    void ShowLoading();
    bool Open(DiscSource disc, QString label, bool sameDisc);
    void FailurePath(const QString& why = QString());

    Player& player_;
    Settings& settings_;
    const LanguageReader& lang_;
    MediaControls c_;
    QStringList snapshotOptions_;
    CaptureHost* capture_ = nullptr;   // the player's capture side, when it has one
    CaptureFeedback* feedback_ = nullptr;
    std::unique_ptr<CaptureModes> modes_;
    PlaybackState* state_ = nullptr;
};

} // namespace framelift
