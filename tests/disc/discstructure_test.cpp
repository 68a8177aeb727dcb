// The structure of every test disc as libdvdread reads it, and what damaged
// or missing IFO files give: a clear error, never a crash.
#include "disc/discstructure.h"
#include "disc/dvddisc.h"
#include "disc/ifotranslate.h"
#include "disc/timecode.h"
#include "tempfolder.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <functional>

#include <gtest/gtest.h>

using namespace framelift;
using framelift::test::TempFolder;

namespace {

const QString kFixtures = QStringLiteral(FRAMELIFT_FIXTURE_DIR);

// One expected audio track: its language code, format name and channel count, compared field by
// field with the title's audio list.
struct Track {
    const char* language;
    const char* format;
    int channels;
};

// The expected shape of one title: frame count, rate, coded and square-pixel display size, the
// wide flag, chapter starts, audio tracks and subtitle languages.
struct TitleCase {
    qint64 frames;
    FrameRate rate;
    QSize coded;
    bool wide;
    QSize display;
    // The times the chapters were asked for when the disc was authored, in
    // frames; a chapter can only start at a GOP, so it starts at most one
    // GOP (18 frames) away from it.
    std::vector<qint64> chapters;
    bool chaptersExact; // the chapters are separate clips: no GOP to round to
    std::vector<Track> audio;
    std::vector<const char*> subtitles;
};

// A fixture name relative to the fixture folder. Names ending in .iso are disc images and the
// others are VIDEO_TS folder trees, and both go through the same reader.
struct DiscCase {
    const char* path;
    std::vector<TitleCase> titles;
};

const Track kMp2En{"en", "MPEG", 2};

TEST(DiscStructure, EveryTestDiscAsItWasAuthored)
{
    const DiscCase cases[] = {
        {"movie.iso", {{500, kPalRate, {720, 576}, false, {768, 576}, {0, 125, 250, 375}, false, {kMp2En}, {}}}},
        {"wide", {{500, kPalRate, {720, 576}, true, {1024, 576}, {0, 125, 250, 375}, false, {kMp2En}, {}}}},
        {"menu.iso",
         {{100, kPalRate, {720, 576}, false, {768, 576}, {0}, true, {kMp2En}, {}},
          {100, kPalRate, {720, 576}, false, {768, 576}, {0}, true, {kMp2En}, {}}}},
        {"ntsc.iso", {{300, kNtscRate, {720, 480}, false, {640, 480}, {0, 90, 180}, false, {kMp2En}, {}}}},
        {"nav",
         {{300, kPalRate, {720, 576}, false, {768, 576}, {0, 100, 200}, true,
           {{"en", "AC-3", 2}, {"de", "MPEG", 1}}, {"en"}},
          {150, kPalRate, {720, 576}, false, {768, 576}, {0}, true, {{"en", "AC-3", 2}, {"de", "MPEG", 1}}, {"en"}}}},
        {"interlaced.iso", {{100, kPalRate, {720, 576}, false, {768, 576}, {0}, true, {kMp2En}, {}}}},
    };
    for (const DiscCase& d : cases) {
        SCOPED_TRACE(d.path);
        // An undamaged disc must read with no error and no detail text, and with exactly the
        // listed titles.
        const DiscStructure disc = ReadDiscStructure(kFixtures + u'/' + QString::fromLatin1(d.path));
        ASSERT_TRUE(disc.ok()) << disc.detail.toStdString();
        EXPECT_TRUE(disc.detail.isEmpty()) << disc.detail.toStdString();
        ASSERT_EQ(disc.titles.size(), qsizetype(d.titles.size()));
        for (size_t i = 0; i < d.titles.size(); ++i) {
            const TitleCase& want = d.titles[i];
            const TitleInfo& t = disc.titles[qsizetype(i)];
            SCOPED_TRACE(t.number);
            // Titles are numbered from 1 in disc order, and Title(n) hands back a pointer to that
            // same element rather than a copy.
            EXPECT_EQ(t.number, int(i) + 1);
            EXPECT_EQ(disc.Title(t.number), &t);
            EXPECT_EQ(t.titleSet, 1);
            EXPECT_EQ(t.angles, 1);
            EXPECT_EQ(t.frameCount, want.frames);
            EXPECT_EQ(t.rate, want.rate);
            // The length in milliseconds is derived from the frame count and the rate; for
            // example, 500 frames at the PAL rate should be 20000 ms.
            EXPECT_EQ(t.lengthMs, MsOfFrame(want.frames, want.rate));
            EXPECT_EQ(t.codedSize, want.coded);
            EXPECT_EQ(t.wide, want.wide);
            EXPECT_EQ(t.displaySize, want.display);

            ASSERT_EQ(t.chapters.size(), qsizetype(want.chapters.size()));
            for (size_t c = 0; c < want.chapters.size(); ++c) {
                const ChapterInfo& ch = t.chapters[qsizetype(c)];
                EXPECT_EQ(ch.number, int(c) + 1);
                // The first chapter always starts at frame 0. Later chapters are exact only when
                // they were authored as separate clips; otherwise they may sit up to one 18-frame
                // GOP from the requested time.
                if (want.chaptersExact || c == 0)
                    EXPECT_EQ(ch.firstFrame, want.chapters[c]) << "chapter " << ch.number;
                else
                    EXPECT_NEAR(double(ch.firstFrame), double(want.chapters[c]), 18.0) << "chapter " << ch.number;
                // A chapter starts where its first cell starts, so firstCell must index into the
                // title's cells.
                EXPECT_EQ(ch.firstFrame, t.cells[ch.firstCell].firstFrame);
                // ChapterOf maps a frame to its chapter number. The frame just before a chapter's
                // start belongs to the chapter before it.
                EXPECT_EQ(t.ChapterOf(ch.firstFrame), ch.number);
                if (c > 0) {
                    EXPECT_EQ(t.ChapterOf(ch.firstFrame - 1), ch.number - 1);
                }
            }
            // Frames outside 0 to frameCount - 1 belong to no chapter and give 0.
            EXPECT_EQ(t.ChapterOf(-1), 0);
            EXPECT_EQ(t.ChapterOf(t.frameCount), 0);

            ASSERT_EQ(t.audio.size(), qsizetype(want.audio.size()));
            for (size_t a = 0; a < want.audio.size(); ++a) {
                // Audio entries are listed in stream order, so the stream index equals the
                // position in the list.
                EXPECT_EQ(t.audio[qsizetype(a)].stream, int(a));
                EXPECT_EQ(t.audio[qsizetype(a)].language, want.audio[a].language);
                EXPECT_EQ(t.audio[qsizetype(a)].format, want.audio[a].format);
                EXPECT_EQ(t.audio[qsizetype(a)].channels, want.audio[a].channels);
            }
            ASSERT_EQ(t.subtitles.size(), qsizetype(want.subtitles.size()));
            for (size_t s = 0; s < want.subtitles.size(); ++s)
                EXPECT_EQ(t.subtitles[qsizetype(s)].language, want.subtitles[s]);

            // The cells tile the title without a gap.
            qint64 next = 0;
            // Each cell must begin on the frame where the previous one ended, with sectors in
            // order. Their frame counts must add up to the title's frame count.
            for (const CellSpan& cell : t.cells) {
                EXPECT_EQ(cell.firstFrame, next);
                EXPECT_LE(cell.firstSector, cell.lastSector);
                next += cell.frames;
            }
            EXPECT_EQ(next, t.frameCount);
        }
    }
}

TEST(DiscStructure, DisplaySizesHaveSquarePixels)
{
    struct Case { QSize coded; bool wide; QSize display; };
    // Width follows the height and aspect alone: 576 * 4 / 3 = 768, 576 * 16 / 9 = 1024, and 480 *
    // 16 / 9 = 853.3, which gives 853. The 704 and 352 widths therefore give the same widths as
    // 720, and a 0x0 size gives an empty size.
    const Case cases[] = {
        {{720, 576}, false, {768, 576}}, {{720, 576}, true, {1024, 576}},
        {{720, 480}, false, {640, 480}}, {{720, 480}, true, {853, 480}},
        {{704, 576}, false, {768, 576}}, {{352, 288}, false, {384, 288}},
        {{352, 480}, true, {853, 480}},  {{0, 0}, false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DisplaySizeOf(c.coded, c.wide), c.display) << c.coded.width() << "x" << c.coded.height();
}

// A copy of the movie disc's folder to damage.
QString CopyMovie(const TempFolder& temp)
{
    // Only the files of VIDEO_TS are copied. Each copy is made owner-writable so the damage steps
    // can resize, overwrite or remove it.
    const QDir source(kFixtures + "/movie/VIDEO_TS");
    QDir().mkpath(temp.file("movie/VIDEO_TS"));
    for (const QString& name : source.entryList(QDir::Files)) {
        QFile::copy(source.filePath(name), temp.file("movie/VIDEO_TS/" + name));
        QFile(temp.file("movie/VIDEO_TS/" + name)).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    return temp.file("movie");
}

TEST(DiscStructure, MissingOrDamagedIfoFilesGiveAClearError)
{
    struct Case {
        const char* what;
        std::function<void(const QString& videoTs)> damage;
        DiscError error;
    };
    // Damages an IFO together with its BUP backup, because with only the IFO damaged the reader
    // falls back on the backup (shown at the end of this test).
    const auto both = [](const QString& dir, const char* stem, const std::function<void(const QString&)>& f) {
        f(dir + "/" + stem + ".IFO");
        f(dir + "/" + stem + ".BUP");
    };
    const auto remove = [](const QString& p) { QFile::remove(p); };
    const auto truncate = [](const QString& p) { QFile(p).resize(100); };
    // Replaces the file with the same number of random bytes. The fixed seed 7 makes the noise the
    // same on every run.
    const auto garbage = [](const QString& p) {
        QFile f(p);
        const qint64 size = f.size();
        QByteArray noise(size, 0);
        QRandomGenerator rng(7);
        for (char& c : noise)
            c = char(rng.bounded(256));
        f.open(QIODevice::WriteOnly);
        f.write(noise);
    };
    // Every kind of damage must end in the Damaged error, with no titles and a non-empty
    // explanation.
    const Case cases[] = {
        {"no VIDEO_TS.IFO nor its backup", [&](const QString& d) { both(d, "VIDEO_TS", remove); }, DiscError::Damaged},
        {"VIDEO_TS.IFO cut short", [&](const QString& d) { both(d, "VIDEO_TS", truncate); }, DiscError::Damaged},
        {"VIDEO_TS.IFO noise", [&](const QString& d) { both(d, "VIDEO_TS", garbage); }, DiscError::Damaged},
        {"no title set IFO", [&](const QString& d) { both(d, "VTS_01_0", remove); }, DiscError::Damaged},
        {"title set IFO cut short", [&](const QString& d) { both(d, "VTS_01_0", truncate); }, DiscError::Damaged},
        {"title set IFO noise", [&](const QString& d) { both(d, "VTS_01_0", garbage); }, DiscError::Damaged},
        {"the title's VOB cut to its first sectors",
         [](const QString& d) { QFile(d + "/VTS_01_1.VOB").resize(64 * 2048); }, DiscError::Damaged},
        {"no VIDEO_TS folder at all", [](const QString& d) { QDir(d).removeRecursively(); }, DiscError::Damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh temp folder and copy for each case, so one case's damage never carries into the
        // next.
        TempFolder temp;
        const QString disc = CopyMovie(temp);
        c.damage(disc + "/VIDEO_TS");
        const DiscStructure s = ReadDiscStructure(disc);
        EXPECT_EQ(int(s.error), int(c.error)) << s.detail.toStdString();
        EXPECT_TRUE(s.titles.isEmpty());
        EXPECT_FALSE(s.detail.isEmpty());
    }
    // Only the IFO damaged, its backup whole: libdvdread falls back on it.
    TempFolder temp;
    const QString disc = CopyMovie(temp);
    QFile::remove(disc + "/VIDEO_TS/VTS_01_0.IFO");
    EXPECT_TRUE(ReadDiscStructure(disc).ok());
}

// Bytes of the IFO files changed at random, many times over: every reading
// ends in titles or an error, and whatever titles come out are consistent.
TEST(DiscStructure, RandomlyDamagedIfoFilesNeverCrash)
{
    TempFolder temp;
    const QString disc = CopyMovie(temp);
    const QString ifos[] = {disc + "/VIDEO_TS/VIDEO_TS", disc + "/VIDEO_TS/VTS_01_0"};
    QByteArray originals[2];
    for (int i = 0; i < 2; ++i) {
        QFile f(ifos[i] + ".IFO");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        originals[i] = f.readAll();
    }
    // A fixed seed keeps the 150 rounds the same on every run, so a failure can be replayed.
    QRandomGenerator rng(2024);
    int failures = 0;
    for (int round = 0; round < 150; ++round) {
        for (int i = 0; i < 2; ++i) {
            QByteArray bytes = originals[i];
            // Each round starts from the original bytes and overwrites 1 to 8 random positions
            // (bounded(8) gives 0 to 7).
            const int flips = 1 + int(rng.bounded(8));
            for (int k = 0; k < flips; ++k)
                bytes[int(rng.bounded(int(bytes.size())))] = char(rng.bounded(256));
            // The same damaged bytes go to the IFO and its BUP, so the backup cannot hide the
            // damage.
            for (const char* ext : {".IFO", ".BUP"}) {
                QFile f(ifos[i] + ext);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(bytes);
            }
        }
        const DiscStructure s = ReadDiscStructure(disc);
        if (!s.ok()) {
            ++failures;
            EXPECT_FALSE(s.detail.isEmpty());
            continue;
        }
        // A reading that succeeds must still give usable titles: frames, cells and chapters
        // present, at most 8 audio streams and 32 subtitle streams.
        for (const TitleInfo& t : s.titles) {
            EXPECT_GT(t.frameCount, 0);
            EXPECT_FALSE(t.cells.isEmpty());
            EXPECT_FALSE(t.chapters.isEmpty());
            EXPECT_LE(t.audio.size(), 8);
            EXPECT_LE(t.subtitles.size(), 32);
        }
    }
    // If no round ever failed, the damage would prove nothing about the error path.
    EXPECT_GT(failures, 0) << "the damage should have hit something that matters";
}

// The translation on libdvdread's own structures, read from the movie disc
// and then changed the way a damaged IFO would have them.
TEST(TranslateDisc, CrossReferencesOutOfRangeLeaveTheTitleOut)
{
    // The nav folder is opened through DvdDisc. IFO 0 is the disc-wide one and IFO 1 belongs to
    // title set 1; the test then changes fields in memory.
    const std::unique_ptr<DvdDisc> dvd = DvdDisc::Open(kFixtures + "/nav");
    ASSERT_TRUE(dvd);
    IfoPtr vmg = dvd->OpenIfo(0);
    IfoPtr vts = dvd->OpenIfo(1);
    ASSERT_TRUE(vmg && vts);
    const std::vector<TitleSetIfo> sets{{vts.get(), 0}};
    // Undamaged, the nav disc translates to its two titles; each case below is measured against
    // that.
    ASSERT_EQ(TranslateDisc(*vmg, sets).titles.size(), 2);

    // entry is title 1's row in the disc-wide title table, and pgc is the first program chain of
    // the title set.
    title_info_t& entry = vmg->tt_srpt->title[0];
    pgc_t& pgc = *vts->vts_pgcit->pgci_srp[0].pgc;
    struct Case {
        const char* what;
        std::function<void()> damage;
        std::function<void()> repair;
        int titles;
    };
    // Copies of every field the cases touch. All cases share one set of structures, so each repair
    // must restore them before the next case.
    const title_info_t savedEntry = entry;
    const cell_playback_t savedCell = pgc.cell_playback[1];
    const ptt_info_t savedPart = vts->vts_ptt_srpt->title[0].ptt[1];
    const uint8_t savedMap = pgc.program_map[2];
    const uint16_t savedAudio = pgc.audio_control[1];
    const uint8_t savedAudioCount = vts->vtsi_mat->nr_of_vts_audio_streams;
    // The last number is how many titles survive. A broken link from title 1 to its title set, or
    // a broken cell, drops title 1 and leaves 1. Zero angles, a bad chapter, a switched-off audio
    // stream or too many audio streams are absorbed, and both titles stay.
    const Case cases[] = {
        {"title set 0", [&] { entry.title_set_nr = 0; }, [&] { entry = savedEntry; }, 1},
        {"title set 2 of 1", [&] { entry.title_set_nr = 2; }, [&] { entry = savedEntry; }, 1},
        {"title 9 of the set", [&] { entry.vts_ttn = 9; }, [&] { entry = savedEntry; }, 1},
        {"no angles", [&] { entry.nr_of_angles = 0; }, [&] { entry = savedEntry; }, 2},
        {"a cell ending before it starts",
         [&] { pgc.cell_playback[1].last_sector = pgc.cell_playback[1].first_sector - 1; },
         [&] { pgc.cell_playback[1] = savedCell; }, 1},
        {"a cell with a time that is no BCD", [&] { pgc.cell_playback[1].playback_time.second = 0x7a; },
         [&] { pgc.cell_playback[1] = savedCell; }, 1},
        {"a chapter in program 99", [&] { vts->vts_ptt_srpt->title[0].ptt[1].pgn = 99; },
         [&] { vts->vts_ptt_srpt->title[0].ptt[1] = savedPart; }, 2},
        {"a program starting at cell 200", [&] { pgc.program_map[2] = 200; },
         [&] { pgc.program_map[2] = savedMap; }, 2},
        {"audio stream 2 switched off", [&] { pgc.audio_control[1] = 0; },
         [&] { pgc.audio_control[1] = savedAudio; }, 2},
        {"99 audio streams", [&] { vts->vtsi_mat->nr_of_vts_audio_streams = 99; },
         [&] { vts->vtsi_mat->nr_of_vts_audio_streams = savedAudioCount; }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.damage();
        const DiscStructure s = TranslateDisc(*vmg, sets);
        // The repair runs right after translating, before any check, so the next case starts from
        // the undamaged structures.
        c.repair();
        EXPECT_EQ(s.titles.size(), c.titles) << s.detail.toStdString();
        // When a title is dropped it is title 1. The one left keeps the number 2 instead of being
        // renumbered.
        if (c.titles < 2) {
            EXPECT_FALSE(s.detail.isEmpty());
            EXPECT_EQ(s.titles.first().number, 2) << "the other title keeps its number";
        }
        for (const TitleInfo& t : s.titles) {
            EXPECT_GE(t.angles, 1);
            EXPECT_LE(t.audio.size(), 8);
            for (const ChapterInfo& ch : t.chapters)
                EXPECT_LT(ch.firstCell, t.cells.size());
        }
    }
    // What the cases did to the first title, seen from the title itself.
    pgc.audio_control[1] = 0;
    // With audio stream 2 switched off in the chain, title 1 lists only 1 audio stream.
    EXPECT_EQ(TranslateDisc(*vmg, sets).titles[0].audio.size(), 1);
    pgc.audio_control[1] = savedAudio;
    vts->vts_ptt_srpt->title[0].ptt[1].pgn = 99;
    // The chapter that points at program 99 is left out, leaving title 1 with 2 chapters.
    EXPECT_EQ(TranslateDisc(*vmg, sets).titles[0].chapters.size(), 2);
    vts->vts_ptt_srpt->title[0].ptt[1] = savedPart;
    // A cell past the end of the VOB files the disc has.
    const std::vector<TitleSetIfo> small{{vts.get(), 100}};
    // With 100 as the title set's second value, the cells fall past the end of the VOB files, and
    // no title is kept.
    EXPECT_EQ(TranslateDisc(*vmg, small).titles.size(), 0);
    // A title set whose IFO could not be read.
    const std::vector<TitleSetIfo> none{{nullptr, 0}};
    // A title set whose IFO is null makes the whole translation fail with Damaged and an
    // explanation.
    const DiscStructure lost = TranslateDisc(*vmg, none);
    EXPECT_EQ(int(lost.error), int(DiscError::Damaged));
    EXPECT_FALSE(lost.detail.isEmpty());
}

TEST(TranslateDisc, PlaybackTimesAreBcd)
{
    // Hour, minute, second and frame bytes in BCD. The frame byte's top two bits are flags, and
    // the low six hold the frame. An expected -1 means rejected.
    struct Case { uint8_t h, m, s, f; int rate; qint64 frames; };
    // Worked example: 0x20 seconds at 25 fps is 20 * 25 = 500 frames. 1:02:03 is 3723 seconds,
    // which at 30 fps is 111690 frames, plus 4 frames gives 111694. Frame 25 at 25 fps, minute 60,
    // a nibble above 9 and a rate of 0 are all rejected.
    const Case cases[] = {
        {0x00, 0x00, 0x20, 0x40, 25, 500},        // 25 fps flag bits (01) ignored
        {0x01, 0x02, 0x03, 0xc4, 30, 111694},     // 1:02:03 + 4 frames at 30
        {0x00, 0x00, 0x00, 0x24 | 0x40, 25, 24},
        {0x00, 0x00, 0x00, 0x25 | 0x40, 25, -1},  // frame 25 at 25 fps
        {0x00, 0x60, 0x00, 0x40, 25, -1},         // minute 60
        {0x0a, 0x00, 0x00, 0x40, 25, -1},         // not BCD
        {0x00, 0x00, 0x01, 0x40, 0, -1},
    };
    for (const Case& c : cases) {
        const dvd_time_t t{c.h, c.m, c.s, c.f};
        EXPECT_EQ(BcdFrames(t, c.rate), c.frames) << int(c.h) << ":" << int(c.m) << ":" << int(c.s) << ":" << int(c.f);
    }
}

} // namespace
