/*
 * Combines the recording player with the navigation interface, so one object serves both sides a
 * window uses. Getters return public fields that a test fills in directly. The choosing and
 * stepping calls only append to navCalls and change no state, so a test checks what was asked
 * rather than what followed. Deinterlacing, still subtitles, crop and the history budget keep what
 * they are given, and NavigationDisc builds a structure to assign to the structure field.
 */
#pragma once
// A recording player with a navigation side, for the window's menus and
// controls: a disc's structure, tracks and an exact frame as a test sets
// them, and every navigation call recorded by name.
#include "fakeplayer.h"

#include "playback/discnavigation.h"

namespace framelift::test {

class FakeNavigationPlayer : public FakePlayer, public DiscNavigation {
public:
    QStringList navCalls;        // "ChooseTitle(2)", "StepFrame(-1)", "GoToFrame(1,125)", ...
    // Answers both Structure() and TitleDetails(); it stays empty unless a test assigns one.
    DiscStructure structure;
    // ChooseTitle and ChooseChapter never move these, so a test sets them to model where playback
    // is.
    int title = 1;
    int chapter = 1;
    QList<PlayerTrack> audio;
    int audioId = -1;
    QList<PlayerTrack> subtitles;
    int subtitleId = -1;
    int angles = 1;
    int angle = 1;
    bool titleMenu = false;
    bool rootMenu = false;
    DeinterlaceMode mode = DeinterlaceMode::Auto;
    CropMode crop = CropMode::Off;
    // Stays -1 until SetHistoryBudget is called, so a test can tell whether any budget was given.
    qint64 historyBudget = -1;
    FrameInfo exact;             // what ExactFrame() says

    const DiscStructure& Structure() const override { return structure; }
    int CurrentTitle() const override { return title; }
    int CurrentChapter() const override { return chapter; }
    void ChooseTitle(int t) override { navCalls << QStringLiteral("ChooseTitle(%1)").arg(t); }
    void ChooseChapter(int c) override { navCalls << QStringLiteral("ChooseChapter(%1)").arg(c); }
    void PreviousChapter() override { navCalls << "PreviousChapter"; }
    void NextChapter() override { navCalls << "NextChapter"; }
    QList<PlayerTrack> AudioTracks() const override { return audio; }
    int CurrentAudio() const override { return audioId; }
    void ChooseAudio(int id) override { navCalls << QStringLiteral("ChooseAudio(%1)").arg(id); }
    QList<PlayerTrack> Subtitles() const override { return subtitles; }
    int CurrentSubtitle() const override { return subtitleId; }
    void ChooseSubtitle(int id) override { navCalls << QStringLiteral("ChooseSubtitle(%1)").arg(id); }
    int AngleCount() const override { return angles; }
    int CurrentAngle() const override { return angle; }
    void ChooseAngle(int a) override { navCalls << QStringLiteral("ChooseAngle(%1)").arg(a); }
    // Any menu other than Title reports the root flag.
    bool HasDiscMenu(DiscMenu m) const override { return m == DiscMenu::Title ? titleMenu : rootMenu; }
    void ShowDiscMenu(DiscMenu m) override
    {
        navCalls << (m == DiscMenu::Title ? QStringLiteral("ShowDiscMenu(Title)") : QStringLiteral("ShowDiscMenu(Root)"));
    }
    void SetDeinterlace(DeinterlaceMode m) override
    {
        // Besides recording the mode's name, it keeps the mode, so Deinterlace() reads back the
        // last one set.
        navCalls << QStringLiteral("SetDeinterlace(%1)").arg(DeinterlaceName(m));
        mode = m;
    }
    DeinterlaceMode Deinterlace() const override { return mode; }
    bool stillSubtitles = true;
    int stillSubtitleStream = -1; // what StillSubtitleStream() says while they are on
    // SetStillSubtitles is counted here instead of in navCalls.
    int stillSubtitlesCalls = 0;
    void SetStillSubtitles(bool on) override
    {
        ++stillSubtitlesCalls;
        stillSubtitles = on;
    }
    bool StillSubtitles() const override { return stillSubtitles; }
    // With still subtitles off this answers -1 whatever stream a test stored, e.g. a stored 2 with
    // the flag false gives -1.
    int StillSubtitleStream() const override { return stillSubtitles ? stillSubtitleStream : -1; }
    // Crop and the history budget are kept but never recorded in navCalls.
    void SetCrop(CropMode c) override { crop = c; }
    CropMode Crop() const override { return crop; }
    void SetHistoryBudget(qint64 bytes) override { historyBudget = bytes; }
    void StepFrame(int delta) override { navCalls << QStringLiteral("StepFrame(%1)").arg(delta); }
    bool GoToFrame(int t, qint64 frame) override
    {
        navCalls << QStringLiteral("GoToFrame(%1,%2)").arg(t).arg(frame);
        // Reports success for any title and frame.
        return true;
    }
    FrameInfo ExactFrame() const override { return exact; }
    std::optional<TitleInfo> TitleDetails(int t) override
    {
        // A title number missing from the test's structure gives an empty optional.
        const TitleInfo* info = structure.Title(t);
        return info ? std::optional<TitleInfo>(*info) : std::nullopt;
    }
};

// A disc like the navigation test disc: title 1 of 300 PAL frames in three
// chapters of 100, title 2 of 150 frames in one.
inline DiscStructure NavigationDisc()
{
    DiscStructure disc;
    TitleInfo one;
    one.number = 1;
    one.frameCount = 300;
    one.lengthMs = 12000;
    for (int c = 0; c < 3; ++c)
        one.chapters << ChapterInfo{c + 1, c * 100, c * 4000, c};
    TitleInfo two;
    two.number = 2;
    two.frameCount = 150;
    two.lengthMs = 6000;
    two.chapters << ChapterInfo{1, 0, 0, 0};
    disc.titles << one << two;
    return disc;
}

} // namespace framelift::test
