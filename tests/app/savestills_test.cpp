// framelift --save-stills as a process, with no display: one still per shot
// or chapter of the disc of shots cut at known frames, each the frame its
// metadata names and its pixels show, never a black, fading or moving
// one; and the exit statuses.
#include "headlessprogram.h"
#include "savedimages.h"

#include <gtest/gtest.h>

using namespace framelift::test;

namespace {

// The fixture folder is the macro FRAMELIFT_FIXTURE_DIR, and shots.iso in every case below is read
// from it.
const QString kFixtures = QStringLiteral(FRAMELIFT_FIXTURE_DIR);

// An inclusive frame range: holds(f) is true for first <= f <= last, so {0, 99} covers 100 frames,
// both ends included.
struct Stretch {
    qint64 first, last;
    bool holds(qint64 f) const { return f >= first && f <= last; }
};
// The steady, lit frames of each shot of shots.iso (tests/fixtures/make-shots-disc).
const Stretch kGoodFrames[] = {{0, 99}, {160, 199}, {225, 299}, {300, 374}, {425, 499}};

} // namespace

TEST(SaveStills, OneStillPerShotOrChapterEachAGoodFrameOfIt)
{
    // Each case gives the --per value, the extension every still's name must end with, and how
    // many stills the "N stills saved" message and the folder must both show.
    const struct {
        const char* per;
        const char* format;
        int count;
    } cases[] = {{"shot", "png", 5}, {"chapter", "jpg", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.per);
        Headless h;
        const QString out = h.folder.file("out/stills");
        const Headless::Result r = h.run({"--save-stills", kFixtures + "/shots.iso", "--title", "1", "--per", c.per,
                                          "--out", out, "--format", c.format});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("%1 stills saved").arg(c.count))) << r.err.toStdString();
        const QList<SavedImage> images = ReadSavedImages(out);
        ASSERT_EQ(images.size(), c.count);
        // -1 is below any frame number, so the first still always passes the strictly increasing
        // order check.
        qint64 before = -1;
        for (int i = 0; i < images.size(); ++i) {
            const SavedImage& s = images[i];
            SCOPED_TRACE(s.name.toStdString());
            EXPECT_TRUE(s.name.startsWith("CFG_") && s.name.endsWith(QStringLiteral(".") + c.format));
            EXPECT_EQ(s.size, QSize(768, 576));
            EXPECT_EQ(s.pixels, s.frame) << "the picture is not the frame its metadata names";
            EXPECT_GT(s.frame, before) << "stills in the title's order";
            before = s.frame;
            // Each still must fall in some good stretch. For example, frame 120 lies between {0,
            // 99} and {160, 199}, so it fails.
            EXPECT_TRUE(std::any_of(std::begin(kGoodFrames), std::end(kGoodFrames),
                                    [&](const Stretch& g) { return g.holds(s.frame); }))
                << s.frame << " is black, fading or moving";
            // Per shot, the i-th still must lie in the i-th stretch, so five stills line up with
            // the five stretches in order. Per chapter, only the chapter number is checked against
            // i + 1.
            if (QLatin1String(c.per) == QLatin1String("shot"))
                EXPECT_TRUE(kGoodFrames[i].holds(s.frame)) << "not a frame of shot " << i + 1;
            else
                EXPECT_EQ(s.chapter, i + 1);
            EXPECT_EQ(s.title, 1);
            EXPECT_EQ(s.disc, "SHOTS");
            EXPECT_FALSE(s.timecode.isEmpty());
        }
        EXPECT_EQ(StrayFiles(out, "CFG_"), QStringList());
    }
}

// Status 2 is for options the disc or parser cannot satisfy, and it comes with usage text. Status
// 1 is for a disc that fails to open, here a text file, and no particular message is required for
// it.
TEST(SaveStills, ACommandTheDiscCannotSatisfyExitsTwoAFailureOne)
{
    Headless h;
    h.folder.write("notes.txt", "not a disc");
    const struct {
        QStringList args;
        int status;
        const char* says;
    } cases[] = {
        {{"--save-stills", kFixtures + "/shots.iso", "--title", "4", "--per", "shot", "--out", "o"}, 2,
         "the disc has no title 4 (it has title 1)"},
        {{"--save-stills", kFixtures + "/shots.iso", "--title", "1", "--per", "frame", "--out", "o"}, 2,
         "--per 'frame' is not shot or chapter"},
        {{"--save-stills", kFixtures + "/shots.iso", "--per", "shot", "--out", "o"}, 2, "--save-stills needs --title"},
        {{"--save-stills", h.folder.file("notes.txt"), "--title", "1", "--per", "shot", "--out", "o"}, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Headless::Result r = h.run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith("framelift: ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
        // Usage text must appear exactly when the status is 2, so a status 1 failure must not
        // print it.
        EXPECT_EQ(r.err.contains("Usage:"), c.status == 2) << r.err.toStdString();
    }
    // Checked once after every case, since all four runs share one Headless folder: no failure may
    // create the output folder o.
    EXPECT_FALSE(h.folder.exists("o"));
}
