#include "playback/vlcplayer.h"

#include "capture/imageencoder.h"
#include "disc/discaddress.h"
#include "disc/discsource.h"
#include "disc/timecode.h"

#include <QMetaObject>
#include <QWidget>

#include <vlc/vlc.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace framelift {

namespace {

// libVLC keeps its own window, title and log chatter out of the program:
// the picture comes through memory, the window is ours.
const char* const kOwnArgs[] = {
    "--quiet",
    "--no-video-title-show",
    "--no-xlib",
    "--no-osd",
    "--no-snapshot-preview",
    // Decoding in software: hardware surfaces would be copied back anyway.
    "--avcodec-hw=none",
    // Automatic deinterlacing with yadif (disc/deinterlace.h) until another
    // mode is chosen: libVLC deinterlaces only pictures flagged interlaced.
    "--deinterlace=-1",
    "--deinterlace-mode=yadif",
};

} // namespace

VlcPlayer::VlcPlayer(const QStringList& extraVlcArgs, QWidget* stageParent)
{
    std::vector<QByteArray> storage;
    for (const char* a : kOwnArgs)
        storage.emplace_back(a);
    for (const QString& a : extraVlcArgs)
        storage.push_back(a.toUtf8());
    std::vector<const char*> argv;
    for (const QByteArray& a : storage)
        argv.push_back(a.constData());
    vlc_ = libvlc_new(int(argv.size()), argv.data());
    if (!vlc_)
        throw PlayerError("libVLC could not be started");
    mp_ = libvlc_media_player_new(vlc_);
    if (!mp_) {
        libvlc_release(vlc_);
        throw PlayerError("libVLC could not create a media player");
    }
    output_.Attach(mp_, this, [this] { showLatestFrame(); });
    libvlc_event_manager_t* events = libvlc_media_player_event_manager(mp_);
    for (auto type : {libvlc_MediaPlayerPlaying, libvlc_MediaPlayerEndReached, libvlc_MediaPlayerEncounteredError})
        libvlc_event_attach(events, type, &VlcPlayer::eventCallback, this);

    stage_ = new StageWidget(stageParent);
    connect(stage_, &StageWidget::navigate, this, [this](StageWidget::Navigate a) { navigate(a); });

    endTimer_.setSingleShot(true);
    endTimer_.setInterval(20);
    connect(&endTimer_, &QTimer::timeout, this, [this] { checkEndHold(); });

    connect(&exact_, &PausedFrame::frameShown, this, [this](const DecodedFrame& f) { ShowExact(f); });
    connect(&exact_, &PausedFrame::failed, this, [this](DiscError error, const QString&) {
        // Said once per disc: a held step key must not bring a message a frame.
        if (readFailureTold_)
            return;
        readFailureTold_ = true;
        if (onReadFailure)
            onReadFailure(error);
    });
}

VlcPlayer::~VlcPlayer()
{
    // The command under way finishes, the rest are dropped: no command
    // touches libVLC or posts to this object after this.
    commands_.reset();
    // Stopping joins libVLC's threads, so no callback runs after this and
    // the events already posted die with this object.
    libvlc_media_player_stop(mp_);
    libvlc_event_manager_t* events = libvlc_media_player_event_manager(mp_);
    for (auto type : {libvlc_MediaPlayerPlaying, libvlc_MediaPlayerEndReached, libvlc_MediaPlayerEncounteredError})
        libvlc_event_detach(events, type, &VlcPlayer::eventCallback, this);
    libvlc_media_player_release(mp_);
    if (media_)
        libvlc_media_release(media_);
    libvlc_release(vlc_);
    // A stage the window adopted is the window's; an unplaced one is ours.
    if (stage_ && !stage_->parent())
        delete stage_.data();
}

// ---- libVLC's threads ---------------------------------------------------------

void VlcPlayer::eventCallback(const libvlc_event_t* event, void* opaque)
{
    auto* self = static_cast<VlcPlayer*>(opaque);
    Event e;
    switch (event->type) {
    case libvlc_MediaPlayerPlaying: e = Event::Playing; break;
    case libvlc_MediaPlayerEndReached: e = Event::EndReached; break;
    case libvlc_MediaPlayerEncounteredError: e = Event::Error; break;
    default: return;
    }
    const int session = self->running_.load();
    QMetaObject::invokeMethod(self, [self, e, session] { self->handleEvent(e, session); }, Qt::QueuedConnection);
}

// ---- the window's thread -----------------------------------------------------

void VlcPlayer::handleEvent(Event event, int session)
{
    if (session != wanted_.load() || !active_)
        return; // from a start that was stopped since
    switch (event) {
    case Event::Playing:
        applyAudio();
        deinterlaceApplied_ = false;
        ApplyDeinterlace();
        // A pause asked for while the disc was still opening takes effect now.
        if (paused_) {
            libvlc_media_player_set_pause(mp_, 1);
            if (exact_.state() == PausedFrame::State::Off)
                FindPausedFrame();
        }
        break;
    case Event::EndReached:
        // A title that ends before it showed a single picture was never playable.
        if (frames_.displayed() == framesAtStart_) {
            failed_ = true;
            stopNow();
            return;
        }
        ended_ = true;
        endReads_ = 0;
        endClock_.start();
        endTimer_.start();
        break;
    case Event::Error:
        failed_ = true;
        stopNow();
        break;
    }
}

void VlcPlayer::showLatestFrame()
{
    if (!active_)
        return;
    quint64 shownAs = 0;
    std::shared_ptr<const QImage> frame = frames_.current(shownAs);
    if (!frame)
        return;
    // Looked up again now and then: a disc may switch between 4:3 and 16:9
    // parts without a change of frame size.
    if (frame->size() != sarFrameSize_ || sarClock_.hasExpired(1000))
        updateSampleAspect();
    ObservePosition(frame->size());
    ApplyPendingSeek();
    CheckDeferred();
    ApplyDeinterlace(); // Automatic after another mode: decided again for a new title
    // While paused on an exact frame, that frame stays on screen, and while
    // playing up to it after a resume.
    CheckFollow(*frame, shownAs);
    if (!CheckResume(*frame, shownAs) || (paused_ && ExactShown()))
        return;
    paint(frame, DisplaySize(frame->size(), sarNum_, sarDen_));
}

void VlcPlayer::paint(std::shared_ptr<const QImage> frame, QSize displaySize)
{
    // The window's stage is hidden behind the full-screen view: one paint is enough.
    if (fullScreen_.Showing())
        fullScreen_.SetFrame(std::move(frame), displaySize);
    else if (stage_)
        stage_->setFrame(std::move(frame), displaySize);
}

// The sample aspect comes from the stream's track description, which libVLC
// fills in once the decoder has seen the first picture (16:15 for PAL 4:3,
// 64:45 for PAL 16:9). Until it is known, pixels count as square.
void VlcPlayer::updateSampleAspect()
{
    sarClock_.start();
    if (!media_)
        return;
    libvlc_media_track_t** tracks = nullptr;
    const unsigned count = libvlc_media_tracks_get(media_, &tracks);
    for (unsigned i = 0; i < count; ++i) {
        const libvlc_media_track_t* t = tracks[i];
        if (t->i_type == libvlc_track_video && t->video->i_sar_num > 0 && t->video->i_sar_den > 0) {
            sarNum_ = int(t->video->i_sar_num);
            sarDen_ = int(t->video->i_sar_den);
            sarFrameSize_ = frames_.size();
            break;
        }
    }
    if (count)
        libvlc_media_tracks_release(tracks, count);
}

void VlcPlayer::checkEndHold()
{
    if (!ended_)
        return;
    const qint64 held = endClock_.elapsed();
    if ((held >= EndHoldMs && endReads_ > 0) || held >= EndHoldCapMs)
        stopNow();
    else
        endTimer_.start();
}

void VlcPlayer::begin()
{
    const int session = ++lastSession_;
    wanted_ = session;
    active_ = true;
    paused_ = false;
    output_.SetWatch(VlcVideoOutput::Counting);
    ended_ = false;
    framesAtStart_ = frames_.displayed();
    estimator_.Restart(framesAtStart_);
    lastTitle_ = {};
    seekTarget_ = -1;
    sarNum_ = sarDen_ = 0;
    sarFrameSize_ = QSize();
    commands_->Post([this, session] {
        running_ = session;
        if (libvlc_media_player_play(mp_) != 0)
            QMetaObject::invokeMethod(this, [this, session] { PlayFailed(session); }, Qt::QueuedConnection);
    });
}

// libVLC could not start: the player falls idle, as for a disc it cannot play.
void VlcPlayer::PlayFailed(int session)
{
    if (session != wanted_.load() || !active_)
        return;
    failed_ = true;
    stopNow();
}

void VlcPlayer::stopNow()
{
    wanted_ = 0;
    commands_->Post([this] {
        libvlc_media_player_stop(mp_);
        running_ = 0;
    });
    active_ = false;
    paused_ = false;
    ended_ = false;
    endTimer_.stop();
    pendingSeek_ = {};
    deferred_.reset();
    exact_.Release();
    frames_.clearCurrent();
    // Nothing left to show full screen: the window, with its controls, comes back.
    fullScreen_.Hide();
    if (stage_)
        stage_->setFrame(nullptr, {});
}

void VlcPlayer::applyAudio()
{
    libvlc_audio_set_volume(mp_, volume_);
    libvlc_audio_set_mute(mp_, SoundOff() ? 1 : 0);
}

// ---- the operations -----------------------------------------------------------

void VlcPlayer::StartPlayback()
{
    if (!itemLoaded_ || failed_)
        return;
    if (active_ && !ended_) {
        if (paused_) {
            if (exact_.state() != PausedFrame::State::Off) {
                ResumeFromExact(); // from the frame on screen
                return;
            }
            paused_ = false;
            output_.SetWatch(VlcVideoOutput::Resumed);
            if (Current()) // otherwise it plays as soon as libVLC has opened it
                libvlc_media_player_set_pause(mp_, 0);
        }
        return;
    }
    if (active_)
        stopNow(); // played to the end: start over
    begin();
}

void VlcPlayer::PausePlayback()
{
    if (!active_ || ended_ || paused_)
        return;
    deferred_.reset(); // the pause is the newer move
    if (exact_.state() == PausedFrame::State::Resuming) {
        // Not there yet: the frame on screen is still the one to pause on.
        paused_ = true;
        output_.SetWatch(VlcVideoOutput::Paused);
        exact_.Hold();
        libvlc_media_player_set_pause(mp_, 1);
        libvlc_audio_set_mute(mp_, muted_ ? 1 : 0);
        return;
    }
    paused_ = true;
    output_.SetWatch(VlcVideoOutput::Paused);
    // libVLC stops an input it cannot pause yet (still opening); the Playing
    // event pauses it instead.
    if (Current() && libvlc_media_player_can_pause(mp_)) {
        libvlc_media_player_set_pause(mp_, 1);
        FindPausedFrame();
    }
}

void VlcPlayer::StopPlayback()
{
    if (active_)
        stopNow();
}

void VlcPlayer::SkipSeconds(int seconds)
{
    if (!active_ || ended_ || !Current())
        return;
    // While libVLC still takes the resume's seek (or a move deferred behind
    // it) its clock says nothing yet: the skip counts from where that goes.
    const std::optional<qint64> base = MoveBaseMs();
    EndResume();
    if (base) {
        DeferredSeek seek;
        seek.ms = std::max<qint64>(0, *base + qint64(seconds) * 1000);
        deferred_ = seek;
        return;
    }
    if (ExactPaused()) {
        // Paused on an exact frame: the jump is exact too, and stays paused.
        const FrameInfo at = exact_.frame().info;
        const TitleInfo& t = exact_.title();
        GoToFrame(at.title, qBound<qint64>(0, at.frame + qint64(seconds) * t.rate.nominal(), t.frameCount - 1));
        return;
    }
    const libvlc_time_t now = libvlc_media_player_get_time(mp_);
    if (now < 0)
        return;
    const libvlc_time_t target = std::max<libvlc_time_t>(0, now + libvlc_time_t(seconds) * 1000);
    libvlc_media_player_set_time(mp_, target);
    estimator_.SeekedTo(target, frames_.displayed());
    StartFollow(target);
}

void VlcPlayer::SwitchFullScreen()
{
    const bool exact = ExactShown();
    const DecodedFrame shown = exact ? AsShown(exact_.frame()) : DecodedFrame{};
    std::shared_ptr<const QImage> frame = exact ? shown.image : frames_.current();
    const QSize size = exact ? shown.displaySize : displaySize();
    if (!fullScreen_.Showing()) {
        fullScreen_.Show(std::move(frame), size);
        return;
    }
    fullScreen_.Hide();
    if (stage_) {
        stage_->setFrame(std::move(frame), size);
        stage_->setFocus();
    }
}

bool VlcPlayer::isFullScreen() const
{
    return fullScreen_.Showing();
}

void VlcPlayer::navigate(StageWidget::Navigate action)
{
    if (!active_ || !Current())
        return;
    static constexpr libvlc_navigate_mode_t modes[] = {
        libvlc_navigate_activate, libvlc_navigate_up, libvlc_navigate_down,
        libvlc_navigate_left, libvlc_navigate_right,
    };
    libvlc_media_player_navigate(mp_, unsigned(modes[int(action)]));
}

void VlcPlayer::SwitchMute()
{
    muted_ = !muted_;
    libvlc_audio_set_mute(mp_, SoundOff() ? 1 : 0);
}

void VlcPlayer::SetPlayerVariable(const QString& name, int value)
{
    // Only the snapshot keys mean something here; without a disc or a
    // picture on screen a key press saves nothing.
    adapter_.SetVariable(name, value);
}

DecodedFrame VlcPlayer::CurrentFrame()
{
    // Paused: the exact frame on screen, once it is known; and while the
    // player plays up to it after a resume.
    if (ExactPaused() || exact_.state() == PausedFrame::State::Resuming)
        return AsShown(exact_.frame());
    DecodedFrame frame;
    quint64 shownAs = 0;
    frame.image = frames_.current(shownAs);
    if (!frame.image)
        return frame;
    if (frame.image->size() != sarFrameSize_)
        updateSampleAspect(); // the first pictures may come before their aspect
    frame.displaySize = DisplaySize(frame.image->size(), sarNum_, sarDen_);
    frame.info = EstimateFrameInfo(frame.image->size(), shownAs);
    return frame;
}

void VlcPlayer::AddMediaItem(const QString& address, const QStringList& options, int, int)
{
    // The mode and flags of the original call only say "play this next":
    // with a list of one item there is nothing else to choose.
    const QString path = DiscPathFromAddress(address);
    if (path.isNull())
        throw PlayerError(QStringLiteral("%1 is not a DVD address").arg(address).toStdString());
    AddDisc(ResolveDisc(path), options);
}

void VlcPlayer::AddDisc(const DiscSource& source, const QStringList& options)
{
    if (!source.ok())
        throw PlayerError(source.problem.toStdString());
    libvlc_media_t* media = libvlc_media_new_location(vlc_, DiscMrl(source.path).toUtf8().constData());
    if (!media)
        throw PlayerError("libVLC could not take the address");
    ClearItems();
    media_ = media;
    angle_ = 1;
    readFailureTold_ = false;
    // The frame-exact side reads the same disc.
    exact_.SetDisc(source.path);
    itemLoaded_ = true;
    adapter_.SetOptions(options); // parsed once, here
    // The disc's tables are read, and libVLC is handed the disc, on the
    // command thread: the tables come back before anything libVLC says of it.
    const int generation = ++discGeneration_;
    libvlc_media_retain(media);
    const std::shared_ptr<libvlc_media_t> held(media, libvlc_media_release);
    commands_->Post([this, path = source.path, held, generation] {
        const DiscStructure structure = ReadDiscStructure(path);
        const DiscMenus menus = ReadDiscMenus(path);
        QMetaObject::invokeMethod(this, [this, generation, structure, menus] {
            if (generation != discGeneration_)
                return; // another disc, or none, since
            structure_ = structure;
            menus_ = menus;
        }, Qt::QueuedConnection);
        libvlc_media_player_set_media(mp_, held.get());
    });
}

int VlcPlayer::ItemCount() const
{
    return itemLoaded_ ? 1 : 0;
}

void VlcPlayer::ClearItems()
{
    if (active_)
        stopNow();
    itemLoaded_ = false;
    adapter_.Clear();
    failed_ = false;
    exact_.SetDisc(QString());
    structure_ = {};
    menus_ = {};
    ++discGeneration_;
    if (media_) {
        // The window's reference goes with the command, after libVLC let go of it.
        const std::shared_ptr<libvlc_media_t> held(media_, libvlc_media_release);
        media_ = nullptr;
        commands_->Post([this, held] { libvlc_media_player_set_media(mp_, nullptr); });
    }
}

bool VlcPlayer::IsPlaying() const
{
    return active_ && !paused_ && !ended_ && Current() && libvlc_media_player_is_playing(mp_);
}

int VlcPlayer::SoundVolume() const
{
    return volume_;
}

void VlcPlayer::SetSoundVolume(int volume)
{
    volume_ = std::clamp(volume, 0, 100);
    // Without an audio output yet this may not take; the Playing event applies it again.
    libvlc_audio_set_volume(mp_, volume_);
}

bool VlcPlayer::MediaFailed() const
{
    return failed_;
}

QWidget* VlcPlayer::stageWidget()
{
    return stage_;
}

QSize VlcPlayer::displaySize() const
{
    const std::shared_ptr<const QImage> frame = frames_.current();
    return frame ? DisplaySize(frame->size(), sarNum_, sarDen_) : QSize();
}

std::shared_ptr<const QImage> VlcPlayer::currentFrame() const
{
    return frames_.current();
}

int VlcPlayer::outputVolume() const
{
    return libvlc_audio_get_volume(mp_);
}

} // namespace framelift
