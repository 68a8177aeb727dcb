// VlcPlayer's side of moving around a disc: titles, chapters, tracks,
// angles and menus through libVLC's own calls, deinterlacing for playback
// and stills, and the exact paused frame with its steps and jumps (playing
// on from it is in vlcresume.cpp).
#include "playback/vlcplayer.h"

#include "capture/imageencoder.h"
#include "disc/timecode.h"

#include <vlc/vlc.h>

#include <algorithm>

namespace framelift {

namespace {

// libVLC names a DVD's elementary streams by their MPEG-PS ids: private
// stream 1 (0xBD) with the sub-stream number (AC-3 0x80-0x87, DTS
// 0x88-0x8F, LPCM 0xA0-0xA7, subpictures 0x20-0x3F), MPEG audio 0xC0-0xDF.
// Within one kind the numbers run in the order the disc lists its tracks.
QString AudioKindOfId(int id)
{
    if ((id & 0xff00) == 0xbd00) {
        const int sub = id & 0xff;
        if (sub >= 0x80 && sub <= 0x87)
            return QStringLiteral("AC-3");
        if (sub >= 0x88 && sub <= 0x8f)
            return QStringLiteral("DTS");
        if (sub >= 0xa0 && sub <= 0xa7)
            return QStringLiteral("LPCM");
        return {};
    }
    if (id >= 0xc0 && id <= 0xdf)
        return QStringLiteral("MPEG");
    return {};
}

QString AudioKindOfFormat(const QString& format)
{
    return format.startsWith(u"MPEG") ? QStringLiteral("MPEG") : format;
}

template <typename Visit> void ForEachTrack(libvlc_track_description_t* list, Visit&& visit)
{
    for (const libvlc_track_description_t* p = list; p; p = p->p_next)
        if (p->i_id >= 0) // "Disable" is not a track
            visit(p->i_id, QString::fromUtf8(p->psz_name ? p->psz_name : ""));
    if (list)
        libvlc_track_description_list_release(list);
}

// libVLC deinterlaces these at double rate: two pictures a frame.
// The disc's subpicture stream of a libVLC subtitle track: streams 0x20-0x3F
// of private stream 1 follow the disc's order of its tracks. -1 for none.
int SubpictureStreamOfTrack(int id)
{
    return id >= 0 && (id & 0xff00) == 0xbd00 && (id & 0xff) >= 0x20 && (id & 0xff) <= 0x3f ? (id & 0xff) - 0x20 : -1;
}

bool DoubleRate(DeinterlaceMode mode)
{
    return mode == DeinterlaceMode::Bob || mode == DeinterlaceMode::Linear || mode == DeinterlaceMode::Yadif2x;
}

} // namespace

// ---- the exact paused frame ------------------------------------------------------

void VlcPlayer::FindPausedFrame()
{
    quint64 shownAs = 0;
    const std::shared_ptr<const QImage> picture = frames_.current(shownAs);
    const int title = libvlc_media_player_get_title(mp_);
    // A menu, or nothing on screen yet: libVLC's picture stays as it is.
    if (!picture || title <= 0)
        return;
    const FrameInfo estimate = EstimateFrameInfo(picture->size(), shownAs);
    UpdateStillSubtitles();
    exact_.Paused(title, estimate.frame, shownAs, PicturesPerFrame());
}

bool VlcPlayer::ExactShown() const
{
    const PausedFrame::State state = exact_.state();
    return state == PausedFrame::State::Shown || state == PausedFrame::State::Resuming;
}

bool VlcPlayer::ExactPaused()
{
    if (!active_ || !paused_ || exact_.state() == PausedFrame::State::Off)
        return false;
    if (exact_.state() == PausedFrame::State::Finding)
        exact_.WaitUntilShown(ExactWaitMs);
    return exact_.state() == PausedFrame::State::Shown;
}

void VlcPlayer::ShowExact(const DecodedFrame& exact)
{
    if (!active_)
        return;
    const DecodedFrame frame = AsShown(exact);
    paint(frame.image, frame.displaySize);
}

// ---- black bars ---------------------------------------------------------------------

void VlcPlayer::SetCrop(CropMode mode)
{
    if (mode == crop_)
        return;
    crop_ = mode;
    if (ExactShown())
        ShowExact(exact_.frame());
}

DecodedFrame VlcPlayer::AsShown(const DecodedFrame& exact)
{
    if (crop_ != CropMode::Auto || !exact.image || !exact.info.exact || exact.info.title <= 0)
        return exact;
    // Found on the reader's thread the first time a title is cropped: about
    // a second of reading at most, once per title.
    const std::optional<QRect> area = exact_.PictureArea(exact.info.title, CropWaitMs);
    return area ? CropFrame(exact, *area) : exact;
}

int VlcPlayer::PicturesPerFrame() const
{
    return deinterlaceChosen_ && DoubleRate(deinterlace_) ? 2 : 1;
}

void VlcPlayer::StepFrame(int delta)
{
    if (!active_ || ended_ || delta == 0)
        return;
    if (!paused_)
        PausePlayback(); // the step follows once the paused picture's frame is known
    exact_.Step(delta);
}

bool VlcPlayer::GoToFrame(int title, qint64 frame)
{
    if (!active_ || ended_)
        return false;
    const std::optional<TitleInfo> t = exact_.Title(title);
    if (!t || frame < 0 || frame >= t->frameCount)
        return false;
    EndResume();
    if (!paused_) {
        // Paused without looking for the picture: the frame asked for replaces it.
        paused_ = true;
        output_.SetWatch(VlcVideoOutput::Paused);
        if (Current() && libvlc_media_player_can_pause(mp_))
            libvlc_media_player_set_pause(mp_, 1);
    }
    return exact_.GoTo(title, frame);
}

FrameInfo VlcPlayer::ExactFrame() const
{
    return active_ && paused_ && ExactShown() ? exact_.frame().info : FrameInfo{};
}

std::optional<TitleInfo> VlcPlayer::TitleDetails(int title)
{
    return exact_.Title(title);
}

void VlcPlayer::SetHistoryBudget(qint64 bytes)
{
    exact_.history().SetBudget(bytes);
}

// ---- deinterlacing ----------------------------------------------------------------

void VlcPlayer::SetDeinterlace(DeinterlaceMode mode)
{
    // Until another mode is chosen, Automatic is libVLC's own, started with it.
    if (mode == deinterlace_ && (deinterlaceChosen_ || mode == DeinterlaceMode::Auto))
        return;
    deinterlace_ = mode;
    deinterlaceChosen_ = deinterlaceChosen_ || mode != DeinterlaceMode::Auto;
    appliedForTitle_ = -1;
    deinterlaceApplied_ = false;
    ApplyDeinterlace();
    estimator_.SetPicturesPerFrame(PicturesPerFrame(), frames_.displayed());
    exact_.SetDeinterlace(mode);
}

// libVLC 3 can be told "on with this filter" or "off", but its automatic
// (only pictures flagged interlaced) only at start-up. Automatic chosen
// after another mode therefore decides per title: on when the reader finds
// the title's pictures coded interlaced, off otherwise.
void VlcPlayer::ApplyDeinterlace()
{
    if (!deinterlaceChosen_)
        return;
    const VlcDeinterlace vlc = VlcDeinterlaceOf(deinterlace_);
    // Told once per mode and run: this runs for every picture, and
    // each word to libVLC makes its deinterlacer start over, which lets
    // combed pictures through while it gathers the pictures it needs.
    if (vlc.state >= 0) {
        if (!deinterlaceApplied_)
            libvlc_video_set_deinterlace(mp_, vlc.state > 0 ? vlc.mode : nullptr);
        deinterlaceApplied_ = true;
    } else {
        const int title = active_ ? libvlc_media_player_get_title(mp_) : -1;
        if (title <= 0 || title == appliedForTitle_)
            return;
        appliedForTitle_ = title;
        const std::optional<bool> interlaced = exact_.Interlaced(title);
        libvlc_video_set_deinterlace(mp_, interlaced.value_or(false) ? vlc.mode : nullptr);
    }
}

// ---- titles and chapters ----------------------------------------------------------------

int VlcPlayer::CurrentTitle() const
{
    if (!active_)
        return 0;
    if (paused_ && ExactShown())
        return exact_.frame().info.title;
    if (!Current())
        return 0; // libVLC still plays what was stopped, or has not opened the disc
    return std::max(0, libvlc_media_player_get_title(mp_));
}

int VlcPlayer::CurrentChapter() const
{
    if (!active_)
        return 0;
    if (paused_ && ExactShown())
        return exact_.frame().info.chapter;
    // In a menu libVLC's chapter names the menu, not a chapter of a title.
    if (CurrentTitle() <= 0)
        return 0;
    const TitleInfo* t = TitleOf(CurrentTitle());
    quint64 shownAs = 0;
    const qint64 frame = t && frames_.current(shownAs) ? estimator_.Frame(t->rate, shownAs) : -1;
    if (frame >= 0)
        return std::max(1, t->ChapterOf(std::min(frame, t->frameCount - 1)));
    // While the picture's frame is not known yet (just after opening or a
    // jump), libVLC's own chapter is the best there is.
    const int chapter = libvlc_media_player_get_chapter(mp_);
    return chapter >= 0 ? chapter + 1 : 0;
}

void VlcPlayer::ChooseTitle(int title)
{
    if (!active_ || ended_ || !Current() || !TitleOf(title))
        return;
    if (paused_) {
        GoToFrame(title, 0);
        return;
    }
    EndResume();
    exact_.Release();
    pendingSeek_ = {};
    estimator_.Seeked(); // counting starts again with the title's first picture
    libvlc_media_player_set_title(mp_, title);
}

void VlcPlayer::ChooseChapter(int chapter)
{
    const int title = CurrentTitle();
    if (!active_ || ended_ || !Current() || title <= 0)
        return;
    const std::optional<TitleInfo> t = exact_.Title(title);
    if (!t)
        return;
    const auto c = std::find_if(t->chapters.begin(), t->chapters.end(),
                                [&](const ChapterInfo& i) { return i.number == chapter; });
    if (c == t->chapters.end())
        return;
    if (paused_) {
        GoToFrame(title, c->firstFrame);
        return;
    }
    EndResume();
    exact_.Release();
    estimator_.Seeked();
    libvlc_media_player_set_chapter(mp_, chapter - 1);
}

// The chapter a step goes from. While playing, libVLC's own chapter: just
// after a jump the picture's estimate may still lie before the chapter
// libVLC went to, and a step from there would go back too far.
int VlcPlayer::StepChapter() const
{
    if (!active_ || paused_ || !Current())
        return CurrentChapter();
    const int chapter = libvlc_media_player_get_chapter(mp_);
    return chapter >= 0 ? chapter + 1 : CurrentChapter();
}

void VlcPlayer::PreviousChapter()
{
    const int chapter = StepChapter();
    if (chapter > 1)
        ChooseChapter(chapter - 1);
}

void VlcPlayer::NextChapter()
{
    const int chapter = StepChapter();
    const TitleInfo* t = TitleOf(CurrentTitle());
    if (chapter > 0 && t && chapter < t->chapters.size())
        ChooseChapter(chapter + 1);
}

// ---- tracks, angles, menus ----------------------------------------------------------------

QList<PlayerTrack> VlcPlayer::AudioTracks() const
{
    QList<PlayerTrack> tracks;
    if (!active_ || !Current())
        return tracks;
    const TitleInfo* t = TitleOf(CurrentTitle());
    QList<AudioTrack> described = t ? t->audio : QList<AudioTrack>();
    ForEachTrack(libvlc_audio_get_track_description(mp_), [&](int id, const QString& name) {
        PlayerTrack track;
        track.id = id;
        track.name = name;
        const QString kind = AudioKindOfId(id);
        for (qsizetype i = 0; i < described.size(); ++i) {
            if (AudioKindOfFormat(described[i].format) == kind) {
                track.language = described[i].language;
                track.format = described[i].format;
                track.channels = described[i].channels;
                described.removeAt(i);
                break;
            }
        }
        tracks << track;
    });
    return tracks;
}

int VlcPlayer::CurrentAudio() const
{
    return active_ && Current() ? libvlc_audio_get_track(mp_) : -1;
}

void VlcPlayer::ChooseAudio(int id)
{
    if (active_ && Current())
        libvlc_audio_set_track(mp_, id);
}

QList<PlayerTrack> VlcPlayer::Subtitles() const
{
    QList<PlayerTrack> tracks;
    if (!active_ || !Current())
        return tracks;
    const TitleInfo* t = TitleOf(CurrentTitle());
    const QList<SubtitleTrack> described = t ? t->subtitles : QList<SubtitleTrack>();
    ForEachTrack(libvlc_video_get_spu_description(mp_), [&](int id, const QString& name) {
        PlayerTrack track;
        track.id = id;
        track.name = name;
        const int stream = SubpictureStreamOfTrack(id);
        for (const SubtitleTrack& s : described)
            if (s.stream == stream)
                track.language = s.language;
        tracks << track;
    });
    return tracks;
}

int VlcPlayer::CurrentSubtitle() const
{
    return active_ && Current() ? libvlc_video_get_spu(mp_) : -1;
}

void VlcPlayer::ChooseSubtitle(int id)
{
    if (active_ && Current())
        libvlc_video_set_spu(mp_, id);
    UpdateStillSubtitles();
}

void VlcPlayer::SetStillSubtitles(bool on)
{
    stillSubtitles_ = on;
    UpdateStillSubtitles();
}

int VlcPlayer::StillSubtitleStream() const
{
    return stillSubtitles_ ? SubpictureStreamOfTrack(CurrentSubtitle()) : -1;
}

void VlcPlayer::UpdateStillSubtitles()
{
    exact_.SetSubtitles(StillSubtitleStream());
}

int VlcPlayer::AngleCount() const
{
    const TitleInfo* t = TitleOf(CurrentTitle());
    return t ? std::max(1, t->angles) : 1;
}

int VlcPlayer::CurrentAngle() const
{
    return angle_;
}

// libVLC 3 takes a DVD's angle only when it opens the disc ("dvdnav-angle"):
// the disc is opened again with it and goes on at the same title and time.
void VlcPlayer::ChooseAngle(int angle)
{
    if (!active_ || ended_ || !Current() || !media_ || angle < 1 || angle > AngleCount() || angle == angle_)
        return;
    const int title = CurrentTitle();
    const qint64 ms = ExactShown() ? MsOfFrame(exact_.frame().info.frame, exact_.title().rate)
                                   : std::max<libvlc_time_t>(0, libvlc_media_player_get_time(mp_));
    angle_ = angle;
    libvlc_media_add_option(media_, QStringLiteral(":dvdnav-angle=%1").arg(angle).toUtf8().constData());
    stopNow();
    begin();
    pendingSeek_ = {title, 0, ms, true}; // applied as the disc plays again
}

bool VlcPlayer::HasDiscMenu(DiscMenu menu) const
{
    return menu == DiscMenu::Title ? menus_.title : menus_.root;
}

// libVLC keeps the disc's menus as title 0, whose "chapters" call them:
// 1 the root menu, 2 the title menu. It gets there through the root menu
// first, so a disc with a title menu and no root menu cannot be sent to it
// that way: libVLC would stay in the title and still name title 0. Such a
// disc is opened again instead, and libVLC opens a disc in its title menu.
void VlcPlayer::ShowDiscMenu(DiscMenu menu)
{
    if (!active_ || ended_ || !Current() || !HasDiscMenu(menu))
        return;
    EndResume();
    exact_.Release();
    pendingSeek_ = {};
    estimator_.Seeked();
    if (menu == DiscMenu::Title && !menus_.root) {
        stopNow();
        begin();
        return;
    }
    if (paused_) {
        // A menu waits for the viewer's keys: it plays.
        paused_ = false;
        output_.SetWatch(VlcVideoOutput::Resumed);
        libvlc_media_player_set_pause(mp_, 0);
    }
    libvlc_media_player_set_title(mp_, 0);
    libvlc_media_player_set_chapter(mp_, menu == DiscMenu::Title ? 2 : 1);
}

} // namespace framelift
