// The frame-exact reader on the authored test discs: every frame once, in
// order, numbered as its pixels say; exact seeks; display sizes; chapters
// and time codes; deinterlacing measured on the interlaced disc; scrambled
// and damaged discs.
#include "disc/discerror.h"
#include "disc/framereader.h"
#include "disc/timecode.h"
#include "combing.h"
#include "damagedisc.h"
#include "framecode.h"
#include "scrambledisc.h"
#include "settings/languagekeys.h"
#include "tempfolder.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>
#include <unistd.h>

using namespace framelift;
using framelift::test::Combing;
using framelift::test::DecodeFrameNumber;
using framelift::test::TempFolder;

namespace {

const QString kFixtures = QStringLiteral(FRAMELIFT_FIXTURE_DIR);

struct TitleRef {
    const char* disc;
    int title;
    int codeOffset; // what the title's pictures add to their frame number
};

const TitleRef kTitles[] = {
    {"movie.iso", 1, 0}, {"wide", 1, 0},   {"menu.iso", 1, 0},  {"menu", 2, 500},
    {"ntsc", 1, 0},      {"nav.iso", 1, 0}, {"nav.iso", 2, 500}, {"interlaced", 1, 0},
};

std::string Name(const TitleRef& t)
{
    return std::string(t.disc) + " title " + std::to_string(t.title);
}

// Opens a title of a test disc (a name in the fixtures) or of any disc (a path).
bool OpenTitle(FrameReader& reader, const QString& disc, int title)
{
    // An absolute path is opened as given, which the tests use for temporary damaged or scrambled
    // copies; any other name is taken relative to the fixture folder.
    if (!reader.Open(QDir::isAbsolutePath(disc) ? disc : kFixtures + u'/' + disc)) {
        // ADD_FAILURE records the failure without leaving the test, so a loop over several titles
        // can skip this one with continue and still check the rest.
        ADD_FAILURE() << disc.toStdString() << ": " << reader.ErrorDetail().toStdString();
        return false;
    }
    if (!reader.SelectTitle(title)) {
        ADD_FAILURE() << disc.toStdString() << " title " << title << ": " << reader.ErrorDetail().toStdString();
        return false;
    }
    return true;
}

// Reads frame n after a seek and checks it by its number and its pixels.
// Reads the title on to its end, each frame given or told lost; each()
// sees every frame given with the number its picture shows (-1: none).
struct ReadThrough {
    // last starts at -1 so that the first frame given is expected to be number 0 plus whatever
    // Lost() reports before it.
    qint64 last = -1, lost = 0;
    // read counts every frame given, and shown counts those whose picture yields a number (code of
    // 0 or more).
    int read = 0, shown = 0;
};
// Each frame's number must equal the previous one plus one plus the frames Lost() reports as
// skipped just before it. For example, with last at 46 and Lost() at 3, the frame must be 50.
// Frames lost after the last frame given are not summed into lost, so callers add reader.Lost()
// themselves after the loop.
ReadThrough ReadToTheEnd(FrameReader& reader, const std::function<void(const DecodedFrame&, int code)>& each)
{
    ReadThrough r;
    while (const std::optional<DecodedFrame> f = reader.Read()) {
        EXPECT_EQ(f->info.frame, r.last + 1 + reader.Lost()) << "every frame is given or told lost";
        r.lost += reader.Lost();
        r.last = f->info.frame;
        ++r.read;
        const int code = DecodeFrameNumber(*f->image);
        r.shown += code >= 0 ? 1 : 0;
        each(*f, code);
    }
    return r;
}

// The ASSERTs return only from this helper on failure, so callers go on with their next target.
// Position() must already equal n before the read, and the picture must show n plus the title's
// offset.
void ExpectSeekLands(FrameReader& reader, qint64 n, int codeOffset)
{
    ASSERT_TRUE(reader.Seek(n)) << n;
    EXPECT_EQ(reader.Position(), n);
    const std::optional<DecodedFrame> f = reader.Read();
    ASSERT_TRUE(f) << "seek to " << n << ": " << reader.ErrorDetail().toStdString();
    EXPECT_EQ(f->info.frame, n);
    EXPECT_EQ(DecodeFrameNumber(*f->image), n + codeOffset) << "seek to " << n;
}

// ASSERT_EQ on a gap or repeat ends the whole test, not just this title, because a broken sequence
// makes every later frame check meaningless.
TEST(FrameReader, ReadsEveryFrameOfATitleOnceInOrder)
{
    for (const TitleRef& ref : kTitles) {
        SCOPED_TRACE(Name(ref));
        FrameReader reader;
        if (!OpenTitle(reader, ref.disc, ref.title))
            continue;
        // Title() is only dereferenced after SelectTitle has succeeded inside OpenTitle.
        const TitleInfo& t = *reader.Title();
        qint64 expected = 0;
        while (const std::optional<DecodedFrame> f = reader.Read()) {
            ASSERT_EQ(f->info.frame, expected) << "a gap or a repeat";
            EXPECT_EQ(DecodeFrameNumber(*f->image), expected + ref.codeOffset) << expected;
            EXPECT_EQ(f->info.title, ref.title);
            // The chapter, time code and exact flag are compared against what the title's own info
            // derives for the same index, so a frame's metadata must agree with its position.
            EXPECT_EQ(f->info.chapter, t.ChapterOf(expected));
            EXPECT_EQ(f->info.timecode, FormatTimecode(expected, t.rate));
            EXPECT_TRUE(f->info.exact);
            EXPECT_EQ(f->image->format(), QImage::Format_RGB32);
            // With default options the image keeps the coded size, and the display size travels
            // separately; the display-size test below turns on scaling.
            EXPECT_EQ(f->image->size(), t.codedSize);
            EXPECT_EQ(f->displaySize, t.displaySize);
            ++expected;
        }
        // Reaching the end must not be reported as an error, and Position() must then sit one past
        // the last frame.
        EXPECT_EQ(int(reader.Error()), int(DiscError::None)) << reader.ErrorDetail().toStdString();
        EXPECT_EQ(expected, t.frameCount) << "every frame the disc declares";
        EXPECT_EQ(reader.Position(), t.frameCount);
        // A further read past the end keeps returning nothing rather than wrapping or repeating.
        EXPECT_FALSE(reader.Read()) << "the end stays the end";
    }
}

TEST(FrameReader, SeeksLandOnTheExactFrame)
{
    // Only movie, ntsc and both nav titles from kTitles are sought here.
    for (const TitleRef& ref : {kTitles[0], kTitles[4], kTitles[5], kTitles[6]}) {
        SCOPED_TRACE(Name(ref));
        FrameReader reader;
        if (!OpenTitle(reader, ref.disc, ref.title))
            continue;
        const TitleInfo& t = *reader.Title();
        const qint64 last = t.frameCount - 1;
        // Target 0 is listed again at the end, so the last seek jumps backwards from near the end
        // to the start.
        std::vector<qint64> targets{0, 1, last, last - 1, 0};
        // Around every chapter start: the cell's first VOBU begins there, and
        // with open GOPs its first pictures need the VOBU before.
        for (const ChapterInfo& c : t.chapters)
            for (qint64 d = -2; d <= 3; ++d)
                targets.push_back(qBound<qint64>(0, c.firstFrame + d, last));
        // A stretch of 40 frames backwards, across at least two GOPs and so
        // their key frames and the frames just before them.
        for (qint64 f = qMin<qint64>(last, 69); f >= 30; --f)
            targets.push_back(f);
        QRandomGenerator rng(99);
        // The fixed seed keeps the random targets the same on every run; bounded gives values from
        // 0 to frameCount - 1.
        for (int i = 0; i < 30; ++i)
            targets.push_back(qint64(rng.bounded(int(t.frameCount))));
        for (const qint64 n : targets) {
            ExpectSeekLands(reader, n, ref.codeOffset);
            // After the last frame there is nothing to read, so only earlier targets also check
            // that reading continues from the seek point.
            if (n < last) { // reading goes on from there
                const std::optional<DecodedFrame> next = reader.Read();
                ASSERT_TRUE(next);
                EXPECT_EQ(next->info.frame, n + 1);
                EXPECT_EQ(DecodeFrameNumber(*next->image), n + 1 + ref.codeOffset);
            }
        }
        // Chapters land on their first frame, as the pixels say.
        for (const ChapterInfo& c : t.chapters) {
            ASSERT_TRUE(reader.Seek(c.firstFrame));
            const std::optional<DecodedFrame> f = reader.Read();
            ASSERT_TRUE(f);
            EXPECT_EQ(f->info.chapter, c.number);
            EXPECT_EQ(DecodeFrameNumber(*f->image), c.firstFrame + ref.codeOffset);
        }
    }
}

// The refused seeks to -1 and 500 (one past movie's 500 frames), and a value far beyond any title,
// must leave the position at 42, so the following read still gives frame 42.
TEST(FrameReader, SeeksOutsideTheTitleAreRefusedAndChangeNothing)
{
    FrameReader reader;
    ASSERT_TRUE(OpenTitle(reader, "movie.iso", 1));
    ASSERT_TRUE(reader.Seek(42));
    EXPECT_FALSE(reader.Seek(-1));
    EXPECT_FALSE(reader.Seek(500));
    EXPECT_FALSE(reader.Seek(1LL << 40));
    EXPECT_EQ(reader.Position(), 42);
    const std::optional<DecodedFrame> f = reader.Read();
    ASSERT_TRUE(f);
    EXPECT_EQ(DecodeFrameNumber(*f->image), 42);

    // A failed title selection leaves no title open, so Read must give nothing.
    EXPECT_FALSE(reader.SelectTitle(2));
    EXPECT_EQ(int(reader.Error()), int(DiscError::NoSuchTitle));
    EXPECT_FALSE(reader.Read());

    FrameReader none;
    // A missing file must fail as NotADisc, and every later call on that reader must fail too.
    EXPECT_FALSE(none.Open(kFixtures + "/missing.iso"));
    EXPECT_EQ(int(none.Error()), int(DiscError::NotADisc));
    EXPECT_FALSE(none.SelectTitle(1));
    EXPECT_FALSE(none.Read());
}

// Each time code splits the frame index at the title's whole frame rate. For example, movie frame
// 499 is 19 * 25 + 24, giving 00:00:19:24. NTSC frame 299 is 9 * 30 + 29, giving 00:00:09:29.
TEST(FrameReader, TimeCodesCountAtTheNominalRate)
{
    struct Case { const char* disc; int title; qint64 frame; const char* timecode; };
    const Case cases[] = {
        {"ntsc.iso", 1, 29, "00:00:00:29"}, {"ntsc.iso", 1, 30, "00:00:01:00"},
        {"ntsc.iso", 1, 299, "00:00:09:29"}, {"movie", 1, 25, "00:00:01:00"},
        {"movie", 1, 499, "00:00:19:24"},   {"nav", 2, 149, "00:00:05:24"},
    };
    for (const Case& c : cases) {
        FrameReader reader;
        if (!OpenTitle(reader, c.disc, c.title))
            continue;
        ASSERT_TRUE(reader.Seek(c.frame));
        // Skip gives the frame's info without an image, and it advances the position just as Read
        // does.
        const std::optional<FrameInfo> info = reader.Skip();
        ASSERT_TRUE(info);
        EXPECT_EQ(info->frame, c.frame);
        EXPECT_EQ(info->timecode, c.timecode) << c.disc << " " << c.frame;
    }
}

TEST(FrameReader, ImagesComeAtTheDisplaySizeInOnePass)
{
    struct Case { const char* disc; QSize display; };
    const Case cases[] = {{"movie.iso", {768, 576}}, {"wide.iso", {1024, 576}}, {"ntsc.iso", {640, 480}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.disc);
        FrameReader reader;
        if (!OpenTitle(reader, c.disc, 1))
            continue;
        // The second value of ReaderOptions is set here, which makes the image itself come at the
        // display size. The number in its pixels must still be readable after scaling.
        reader.SetOptions(ReaderOptions{DeinterlaceMode::Off, true, 1});
        ASSERT_TRUE(reader.Seek(77));
        for (qint64 n = 77; n < 80; ++n) {
            const std::optional<DecodedFrame> f = reader.Read();
            ASSERT_TRUE(f);
            // The test expects 768x576 for movie, 1024x576 for wide and 640x480 for ntsc, and
            // displaySize must agree with the image.
            EXPECT_EQ(f->image->size(), c.display);
            EXPECT_EQ(f->displaySize, c.display);
            EXPECT_EQ(DecodeFrameNumber(*f->image), n);
        }
    }
}

TEST(FrameReader, OptionsAndSkippingKeepThePosition)
{
    FrameReader reader;
    ASSERT_TRUE(OpenTitle(reader, "nav.iso", 1));
    ASSERT_TRUE(reader.Seek(98));
    for (qint64 n = 98; n < 101; ++n) {
        const std::optional<FrameInfo> info = reader.Skip();
        ASSERT_TRUE(info);
        EXPECT_EQ(info->frame, n);
    }
    // Changing options must not move the position: after three skips from 98 the next read is
    // frame 101, which lies in chapter 2 of nav title 1.
    reader.SetOptions(ReaderOptions{DeinterlaceMode::Yadif, false, 1});
    EXPECT_EQ(reader.Position(), 101);
    const std::optional<DecodedFrame> f = reader.Read();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->info.frame, 101);
    EXPECT_EQ(DecodeFrameNumber(*f->image), 101);
    EXPECT_EQ(f->info.chapter, 2);
}

// Quick pictures for a few frames in the middle of a run (as the paused
// player reads grids): the filters keep what they hold, so no frame is lost
// and each frame is the one a straight run gives.
TEST(FrameReader, QuickPicturesForAWhileLoseNoFrame)
{
    // Off, Yadif and Yadif2x are each run on the interlaced disc, so the guard is tried with and
    // without a deinterlace filter.
    for (const DeinterlaceMode mode : {DeinterlaceMode::Off, DeinterlaceMode::Yadif, DeinterlaceMode::Yadif2x}) {
        SCOPED_TRACE(DeinterlaceName(mode).toStdString());
        FrameReader reader;
        // Options are set before the title is opened, and they must still hold after Open and
        // SelectTitle.
        reader.SetOptions(ReaderOptions{mode, false, 1});
        ASSERT_TRUE(OpenTitle(reader, "interlaced.iso", 1));
        ASSERT_TRUE(reader.Seek(20));
        for (qint64 n = 20; n < 40; ++n) {
            std::optional<DecodedFrame> f;
            if (n >= 25 && n < 30) {
                // While this guard lives, Options().quick is true. After its scope ends, the flag
                // is expected back to false, which the check after the loop confirms.
                const QuickPictures quick(reader);
                EXPECT_TRUE(reader.Options().quick);
                f = reader.Read();
            } else {
                f = reader.Read();
            }
            ASSERT_TRUE(f) << n << ": " << reader.ErrorDetail().toStdString();
            EXPECT_EQ(f->info.frame, n);
            EXPECT_EQ(DecodeFrameNumber(*f->image), n);
        }
        EXPECT_FALSE(reader.Options().quick);
    }
}

// Returns -1 if opening, seeking or any read fails, so the caller's check that combing is at least
// 0 reports the failure. Otherwise it returns the mean Combing value over frames from, from + 1
// and onward.
double MeanCombing(DeinterlaceMode mode, qint64 from, int frames)
{
    FrameReader reader;
    reader.SetOptions(ReaderOptions{mode, false, 1});
    if (!OpenTitle(reader, "interlaced.iso", 1) || !reader.Seek(from))
        return -1;
    double sum = 0;
    for (int i = 0; i < frames; ++i) {
        const std::optional<DecodedFrame> f = reader.Read();
        if (!f)
            return -1;
        EXPECT_EQ(f->info.frame, from + i) << DeinterlaceName(mode).toStdString();
        EXPECT_EQ(DecodeFrameNumber(*f->image), from + i) << DeinterlaceName(mode).toStdString();
        sum += Combing(*f->image);
    }
    return sum / frames;
}

// One field of a woven frame: its even (top) or odd (bottom) lines.
QImage Field(const QImage& frame, int parity)
{
    // An odd frame height drops the last line. Field and frame share width and format, so one
    // bytesPerLine covers a row of either.
    QImage field(frame.width(), frame.height() / 2, frame.format());
    for (int y = 0; y < field.height(); ++y)
        std::memcpy(field.scanLine(y), frame.constScanLine(2 * y + parity), size_t(frame.bytesPerLine()));
    return field;
}

TEST(FrameReader, DeinterlacingTakesTheCombingOut)
{
    // Each field of the interlaced disc carries the frame's number whole.
    FrameReader woven;
    ASSERT_TRUE(OpenTitle(woven, "interlaced.iso", 1));
    ASSERT_TRUE(woven.Seek(37));
    const std::optional<DecodedFrame> f = woven.Read();
    ASSERT_TRUE(f);
    // Both fields must decode to 37 on their own, so a filter that keeps or doubles only one field
    // still shows the right number.
    EXPECT_EQ(DecodeFrameNumber(Field(*f->image, 0)), 37);
    EXPECT_EQ(DecodeFrameNumber(Field(*f->image, 1)), 37);

    const double off = MeanCombing(DeinterlaceMode::Off, 40, 10);
    // The undeinterlaced frames must measure above 20, so the thresholds below, a quarter or a
    // half of off, mean a real reduction.
    EXPECT_GT(off, 20.0) << "the woven frames of the interlaced disc are combed";
    struct Case { DeinterlaceMode mode; double atMost; };
    const Case cases[] = {
        {DeinterlaceMode::Auto, off / 4},   {DeinterlaceMode::Yadif, off / 4},
        {DeinterlaceMode::Yadif2x, off / 4}, {DeinterlaceMode::Bob, off / 4},
        {DeinterlaceMode::Linear, off / 4}, {DeinterlaceMode::Blend, off / 2},
        {DeinterlaceMode::Film, off / 2},
    };
    for (const Case& c : cases) {
        const double combing = MeanCombing(c.mode, 40, 10);
        EXPECT_GE(combing, 0) << DeinterlaceName(c.mode).toStdString();
        EXPECT_LT(combing, c.atMost) << DeinterlaceName(c.mode).toStdString() << " against " << off;
    }
}

TEST(FrameReader, AStillAfterASeekIsTheStillOfReadingThrough)
{
    for (const DeinterlaceMode mode : {DeinterlaceMode::Yadif, DeinterlaceMode::Film, DeinterlaceMode::Off}) {
        SCOPED_TRACE(DeinterlaceName(mode).toStdString());
        FrameReader straight;
        straight.SetOptions(ReaderOptions{mode, false, 1});
        ASSERT_TRUE(OpenTitle(straight, "interlaced", 1));
        std::vector<QImage> images;
        while (const std::optional<DecodedFrame> f = straight.Read())
            images.push_back(*f->image);
        // The interlaced title has 100 frames. Each read-through image becomes the reference for
        // the same frame reached by a seek.
        ASSERT_EQ(images.size(), 100u);
        FrameReader seeking;
        seeking.SetOptions(ReaderOptions{mode, false, 1});
        ASSERT_TRUE(OpenTitle(seeking, "interlaced", 1));
        // The targets include the first and last frames, where a filter has no neighbour on one
        // side, and a run from 13 to 17.
        for (const qint64 n : {0, 1, 2, 13, 14, 15, 16, 17, 50, 98, 99}) {
            ASSERT_TRUE(seeking.Seek(n));
            const std::optional<DecodedFrame> f = seeking.Read();
            ASSERT_TRUE(f);
            // A seek must give a picture identical pixel for pixel to the one reached by reading
            // straight through, with the same mode.
            EXPECT_TRUE(*f->image == images[size_t(n)]) << "frame " << n;
        }
    }
}

TEST(FrameReader, AutomaticLeavesAProgressiveDiscAlone)
{
    FrameReader off, automatic;
    automatic.SetOptions(ReaderOptions{DeinterlaceMode::Auto, false, 1});
    ASSERT_TRUE(OpenTitle(off, "movie.iso", 1));
    ASSERT_TRUE(OpenTitle(automatic, "movie.iso", 1));
    // The list holds pointers to const, so const_cast is needed to call Seek.
    for (const FrameReader* r : {&off, &automatic})
        ASSERT_TRUE(const_cast<FrameReader*>(r)->Seek(110));
    for (int i = 0; i < 30; ++i) {
        const std::optional<DecodedFrame> a = off.Read();
        const std::optional<DecodedFrame> b = automatic.Read();
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->info.frame, b->info.frame);
        // On progressive movie, Auto must give images identical to Off, so it leaves the frames
        // untouched.
        EXPECT_TRUE(*a->image == *b->image) << "frame " << a->info.frame;
    }
}

TEST(FrameReader, AScrambledDiscSaysItIsEncrypted)
{
    TempFolder temp;
    ASSERT_TRUE(test::CopyScrambled(kFixtures + "/movie", temp.file("folder")));
    // QFile::copy carries over the fixture's permissions, so the copy is made owner-writable
    // before its video packs are scrambled in place.
    QFile::copy(kFixtures + "/nav.iso", temp.file("nav.iso"));
    QFile(temp.file("nav.iso")).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // More than 100 video packs must have been scrambled for the test to count.
    ASSERT_GT(test::ScrambleVideoPacks(temp.file("nav.iso")), 100);

    for (const QString& disc : {temp.file("folder"), temp.file("nav.iso")}) {
        SCOPED_TRACE(disc.toStdString());
        FrameReader reader;
        ASSERT_TRUE(reader.Open(disc)) << "the IFO files are never scrambled";
        // The title list is still read, but selecting a title fails with Encrypted and message key
        // "101". No title is set, and reads and seeks fail.
        EXPECT_GE(reader.Structure().titles.size(), 1);
        EXPECT_FALSE(reader.SelectTitle(1));
        EXPECT_EQ(int(reader.Error()), int(DiscError::Encrypted));
        EXPECT_EQ(DiscErrorKey(reader.Error()), "101");
        EXPECT_EQ(reader.Title(), nullptr);
        EXPECT_FALSE(reader.Read());
        EXPECT_FALSE(reader.Seek(0));
    }
}

TEST(FrameReader, DamagedVideoIsSkippedInOrder)
{
    TempFolder temp;
    const QDir source(kFixtures + "/nav/VIDEO_TS");
    QDir().mkpath(temp.file("nav/VIDEO_TS"));
    for (const QString& name : source.entryList(QDir::Files)) {
        QFile::copy(source.filePath(name), temp.file("nav/VIDEO_TS/" + name));
        // Each copied file is made owner-writable so the VOB can be opened ReadWrite below.
        QFile(temp.file("nav/VIDEO_TS/" + name)).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    // Noise over the payload of 40 sectors of title 1's second chapter,
    // pack headers and all.
    QFile vob(temp.file("nav/VIDEO_TS/VTS_01_1.VOB"));
    ASSERT_TRUE(vob.open(QIODevice::ReadWrite));
    QRandomGenerator rng(5);
    // Sectors 260 to 299 of 2048 bytes each are overwritten with seeded noise, so the damage is
    // the same on every run.
    for (qint64 sector = 260; sector < 300; ++sector) {
        QByteArray noise(2048, 0);
        for (char& c : noise)
            c = char(rng.bounded(256));
        ASSERT_TRUE(vob.seek(sector * 2048));
        vob.write(noise);
    }
    vob.close();

    FrameReader reader;
    ASSERT_TRUE(OpenTitle(reader, temp.file("nav"), 1));
    qint64 last = -1;
    int read = 0, readable = 0;
    while (const std::optional<DecodedFrame> f = reader.Read()) {
        // Frame numbers must rise strictly, and any picture that still shows a number must show
        // its own frame number.
        EXPECT_GT(f->info.frame, last);
        last = f->info.frame;
        ++read;
        const int code = DecodeFrameNumber(*f->image);
        if (code >= 0) {
            ++readable;
            EXPECT_EQ(code, f->info.frame);
        }
    }
    // Frame 299 is the last frame of nav title 1, so reading must reach the title's end despite
    // the damage. More than 200 frames must be given and more than 150 must be readable.
    EXPECT_EQ(last, 299) << "reading goes on past the damage: " << reader.ErrorDetail().toStdString();
    EXPECT_GT(read, 200);
    EXPECT_GT(readable, 150);
}

TEST(FrameReader, FramesPastDamageKeepTheirOwnNumbers)
{
    // Noise over a stretch of a title's sectors, pack headers and all: the
    // pictures there are lost, and every picture after them still carries
    // the number of the frame it shows. A disc of I and P pictures (movie),
    // one with B pictures in open GOPs (ntsc), and an interlaced one read
    // through the deinterlace filter, which holds pictures back.
    const struct {
        const char* disc;
        qint64 firstSector, sectors; // ISO sectors
        qint64 lostFrom, lostTo;     // at least these frames are lost (inside the damage)
        DeinterlaceMode mode;
    } cases[] = {
        {"movie.iso", 600, 400, 200, 300, DeinterlaceMode::Off},
        {"ntsc.iso", 500, 150, 150, 160, DeinterlaceMode::Off},
        {"interlaced.iso", 380, 20, 47, 49, DeinterlaceMode::Yadif},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disc);
        TempFolder temp;
        const QString damaged = temp.file("damaged.iso");
        // The copy has noise over c.sectors sectors starting at c.firstSector, with seed 7.
        ASSERT_TRUE(test::CopyWithNoise(kFixtures + u'/' + c.disc, damaged, c.firstSector, c.sectors, 7));
        FrameReader reader;
        reader.SetOptions(ReaderOptions{c.mode, false, 1});
        ASSERT_TRUE(OpenTitle(reader, damaged, 1));
        const qint64 frames = reader.Title()->frameCount;
        // The callback rejects any given frame inside the known lost range, and any picture whose
        // visible number differs from the frame it is given as.
        const auto [last, lost, read, shown] = ReadToTheEnd(reader, [&](const DecodedFrame& f, int code) {
            EXPECT_TRUE(code < 0 || code == f.info.frame)
                << "the picture numbered " << f.info.frame << " shows frame " << code;
            EXPECT_FALSE(f.info.frame >= c.lostFrom && f.info.frame <= c.lostTo)
                << "frame " << f.info.frame << " lay in the noise";
        });
        EXPECT_EQ(int(reader.Error()), int(DiscError::None)) << reader.ErrorDetail().toStdString();
        EXPECT_EQ(last, frames - 1) << "reading goes on past the damage to the title's end";
        // Lost() is 0 at the end, so no frames were dropped after the last one given. That means
        // read + lost must account for every frame of the title.
        EXPECT_EQ(reader.Lost(), 0);
        EXPECT_LT(read, frames) << "the frames in the noise are not made up";
        EXPECT_EQ(read + lost, frames);
        EXPECT_GT(shown, frames / 2);

        // A seek into the damage lands on the first frame after it that can
        // be given, and says how many it could not.
        const qint64 into = (c.lostFrom + c.lostTo) / 2;
        ASSERT_TRUE(reader.Seek(into));
        const std::optional<DecodedFrame> after = reader.Read();
        ASSERT_TRUE(after) << reader.ErrorDetail().toStdString();
        EXPECT_GT(after->info.frame, c.lostTo);
        EXPECT_EQ(after->info.frame - reader.Lost(), into);
        const int code = DecodeFrameNumber(*after->image);
        EXPECT_TRUE(code < 0 || code == after->info.frame) << code;
    }
}

TEST(FrameReader, NothingReachesStderr)
{
    TempFolder temp;
    ASSERT_TRUE(test::CopyScrambled(kFixtures + "/movie", temp.file("scrambled")));
    const QString log = temp.file("stderr.txt");
    // stderr is flushed before fd 2 is redirected, so earlier buffered output does not land in the
    // log. dup keeps the original descriptor to restore it afterwards.
    fflush(stderr);
    const int saved = dup(2);
    FILE* sink = fopen(QFile::encodeName(log).constData(), "w");
    ASSERT_TRUE(sink);
    dup2(fileno(sink), 2);
    {
        FrameReader reader;
        reader.SetOptions(ReaderOptions{DeinterlaceMode::Film, true, 1});
        reader.Open(kFixtures + "/nav.iso");
        reader.SelectTitle(1);
        reader.Read();
        reader.Seek(250);
        reader.Read();
        FrameReader scrambled;
        scrambled.Open(temp.file("scrambled"));
        scrambled.SelectTitle(1);
        FrameReader missing;
        missing.Open(temp.file("nothing-here"));
    }
    // Flushing again before dup2 restores fd 2 pushes any buffered output into the log file.
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    fclose(sink);
    QFile written(log);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The log must be empty.
    EXPECT_EQ(written.readAll(), QByteArray());
}

TEST(FrameReader, OneReaderPerThread)
{
    struct Result { qint64 frames = 0; int wrong = 0; };
    // Each thread writes only its own element of results, so no result is shared between threads.
    // The counts are read only after join.
    Result results[2];
    const TitleRef refs[2] = {kTitles[0], kTitles[6]};
    std::thread workers[2];
    for (int i = 0; i < 2; ++i) {
        // i is captured by value so each thread keeps its own index. Everything else is captured
        // by reference.
        workers[i] = std::thread([&, i] {
            FrameReader reader;
            // If opening fails, the thread returns with zero frames, and the frame-count checks
            // below catch it.
            if (!reader.Open(kFixtures + u'/' + refs[i].disc) || !reader.SelectTitle(refs[i].title))
                return;
            while (const std::optional<DecodedFrame> f = reader.Read()) {
                if (DecodeFrameNumber(*f->image) != f->info.frame + refs[i].codeOffset)
                    ++results[i].wrong;
                ++results[i].frames;
            }
        });
    }
    for (std::thread& w : workers)
        w.join();
    // Movie title 1 has 500 frames and nav title 2 has 150. Every picture must show its frame
    // number plus the title's offset.
    EXPECT_EQ(results[0].frames, 500);
    EXPECT_EQ(results[1].frames, 150);
    EXPECT_EQ(results[0].wrong + results[1].wrong, 0);
}

TEST(DiscError, EveryFailureHasAMessageInTheLanguagePacks)
{
    // DiscError::None has no message key, while every failure must have a key listed in ExtraKeys
    // with non-empty default text.
    EXPECT_TRUE(DiscErrorKey(DiscError::None).isEmpty());
    for (const DiscError e : {DiscError::NotADisc, DiscError::Damaged, DiscError::NoSuchTitle, DiscError::Encrypted,
                              DiscError::ReadFailed}) {
        const QString key = DiscErrorKey(e);
        EXPECT_TRUE(ExtraKeys().contains(key)) << int(e);
        EXPECT_FALSE(DefaultText(key).isEmpty()) << int(e);
    }
    // The Encrypted message's default text must contain the word "encrypted".
    EXPECT_TRUE(DefaultText(DiscErrorKey(DiscError::Encrypted)).contains("encrypted"));
}

} // namespace

// Key pictures alone: only the picture that opens each VOBU is read from
// the disc (its navigation pack says where it ends), and each carries the
// number of the frame it shows; the frames between are told lost, never
// numbered by counting. Open groups with B pictures (ntsc), a second title
// (nav), a disc whose noise spoilt navigation packs and pictures alike.
TEST(FrameReader, KeyPicturesAloneCarryTheirOwnNumbers)
{
    TempFolder temp;
    const QString damaged = temp.file("damaged.iso");
    // The damaged movie copy is made once and shared as the fourth case.
    ASSERT_TRUE(test::CopyMovieWithNoise(damaged));
    const struct {
        QString disc;
        int title, codeOffset;
    } cases[] = {
        {"movie.iso", 1, 0}, {"ntsc.iso", 1, 0}, {"nav.iso", 2, 500}, {damaged, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disc.toStdString());
        FrameReader reader;
        ASSERT_TRUE(OpenTitle(reader, c.disc, c.title));
        ReaderOptions options;
        // Options start from defaults, with only keyPicturesOnly turned on.
        options.keyPicturesOnly = true;
        reader.SetOptions(options);
        // Seeking to 0 before reading starts key-picture reading from the title's first frame.
        ASSERT_TRUE(reader.Seek(0));
        const qint64 frames = reader.Title()->frameCount;
        const auto [last, lost, read, shown] = ReadToTheEnd(reader, [&](const DecodedFrame& f, int code) {
            EXPECT_TRUE(code < 0 || code == f.info.frame + c.codeOffset)
                << "the picture numbered " << f.info.frame << " shows frame " << code;
        });
        EXPECT_GT(shown, read / 2);
        EXPECT_EQ(int(reader.Error()), int(DiscError::None)) << reader.ErrorDetail().toStdString();
        // reader.Lost() is added because frames after the last key picture are reported lost only
        // at the end, outside ReadToTheEnd's sum.
        EXPECT_EQ(read + lost + reader.Lost(), frames);
        EXPECT_GT(read, 5);
        // At least six pictures, but fewer than a fifth of all frames, must come back when only
        // key pictures are read.
        EXPECT_LT(read, frames / 5) << "key pictures alone";
    }
}
