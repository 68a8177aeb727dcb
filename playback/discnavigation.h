#pragma once
// What a player offers beside the Player operations for moving around a
// disc: its titles, chapters, audio and subtitle tracks, angles and menus,
// deinterlacing, and exact frame steps and jumps. VlcPlayer implements it
// over libVLC's own calls and the frame-exact reader; tests use the
// recording FakeNavigation (tests/support/fakenavigation.h).
#include "disc/blackbars.h"
#include "disc/deinterlace.h"
#include "disc/discerror.h"
#include "disc/discstructure.h"
#include "disc/frameinfo.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace framelift {

// An audio or subtitle track as the player can choose it.
struct PlayerTrack {
    int id = -1;      // the player's own number for it
    QString language; // two-letter code as the disc gives it ("en"); "" when none
    QString format;   // audio: "AC-3", "MPEG", "LPCM", "DTS"; "" for subtitles
    int channels = 0;
    QString name;     // the player's own name, for a track the disc does not describe
};

enum class DiscMenu { Title, Root };

class DiscNavigation {
public:
    virtual ~DiscNavigation() = default;

    // The disc's structure (empty while no disc is open).
    virtual const DiscStructure& Structure() const = 0;
    // The title shown (the disc's number; 0 in a menu or when none) and its chapter (1-based; 0 when unknown).
    virtual int CurrentTitle() const = 0;
    virtual int CurrentChapter() const = 0;
    // Each lands on the first frame of the title or chapter: paused there
    // when paused, playing on from it when playing.
    virtual void ChooseTitle(int title) = 0;
    virtual void ChooseChapter(int chapter) = 0;
    virtual void PreviousChapter() = 0;
    virtual void NextChapter() = 0;

    virtual QList<PlayerTrack> AudioTracks() const = 0;
    virtual int CurrentAudio() const = 0; // a track's id; -1 when none
    virtual void ChooseAudio(int id) = 0;
    virtual QList<PlayerTrack> Subtitles() const = 0;
    virtual int CurrentSubtitle() const = 0; // a track's id; -1 when off
    virtual void ChooseSubtitle(int id) = 0;  // -1 switches them off
    virtual int AngleCount() const = 0;       // of the current title; 1 for most
    virtual int CurrentAngle() const = 0;     // 1-based
    virtual void ChooseAngle(int angle) = 0;
    virtual bool HasDiscMenu(DiscMenu menu) const = 0;
    virtual void ShowDiscMenu(DiscMenu menu) = 0;

    // One mode for playback and for every still.
    virtual void SetDeinterlace(DeinterlaceMode mode) = 0;
    virtual DeinterlaceMode Deinterlace() const = 0;
    // Whether stills carry the subtitle shown (the paused exact picture,
    // single captures, Each Frame, ranges, Copy Frame).
    virtual void SetStillSubtitles(bool on) = 0;
    virtual bool StillSubtitles() const = 0;
    // The disc's subpicture stream (0-31) stills carry now: the subtitle
    // track shown, while stills carry it; -1 otherwise.
    virtual int StillSubtitleStream() const = 0;
    // Auto: the paused exact picture and every still show the title's
    // picture without its black bars.
    virtual void SetCrop(CropMode mode) = 0;
    virtual CropMode Crop() const = 0;
    // What the history of frames shown may hold, in bytes (0: none).
    virtual void SetHistoryBudget(qint64 bytes) = 0;

    // One frame on (delta 1) or back (-1); pauses first when playing.
    virtual void StepFrame(int delta) = 0;
    // Lands paused on exactly that frame of a title; false (nothing moves)
    // when the frame is not in the title.
    virtual bool GoToFrame(int title, qint64 frame) = 0;
    // The exact frame shown while paused; info.exact is false otherwise.
    virtual FrameInfo ExactFrame() const = 0;
    // A title with its exact frame count, for checking a position typed by the user.
    virtual std::optional<TitleInfo> TitleDetails(int title) = 0;

    // Called once for each request that failed because the disc cannot be
    // read frame by frame (a scrambled or damaged disc).
    std::function<void(DiscError error)> onReadFailure;
};

} // namespace framelift
