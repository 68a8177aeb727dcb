#pragma once
// The player over libVLC 3, the only code that talks to libVLC. Video is
// decoded into memory (FramePool) and painted by a StageWidget; snapshots
// asked for through the player variables go through a SnapshotAdapter to an
// ImageWriter, which encodes on threads of its own. While paused, the stage
// shows an exact frame from the frame-exact reader (PausedFrame), and steps,
// jumps and captures use it. libVLC's callbacks run
// on libVLC's threads: they copy what they carry and post it to the thread
// that owns this object, and never touch a widget. What takes time (libVLC's
// stop, a new disc, the start of playback and the reading of a disc's
// tables) runs on a command thread of its own; the window's thread never
// waits on it, and results come back as calls queued to this object.
#include "capture/capturehost.h"
#include "capture/framesource.h"
#include "capture/imagewriter.h"
#include "capture/snapshotadapter.h"
#include "disc/discmenus.h"
#include "playback/commandthread.h"
#include "playback/discnavigation.h"
#include "playback/frameestimator.h"
#include "playback/framepool.h"
#include "playback/fullscreenview.h"
#include "playback/pausedframe.h"
#include "playback/player.h"
#include "playback/stagewidget.h"
#include "playback/vlcvideooutput.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <memory>
#include <vector>

struct libvlc_instance_t;
struct libvlc_media_player_t;
struct libvlc_media_t;
struct libvlc_event_t;

namespace framelift {

class VlcPlayer : public QObject, public Player, public FrameSource, public CaptureHost, public DiscNavigation {
public:
    // extraVlcArgs go to libVLC after the player's own ("--aout=adummy" or
    // "--no-audio" in tests). The stage widget is created under stageParent.
    explicit VlcPlayer(const QStringList& extraVlcArgs = {}, QWidget* stageParent = nullptr);
    ~VlcPlayer() override;

    void StartPlayback() override;
    void PausePlayback() override;
    void StopPlayback() override;
    void SkipSeconds(int seconds) override;
    void SwitchFullScreen() override;
    void SwitchMute() override;
    void SetPlayerVariable(const QString& name, int value) override;
    // An address from outside (tests, tools) is resolved here; the program
    // hands over discs it resolved with AddDisc.
    void AddMediaItem(const QString& address, const QStringList& options, int mode, int flags) override;
    void AddDisc(const DiscSource& disc, const QStringList& options) override;
    int ItemCount() const override;
    void ClearItems() override;
    bool IsPlaying() const override;
    float PlayPosition() const override;
    void SetPlayPosition(float position) override;
    int ElapsedSeconds() const override;
    int TotalSeconds() const override;
    int SoundVolume() const override;
    void SetSoundVolume(int volume) override;
    bool MediaFailed() const override;
    QWidget* stageWidget() override;

    // FrameSource: the frame on screen with the best estimate of which it is.
    DecodedFrame CurrentFrame() override;
    // CaptureHost.
    ImageWriter& imageWriter() override { return writer_; }
    void SetDiscLabel(const QString& label) override { adapter_.SetDiscLabel(label); }

    // DiscNavigation (vlcnavigation.cpp).
    const DiscStructure& Structure() const override { return structure_; }
    int CurrentTitle() const override;
    int CurrentChapter() const override;
    void ChooseTitle(int title) override;
    void ChooseChapter(int chapter) override;
    void PreviousChapter() override;
    void NextChapter() override;
    QList<PlayerTrack> AudioTracks() const override;
    int CurrentAudio() const override;
    void ChooseAudio(int id) override;
    QList<PlayerTrack> Subtitles() const override;
    int CurrentSubtitle() const override;
    void ChooseSubtitle(int id) override;
    int AngleCount() const override;
    int CurrentAngle() const override;
    void ChooseAngle(int angle) override;
    bool HasDiscMenu(DiscMenu menu) const override;
    void ShowDiscMenu(DiscMenu menu) override;
    void SetDeinterlace(DeinterlaceMode mode) override;
    void SetStillSubtitles(bool on) override;
    bool StillSubtitles() const override { return stillSubtitles_; }
    int StillSubtitleStream() const override;
    DeinterlaceMode Deinterlace() const override { return deinterlace_; }
    void SetCrop(CropMode mode) override;
    CropMode Crop() const override { return crop_; }
    void SetHistoryBudget(qint64 bytes) override;
    void StepFrame(int delta) override;
    bool GoToFrame(int title, qint64 frame) override;
    FrameInfo ExactFrame() const override;
    std::optional<TitleInfo> TitleDetails(int title) override;

    // What tests and benchmarks look at.
    QSize displaySize() const;                          // square-pixel size of the frame on screen
    std::shared_ptr<const QImage> currentFrame() const; // the frame on screen, or null
    quint64 framesDisplayed() const { return frames_.displayed(); }
    int outputVolume() const;                           // libVLC's own figure; -1 without output
    bool isFullScreen() const;
    StageWidget* fullScreenView() const { return fullScreen_.view(); }
    PausedFrame& pausedFrame() { return exact_; }
    FrameHistory& history() { return exact_.history(); }
    quint64 framesShown() const { return frames_.displayed(); }
    // The frame the player's pictures were shown again from after the last
    // resume from an exact frame; -1 when not known.
    qint64 resumedAt() const { return resumedAt_; }
    // Waits up to ms until libVLC has carried out every command so far
    // (tests); true when it has.
    bool WaitForCommands(int ms) { return commands_->WaitUntilIdle(ms); }
    // How long a capture while paused waits for the paused picture's frame.
    static constexpr int ExactWaitMs = 3000;

    // How long the end of the title stays visible as position 1: at least
    // this long and until the position was read once; never longer than the cap.
    static constexpr int EndHoldMs = 200;
    static constexpr int EndHoldCapMs = 2000;

private:
    enum class Event { Playing, EndReached, Error };
    struct Figures {
        float position = 0;
        qint64 time = 0, length = 0; // ms
    };

    // libVLC's events (libVLC's threads).
    static void eventCallback(const libvlc_event_t* event, void* opaque);

    // The window's thread.
    void handleEvent(Event event, int session);
    void showLatestFrame();
    // Paints frame on the stage on screen: the window's or the full-screen view.
    void paint(std::shared_ptr<const QImage> frame, QSize displaySize);
    void checkEndHold();
    void begin();
    void stopNow();
    void PlayFailed(int session);
    // libVLC runs the start the window waits for (not one stopped since).
    // Until then the player answers as a disc still opening and sends libVLC
    // nothing: a call on libVLC's input would wait for the stop under way.
    bool Current() const { return wanted_.load() != 0 && running_.load() == wanted_.load(); }
    void applyAudio();
    void updateSampleAspect();
    FrameInfo EstimateFrameInfo(QSize codedSize, quint64 shownAs);
    void ObservePosition(QSize codedSize);
    std::vector<qint64> ChapterStartsMs(int title) const;
    // Playing on from an exact frame (vlcresume.cpp).
    void ResumeFromExact();
    bool CheckResume(const QImage& picture, quint64 shownAs);
    void EndResume();
    void ApplyPendingSeek();
    // Navigation (vlcnavigation.cpp).
    void FindPausedFrame();
    void ShowExact(const DecodedFrame& frame);
    void ApplyDeinterlace();
    // Hands the paused frame's reader the subtitle stream stills carry now.
    void UpdateStillSubtitles();
    int PicturesPerFrame() const;
    bool ExactShown() const; // an exact frame is on screen (paused, or playing up to it)
    // The exact frame as it is shown and saved: without its title's black
    // bars while cropping (the bars are found once per title, waiting for them).
    DecodedFrame AsShown(const DecodedFrame& exact);
    static constexpr int CropWaitMs = 10000;
    // Muted, or playing unseen up to an exact frame.
    bool SoundOff() const { return muted_ || exact_.state() == PausedFrame::State::Resuming; }
    bool ExactPaused();
    const TitleInfo* TitleOf(int title) const { return structure_.Title(title); }
    int StepChapter() const;
    void navigate(StageWidget::Navigate action);
    Figures figures() const;

    libvlc_instance_t* vlc_ = nullptr;
    libvlc_media_player_t* mp_ = nullptr;
    libvlc_media_t* media_ = nullptr;

    FramePool frames_;
    // Each start has its number. Events and pictures of any start but the
    // one the window waits for are ignored.
    int lastSession_ = 0;
    std::atomic<int> wanted_{0};  // the start the window waits for; 0 while stopped
    std::atomic<int> running_{0}; // the start libVLC runs now (set on the command thread)
    int discGeneration_ = 0;      // each new or cleared item: tables read for an earlier one are dropped
    int sarNum_ = 0, sarDen_ = 0;
    QSize sarFrameSize_;          // the frame size the aspect was found for
    QElapsedTimer sarClock_;      // since the aspect was last looked up

    bool itemLoaded_ = false;    // an item was added and not cleared
    FrameEstimator estimator_;
    bool active_ = false;         // started and not stopped
    bool paused_ = false;
    bool ended_ = false;
    bool failed_ = false;
    quint64 framesAtStart_ = 0;
    mutable int endReads_ = 0;
    mutable Figures lastTitle_;   // the last figures with a title length
    float seekTarget_ = -1;       // the position last sought, and since when
    QElapsedTimer seekClock_;
    static constexpr int kSeekSettleMs = 1000;
    QElapsedTimer endClock_;
    QTimer endTimer_;

    int volume_ = 50;
    bool muted_ = false;

    // The disc as the frame-exact side knows it.
    DiscStructure structure_;
    DiscMenus menus_;
    DeinterlaceMode deinterlace_ = kDefaultDeinterlace;
    bool deinterlaceChosen_ = false; // libVLC still runs the automatic it started with
    CropMode crop_ = CropMode::Off;
    int angle_ = 1;
    bool stillSubtitles_ = true;
    bool readFailureTold_ = false;
    // A seek that waits until libVLC plays the title it belongs to: to a
    // chapter's start (chapter > 0) or to a time.
    struct PendingSeek {
        int title = 0; // 0: none
        int chapter = 0;
        qint64 ms = -1;
        bool newTitle = false;   // libVLC goes to the title: it starts at its first chapter
        bool titleAsked = false; // libVLC was sent to it
    } pendingSeek_;
    int appliedForTitle_ = -1;       // the title the automatic deinterlace was chosen for
    bool deinterlaceApplied_ = false; // libVLC was told the mode chosen (Off or a filter)
    // Playing again from an exact frame: the frame, and since when.
    qint64 resumeTarget_ = -1;
    quint64 resumeShownFrom_ = 0;
    QElapsedTimer resumeClock_;
    // A move asked for while libVLC was still taking the resume's seek: it
    // goes out with the first new picture, and once more when libVLC is not
    // near it a moment later (a seek sent while libVLC takes another can be
    // lost). Later moves in that time count from its place, not libVLC's.
    struct DeferredSeek {
        std::optional<float> position; // a position on the bar; else ms
        qint64 ms = 0;                  // where it goes, in the title's time
        bool sent = false;
        bool resent = false;
        QElapsedTimer sentClock;
    };
    std::optional<DeferredSeek> deferred_;
    static constexpr int kDeferredCheckMs = 800;
    static constexpr int kDeferredSlackMs = 2500;
    std::optional<qint64> MoveBaseMs() const; // the place a move counts from while a seek is deferred
    void SendDeferred();
    void CheckDeferred();
    static constexpr int kResumeCapMs = 4000;
    // A move while playing: its pictures are located among the reader's frames.
    struct Follow {
        quint64 shownFrom = 0; // pictures shown before the move
        quint64 lastShown = 0;
        std::optional<std::pair<quint64, qint64>> located; // a picture located, and its frame
        QElapsedTimer clock;
    };
    std::optional<Follow> follow_;
    static constexpr int kFollowCapMs = 3000;
    void StartFollow(qint64 targetMs);
    void CheckFollow(const QImage& picture, quint64 shownAs);
    qint64 resumedAt_ = -1;

    // Destroyed first of all (in the destructor): no command runs after it.
    std::unique_ptr<CommandThread> commands_ = std::make_unique<CommandThread>();

    QPointer<StageWidget> stage_;
    FullScreenView fullScreen_{this, [this](StageWidget::Navigate a) { navigate(a); },
                               [this] { SwitchFullScreen(); }};
    // Declared near the end: destroyed early, it finishes the images still
    // queued while the rest of the player stands.
    ImageWriter writer_;
    SnapshotAdapter adapter_{*this, writer_};
    // Its reader thread holds pictures of the pool: it stops before the pool goes.
    PausedFrame exact_{frames_};
    // Bound to libVLC in the constructor; libVLC is stopped before it goes.
    VlcVideoOutput output_{frames_, exact_.history(), running_, wanted_};
};

} // namespace framelift
