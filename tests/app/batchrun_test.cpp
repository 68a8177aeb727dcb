// The commands that save into a folder, run as whole collections: every
// title of a disc, several discs at once, the manifest.csv of what was saved,
// reruns that skip what is there, and processes that share one folder.
#include "capture/imagemanifest.h"
#include "headlessprogram.h"
#include "savedimages.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

using namespace framelift;
using namespace framelift::test;

namespace {

// The fixture folder comes from a build-time macro, so each disc image below is named relative to
// it.
const QString kFixtures = QStringLiteral(FRAMELIFT_FIXTURE_DIR);
// "" when each manifest line names an image under out that says (in its
// pixels and metadata) what the line says, and every image is named once.
QString CheckManifestAgainstImages(const QString& out, const QStringList& folders, int pixelOffset = 0)
{
    // A manifest that cannot be read is reported before any image is looked at.
    const Manifest m = ReadManifest(out);
    if (!m.error.isEmpty())
        return m.error;
    // Keys are cleaned paths relative to out, the same form the manifest's first column is cleaned
    // to below. With folder "." the key "./IMG_00001.png" becomes "IMG_00001.png", so it matches a
    // line that names the file bare.
    QMap<QString, SavedImage> images;
    for (const QString& folder : folders) {
        for (const SavedImage& s : ReadSavedImages(out + u'/' + folder))
            images.insert(QDir::cleanPath(folder + u'/' + s.name), s);
    }
    // The names already seen: used to catch a line that repeats a file and, at the end, to compare
    // counts with the images found.
    QSet<QString> listed;
    for (const QStringList& line : m.lines) {
        const QString file = QDir::cleanPath(line[0]);
        if (!images.contains(file))
            return "the manifest names " + file + ", which is not there";
        if (listed.contains(file))
            return file + " is listed twice";
        listed.insert(file);
        const SavedImage& s = images[file];
        // The offset is taken off only for title 2, whose images paint numbers from the offset on.
        // With an offset of 500, an image of frame 3 shows 503, and 503 - 500 is compared with the
        // line's "3".
        const int offset = s.title == 2 ? pixelOffset : 0;
        // Columns follow ManifestHeader: 0 file, 1 disc, 2 title, 3 chapter, 4 frame, 5 timecode.
        // The frame column must match both the frame in the metadata and the number painted into
        // the pixels.
        if (line[1] != s.disc || line[2] != QString::number(s.title) || line[3] != QString::number(s.chapter)
            || line[4] != QString::number(s.frame) || line[4] != QString::number(s.pixels - offset)
            || line[5] != s.timecode)
            return QStringLiteral("%1: the line says %2, the image shows frame %3 and names %4 of title %5 of %6")
                .arg(file, line.join(u'|'))
                .arg(s.pixels)
                .arg(s.frame)
                .arg(s.title)
                .arg(s.disc);
    }
    // Strays and duplicates have already returned, so a size mismatch here means some image has no
    // line at all.
    if (listed.size() != images.size())
        return QStringLiteral("%1 images but %2 lines").arg(images.size()).arg(listed.size());
    return QString();
}

} // namespace

// RFC 4180: a field with a comma, a quote or a line break survives.
TEST(Manifest, FieldsAreQuotedWhereTheyMustBe)
{
    // Plain and empty text pass as they are, and so do non-ASCII letters. A comma, a quote or a
    // CRLF forces quotes, with each inner quote doubled, so say "hi".png becomes "say ""hi"".png".
    const struct {
        QString text, field;
    } cases[] = {
        {"IMG_00001.png", "IMG_00001.png"},
        {"a,b.png", "\"a,b.png\""},
        {"say \"hi\".png", "\"say \"\"hi\"\".png\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"", ""},
        {QString::fromUtf8("\xc3\xa9t\xc3\xa9"), QString::fromUtf8("\xc3\xa9t\xc3\xa9")},
    };
    QStringList all;
    for (const auto& c : cases) {
        EXPECT_EQ(CsvField(c.text), c.field) << c.text.toStdString();
        all << c.text;
    }
    QStringList fields;
    for (const QString& text : all)
        fields << CsvField(text);
    // ParseCsvRecord sets next to the index just after the record's CRLF, so mid(next) is whatever
    // text follows the record.
    qsizetype next = 0;
    // The record carries the empty field and the quoted CRLF. The parser must therefore keep the
    // line break inside quotes, and end the record only at the CRLF outside them.
    const QString record = fields.join(u',') + "\r\nnext";
    EXPECT_EQ(ParseCsvRecord(record, &next), all);
    EXPECT_EQ(record.mid(next), "next");

    // The disc value holds a comma and quotes, so its column comes out quoted. No subtitle entry
    // is given, so the last field is empty before the CRLF.
    const ImageMetadata metadata{{"Framelift Frame", "7"},        {"Framelift Title", "2"},
                                 {"Framelift Chapter", "1"},      {"Framelift Timecode", "00:00:00:07"},
                                 {"Framelift Disc", "A,\"B\""},   {"Framelift Crop", "720x432+0+72"}};
    EXPECT_EQ(ManifestLine("x/IMG_00001.png", metadata),
              "x/IMG_00001.png,\"A,\"\"B\"\"\",2,1,7,00:00:00:07,720x432+0+72,\r\n");
    // The column order that line[1] to line[5] in CheckManifestAgainstImages depend on.
    EXPECT_EQ(ManifestHeader(), "file,disc,title,chapter,frame,timecode,crop,subtitles\r\n");
}

// The counts are inclusive ranges: frames 10 to 21 are 12 images, and 0 to 5 are 6. The chapter
// stills of movie.iso's title 1 are 4. The prefix "a,b_" puts a comma in every file name, so the
// manifest must quote it.
TEST(BatchRuns, TheManifestListsEveryImageSaved)
{
    const struct {
        QStringList args; // after --out DIR
        int count;
    } cases[] = {
        {{"--save-range", kFixtures + "/movie.iso", "--title", "1", "--from", "10", "--to", "21", "--prefix", "a,b_"}, 12},
        {{"--save-range", kFixtures + "/ntsc.iso", "--title", "1", "--from", "0", "--to", "5", "--format", "jpg"}, 6},
        {{"--save-stills", kFixtures + "/movie.iso", "--title", "1", "--per", "chapter"}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // A new Headless per case, so each run starts in a folder of its own and nothing is
        // skipped as already saved.
        Headless h;
        const QString out = h.folder.file("out");
        const Headless::Result r = h.run(QStringList{"--out", out} + c.args);
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(ReadSavedImages(out).size(), c.count);
        EXPECT_EQ(ReadManifest(out).lines.size(), c.count);
        // "." checks the images saved directly in out, with no per-title or per-disc folder.
        EXPECT_EQ(CheckManifestAgainstImages(out, {"."}), "");
    }
}

TEST(BatchRuns, AllTitlesSavesEachTitleIntoAFolderOfItsOwn)
{
    Headless h;
    const QString out = h.folder.file("out/nav");
    // The second title is shorter than --to: it ends at its own last frame.
    const Headless::Result r = h.run({"--save-range", kFixtures + "/nav.iso", "--all-titles", "--from", "0", "--to",
                                      "4", "--out", out});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The title folders are named with two-digit numbers, and only the two titles the disc has get
    // one.
    EXPECT_EQ(QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList({"Title 01", "Title 02"}));
    // The navigation disc's second title paints numbers from 500 on.
    EXPECT_EQ(CheckRun(ReadSavedImages(out + "/Title 01"), 0, 0), "");
    EXPECT_EQ(CheckRun(ReadSavedImages(out + "/Title 02"), 0, 500), "");
    EXPECT_EQ(ReadSavedImages(out + "/Title 01").size(), 5);
    EXPECT_EQ(ReadSavedImages(out + "/Title 02").size(), 5);
    for (const SavedImage& s : ReadSavedImages(out + "/Title 02"))
        EXPECT_EQ(s.title, 2) << s.name.toStdString();
    // The offset of 500 applies only to lines of title 2, so Title 01's lines are compared with
    // their pixels as they are.
    EXPECT_EQ(CheckManifestAgainstImages(out, {"Title 01", "Title 02"}, 500), "");
    // The summary adds both titles: 5 frames (0 to 4) from each.
    EXPECT_TRUE(r.err.contains("10 images saved from 2 titles in all")) << r.err.toStdString();
}

TEST(BatchRuns, SeveralSourcesEachSaveIntoTheirDiscsFolder)
{
    Headless h;
    const QString out = h.folder.file("out");
    // One source is an ISO and the other a VIDEO_TS folder. Each gets a folder named after its
    // disc plus " Images", and its images keep that disc's own frame size.
    const Headless::Result r = h.run({"--save-range", kFixtures + "/movie.iso", kFixtures + "/wide/VIDEO_TS", "--title", "1",
                                      "--from", "30", "--to", "32", "--out", out});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList({"MOVIE Images", "wide Images"}));
    for (const auto& [folder, disc, size] :
         {std::tuple{"MOVIE Images", "MOVIE", QSize(768, 576)}, std::tuple{"wide Images", "wide", QSize(1024, 576)}}) {
        const QList<SavedImage> images = ReadSavedImages(out + u'/' + folder);
        ASSERT_EQ(images.size(), 3) << folder;
        EXPECT_EQ(CheckRun(images, 30), "") << folder;
        for (const SavedImage& s : images) {
            EXPECT_EQ(s.disc, disc);
            EXPECT_EQ(s.size, size);
        }
    }
    EXPECT_EQ(CheckManifestAgainstImages(out, {"MOVIE Images", "wide Images"}), "");
    // A source that is no disc is told, and the others are saved all the same.
    const Headless::Result bad = h.run({"--save-stills", h.folder.file("Config.cfg"), kFixtures + "/movie.iso",
                                        "--title", "1", "--per", "chapter", "--out", h.folder.file("stills")});
    // Status 1 reports the bad source, while movie.iso's four chapter stills are still written
    // under stills.
    EXPECT_EQ(bad.status, 1) << bad.err.toStdString();
    EXPECT_TRUE(bad.err.contains("Config.cfg")) << bad.err.toStdString();
    EXPECT_EQ(ReadSavedImages(h.folder.file("stills/MOVIE Images")).size(), 4) << bad.err.toStdString();
}

TEST(BatchRuns, ARerunSavesOnlyTheFramesNotThereAndSaysSo)
{
    Headless h;
    const QString out = h.folder.file("out");
    const QStringList args{"--save-range", kFixtures + "/movie.iso", "--title", "1", "--from", "100", "--to", "109",
                           "--out", out};
    // The first run saves frames 100 to 109, ten images.
    const Headless::Result first = h.run(args);
    ASSERT_EQ(first.status, 0) << first.err.toStdString();
    ASSERT_EQ(ReadSavedImages(out).size(), 10);

    // The same arguments again find all ten images there.
    const Headless::Result again = h.run(args);
    ASSERT_EQ(again.status, 0) << again.err.toStdString();
    EXPECT_TRUE(again.err.contains("0 images saved")) << again.err.toStdString();
    EXPECT_TRUE(again.err.contains("10 already saved and skipped")) << again.err.toStdString();
    EXPECT_EQ(ReadSavedImages(out).size(), 10);
    EXPECT_EQ(ReadManifest(out).lines.size(), 10);

    // Two images gone: the rerun saves those two frames again, and only them.
    const QList<SavedImage> before = ReadSavedImages(out);
    ASSERT_TRUE(QFile::remove(out + u'/' + before[3].name));
    ASSERT_TRUE(QFile::remove(out + u'/' + before[7].name));
    const Headless::Result third = h.run(args);
    ASSERT_EQ(third.status, 0) << third.err.toStdString();
    EXPECT_TRUE(third.err.contains("2 images saved")) << third.err.toStdString();
    EXPECT_TRUE(third.err.contains("8 already saved and skipped")) << third.err.toStdString();
    QList<qint64> frames;
    for (const SavedImage& s : ReadSavedImages(out)) {
        // Each image painted with its own frame number shows that the refilled files hold the
        // right frames.
        EXPECT_EQ(s.pixels, s.frame) << s.name.toStdString();
        frames << s.frame;
    }
    std::sort(frames.begin(), frames.end());
    EXPECT_EQ(frames, QList<qint64>({100, 101, 102, 103, 104, 105, 106, 107, 108, 109}));
    // The manifest is appended to and not rewritten: the ten first lines stay, so it has 12 lines
    // while the folder holds 10 images.
    EXPECT_EQ(ReadManifest(out).lines.size(), 12); // ten, and the two saved again

    // The same frames asked for as JPG are saved as JPG: a PNG is not that image.
    const Headless::Result jpeg = h.run(args + QStringList{"--format", "jpg"});
    ASSERT_EQ(jpeg.status, 0) << jpeg.err.toStdString();
    EXPECT_TRUE(jpeg.err.contains("10 images saved")) << jpeg.err.toStdString();
    EXPECT_FALSE(jpeg.err.contains("skipped")) << jpeg.err.toStdString();

    // Stills are skipped the same way.
    const QStringList stills{"--save-stills", kFixtures + "/movie.iso", "--title", "1", "--per", "chapter",
                             "--out", h.folder.file("stills")};
    // The first stills run must succeed, or the skip counts of the second would mean nothing.
    ASSERT_EQ(h.run(stills).status, 0);
    const Headless::Result stillsAgain = h.run(stills);
    ASSERT_EQ(stillsAgain.status, 0) << stillsAgain.err.toStdString();
    EXPECT_TRUE(stillsAgain.err.contains("0 stills saved")) << stillsAgain.err.toStdString();
    EXPECT_TRUE(stillsAgain.err.contains("4 already saved and skipped")) << stillsAgain.err.toStdString();
    EXPECT_EQ(ReadSavedImages(h.folder.file("stills")).size(), 4);
}

TEST(BatchRuns, ProcessesSavingIntoOneFolderAtOnceLeaveEveryManifestLineWhole)
{
    Headless h;
    const QString out = h.folder.file("out");
    // Different discs, so neither skips what the other saves: every frame
    // is saved once by one of them.
    std::vector<QStringList> commands;
    // Three discs with frames 0 to 39 each, so together they make 3 × 40 = 120 images and lines.
    for (const char* disc : {"movie.iso", "wide.iso", "ntsc.iso"})
        commands.push_back({"--save-range", kFixtures + u'/' + disc, "--title", "1", "--from", "0", "--to", "39", "--out", out});
    // runTogether starts all three processes at once on the same out folder.
    for (const Headless::Result& r : h.runTogether(commands))
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const Manifest m = ReadManifest(out);
    // An empty error shows that no line was cut or mixed up by writes from the other processes.
    EXPECT_EQ(m.error, "");
    EXPECT_EQ(m.lines.size(), 120);
    EXPECT_EQ(ReadSavedImages(out).size(), 120);
    QMap<QString, int> perDisc;
    for (const QStringList& line : m.lines)
        ++perDisc[line[1]];
    // Every frame of each disc is listed exactly once under that disc's name.
    EXPECT_EQ(perDisc, (QMap<QString, int>{{"MOVIE", 40}, {"WIDE", 40}, {"NTSC", 40}}));
    for (const SavedImage& s : ReadSavedImages(out))
        EXPECT_EQ(s.pixels, s.frame) << s.name.toStdString();
    EXPECT_EQ(CheckManifestAgainstImages(out, {"."}), "");
}

TEST(BatchRuns, AnInterruptedCollectionIsFinishedByRunningItAgain)
{
    Headless h;
    const QString out = h.folder.file("out");
    const QStringList args{"--save-range", kFixtures + "/nav.iso", "--all-titles", "--from", "0", "--to", "99",
                           "--out", out};
    // The program is started directly, not through h.run, so the test can send it SIGINT while it
    // is running.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These variables are removed from the child's environment, so the process starts with no
    // display to connect to.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    p.setProcessEnvironment(env);
    p.start(h.folder.file("framelift"), args);
    p.setReadChannel(QProcess::StandardError);
    QByteArray err;
    // Standard error is read until the progress text "frames saved" appears, or until 20 seconds
    // pass with no output.
    while (!err.contains("frames saved") && p.waitForReadyRead(20000))
        err += p.readAllStandardError();
    ASSERT_TRUE(err.contains("frames saved")) << err.toStdString();
    // SIGINT is sent only after at least one frame has been reported saved, so the interrupted
    // folder is not empty.
    ASSERT_EQ(::kill(pid_t(p.processId()), SIGINT), 0);
    ASSERT_TRUE(p.waitForFinished(20000));
    err += p.readAllStandardError();
    // An interrupted run exits with 1 and says "interrupted".
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("interrupted")) << err.toStdString();
    EXPECT_FALSE(QDir(out + "/Title 02").exists()) << "the batch stopped with the title at hand";
    const qsizetype before = ReadSavedImages(out + "/Title 01").size();
    EXPECT_LT(before, 100);
    // The manifest of the cut-short run must still agree with exactly the images it left.
    EXPECT_EQ(CheckManifestAgainstImages(out, {"Title 01"}, 500), "");

    const Headless::Result again = h.run(args);
    ASSERT_EQ(again.status, 0) << again.err.toStdString();
    // The rerun skips exactly the images the interrupted run had saved, and saves the rest of
    // Title 01 and all of Title 02.
    EXPECT_TRUE(again.err.contains(QStringLiteral("%1 already saved and skipped").arg(before))) << again.err.toStdString();
    QList<qint64> frames;
    for (const SavedImage& s : ReadSavedImages(out + "/Title 01")) {
        EXPECT_EQ(s.pixels, s.frame) << s.name.toStdString();
        frames << s.frame;
    }
    std::sort(frames.begin(), frames.end());
    QList<qint64> all;
    // Frames 0 to 99: with the skipped ones, the rerun must complete the whole range of Title 01.
    for (qint64 f = 0; f < 100; ++f)
        all << f;
    EXPECT_EQ(frames, all);
    EXPECT_EQ(CheckRun(ReadSavedImages(out + "/Title 02"), 0, 500), "");
    EXPECT_EQ(ReadSavedImages(out + "/Title 02").size(), 100);
    EXPECT_EQ(CheckManifestAgainstImages(out, {"Title 01", "Title 02"}, 500), "");
}
