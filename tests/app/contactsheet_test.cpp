// framelift --contact-sheet as a process, with no display: the sheet's
// size, its header, the tiles' frames in its metadata and in the pixels of
// the tiles themselves, evenly spread or one per shot or chapter; and the
// exit statuses.
#include "capture/contactsheet.h"
#include "capture/imagemetadata.h"
#include "damagedisc.h"
#include "framecode.h"
#include "headlessprogram.h"
#include "savedimages.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

using namespace framelift;
using namespace framelift::test;

namespace {

const QString kFixtures = QStringLiteral(FRAMELIFT_FIXTURE_DIR);

// The sheet's layout, as the sheet draws it.
constexpr int kMargin = 12, kGap = 8, kLabel = 22, kHeader = 60, kTileWidth = 320;

QSize SheetSize(int columns, int rows, int tileHeight)
{
    return {2 * kMargin + columns * kTileWidth + (columns - 1) * kGap,
            kMargin + kHeader + rows * (tileHeight + kLabel) + (rows - 1) * kGap + kMargin};
}

// The number tile i shows, read at the height of the disc's pictures.
int TileNumber(const QImage& sheet, int i, int columns, int tileHeight, int pictureHeight)
{
    const int x = kMargin + (i % columns) * (kTileWidth + kGap);
    const int y = kMargin + kHeader + (i / columns) * (tileHeight + kLabel + kGap);
    const QImage tile = sheet.copy(x, y, kTileWidth, tileHeight);
    return DecodeFrameNumber(
        tile.scaled(pictureHeight * kTileWidth / tileHeight, pictureHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// Pixels of the header far brighter than the sheet's paper: text is there.
int InkInHeader(const QImage& sheet)
{
    int ink = 0;
    for (int y = kMargin; y < kMargin + kHeader; ++y) {
        for (int x = kMargin; x < sheet.width() / 2; ++x)
            ink += qGray(sheet.pixel(x, y)) > 120;
    }
    return ink;
}

std::vector<qint64> Listed(const QString& text)
{
    std::vector<qint64> frames;
    for (const QString& n : text.split(u' ', Qt::SkipEmptyParts))
        frames.push_back(n.toLongLong());
    return frames;
}

// The files of a folder, in name order, hidden ones too (a temporary file left behind shows).
QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// "" when the sheet at path is of that title of that disc, its tiles (columns
// across, 4:3 PAL pictures) show the frames its metadata lists (the picture's
// number is pixelOffset more) and they are expected; and when its line in
// manifest says so. Otherwise what is wrong.
QString CheckSheet(const QString& out, const QString& file, const QString& disc, int title,
                   const std::vector<qint64>& expected, int columns, int pixelOffset, const Manifest& manifest)
{
    QFile f(out + u'/' + file);
    if (!f.open(QIODevice::ReadOnly))
        return file + " is not there";
    const QByteArray bytes = f.readAll();
    const QImage sheet = QImage::fromData(bytes);
    if (sheet.isNull())
        return file + " is no image";
    const ImageMetadata metadata = ReadImageMetadata(bytes);
    const QString listed = MetadataValue(metadata, "Framelift Frames");
    const std::vector<qint64> frames = Listed(listed);
    if (frames != expected)
        return file + " lists the frames " + listed;
    if (MetadataValue(metadata, "Framelift Disc") != disc || MetadataValue(metadata, "Framelift Title") != QString::number(title))
        return file + " names another disc or title";
    for (size_t i = 0; i < frames.size(); ++i) {
        const int shown = TileNumber(sheet, int(i), columns, 240, 576);
        if (shown != frames[i] + pixelOffset)
            return QStringLiteral("%1: tile %2 shows %3").arg(file).arg(i).arg(shown);
    }
    int lines = 0;
    for (const QStringList& line : manifest.lines) {
        if (QDir::cleanPath(line[0]) != file)
            continue;
        ++lines;
        // A sheet has no chapter or time code of its own: its tiles' frames stand for its frame.
        if (line[1] != disc || line[2] != QString::number(title) || line[4] != listed || !line[3].isEmpty()
            || !line[5].isEmpty())
            return file + ": the manifest says " + line.join(u'|');
    }
    return lines == 1 ? QString() : QStringLiteral("%1 has %2 manifest lines").arg(file).arg(lines);
}

const QString kSheet = QStringLiteral("Contact sheet 00001.png");

} // namespace

TEST(ContactSheet, TilesSpreadEvenlyWithTheirFramesInMetadataAndPixels)
{
    const struct {
        QString disc;
        QStringList options;
        QString file;
        int columns, rows, tileHeight, pictureHeight;
        qint64 titleFrames;
        QString label;
    } cases[] = {
        {"movie.iso", {}, "sheet.png", 4, 5, 240, 576, 500, "MOVIE"},
        {"ntsc.iso", {"--columns", "3", "--rows", "2"}, "sub/sheet.jpg", 3, 2, 240, 480, 300, "NTSC"},
        {"wide.iso", {"--columns", "2", "--rows", "1"}, "wide.png", 2, 1, 180, 576, 500, "WIDE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disc.toStdString());
        Headless h;
        const QString out = h.folder.file(c.file);
        const Headless::Result r
            = h.run(QStringList{"--contact-sheet", kFixtures + u'/' + c.disc, "--title", "1", "--out", out} + c.options);
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const QImage sheet = QImage::fromData(bytes);
        ASSERT_FALSE(sheet.isNull());
        EXPECT_EQ(sheet.size(), SheetSize(c.columns, c.rows, c.tileHeight));
        const ImageMetadata metadata = ReadImageMetadata(bytes);
        const std::vector<qint64> frames = Listed(MetadataValue(metadata, "Framelift Frames"));
        EXPECT_EQ(frames, EvenFrames(c.titleFrames, c.columns * c.rows));
        EXPECT_EQ(MetadataValue(metadata, "Framelift Title"), "1");
        EXPECT_EQ(MetadataValue(metadata, "Framelift Disc"), c.label);
        EXPECT_GT(InkInHeader(sheet), 200) << "no header text";
        // The first, a middle and the last tile show the frames listed.
        for (const int i : {0, int(frames.size()) / 2, int(frames.size()) - 1})
            EXPECT_EQ(TileNumber(sheet, i, c.columns, c.tileHeight, c.pictureHeight), frames[size_t(i)]) << "tile " << i;
    }
}

TEST(ContactSheet, OneTilePerShotOrChapterNeverABlackOrFadingFrame)
{
    const struct {
        const char* per;
        size_t tiles;
        int rows;
    } cases[] = {{"shot", 5, 2}, {"chapter", 3, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.per);
        Headless h;
        const QString out = h.folder.file("sheet.png");
        const Headless::Result r
            = h.run({"--contact-sheet", kFixtures + "/shots.iso", "--title", "1", "--out", out, "--per", c.per});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const QImage sheet = QImage::fromData(bytes);
        EXPECT_EQ(sheet.size(), SheetSize(4, c.rows, 240));
        const std::vector<qint64> frames = Listed(MetadataValue(ReadImageMetadata(bytes), "Framelift Frames"));
        ASSERT_EQ(frames.size(), c.tiles);
        for (size_t i = 0; i < frames.size(); ++i) {
            const qint64 f = frames[i];
            // Black 400-424, fading 200-224 and 375-399, moving 100-159.
            EXPECT_TRUE((f >= 0 && f < 100) || (f >= 160 && f < 200) || (f >= 225 && f < 375) || f >= 425) << f;
            EXPECT_EQ(TileNumber(sheet, int(i), 4, 240, 576), f) << "tile " << i;
        }
    }
}

TEST(ContactSheet, ACommandTheDiscCannotSatisfyExitsTwoAFailureOne)
{
    Headless h;
    h.folder.write("notes.txt", "not a disc");
    const QString sheet = h.folder.file("sheet.png");
    const struct {
        QStringList args;
        int status;
        const char* says;
    } cases[] = {
        {{"--contact-sheet", kFixtures + "/movie.iso", "--title", "2", "--out", sheet}, 2, "the disc has no title 2"},
        {{"--contact-sheet", kFixtures + "/movie.iso", "--out", sheet}, 2, "--contact-sheet needs --title"},
        {{"--contact-sheet", kFixtures + "/movie.iso", "--title", "1", "--out", sheet, "--per", "scene"}, 2,
         "--per 'scene' is not even, shot or chapter"},
        {{"--contact-sheet", h.folder.file("notes.txt"), "--title", "1", "--out", sheet}, 1, ""},
        // The sheet's name is taken by a folder.
        {{"--contact-sheet", kFixtures + "/movie.iso", "--title", "1", "--out", h.folder.path() + "/taken.png"}, 1,
         "the contact sheet cannot be saved"},
    };
    QDir(h.folder.path()).mkdir("taken.png");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Headless::Result r = h.run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith("framelift: ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(sheet));
}

// --crop auto: every tile is the picture without the title's bars, at the
// aspect of what is left; the header keeps its text and the metadata names
// the crop. Without it the bars are in the tiles.
TEST(ContactSheet, CroppedTilesCarryNoBlackBars)
{
    const struct {
        int title;
        QString crop;
        int tileHeight;
        QString entry;   // Framelift Crop; null when there is none
        bool letterbox;  // the picture's white edge lines are the tile's first and last rows
        bool pillarbox;  // ... its first and last columns
    } cases[] = {
        {1, "auto", 180, "720x432+0+72", true, false}, // 768x432 shown
        {2, "auto", 327, "528x576+96+0", false, true}, // 563x576 shown
        {1, "off", 240, QString(), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("title %1 --crop %2").arg(c.title).arg(c.crop).toStdString());
        Headless h;
        const QString out = h.folder.file("sheet.png");
        const Headless::Result r = h.run({"--contact-sheet", kFixtures + "/stills.iso", "--title", QString::number(c.title),
                                          "--out", out, "--columns", "2", "--rows", "1", "--crop", c.crop});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const QImage sheet = QImage::fromData(bytes);
        ASSERT_EQ(sheet.size(), SheetSize(2, 1, c.tileHeight));
        const ImageMetadata metadata = ReadImageMetadata(bytes);
        EXPECT_EQ(MetadataValue(metadata, "Framelift Crop"), c.entry);
        EXPECT_EQ(MetadataValue(metadata, "Framelift Crop").isNull(), c.entry.isNull());
        EXPECT_EQ(Listed(MetadataValue(metadata, "Framelift Frames")), EvenFrames(50, 2));
        EXPECT_GT(InkInHeader(sheet), 200) << "no header text";
        for (int i = 0; i < 2; ++i) {
            const QImage tile = sheet.copy(kMargin + i * (kTileWidth + kGap), kMargin + kHeader, kTileWidth, c.tileHeight);
            auto mean = [&](int at, bool row) {
                long sum = 0;
                const int n = row ? tile.width() : tile.height();
                for (int k = 0; k < n; ++k)
                    sum += qGray(row ? tile.pixel(k, at) : tile.pixel(at, k));
                return int(sum / n);
            };
            SCOPED_TRACE(i);
            if (c.letterbox) {
                for (const int y : {0, 1, tile.height() - 2, tile.height() - 1})
                    EXPECT_GT(mean(y, true), 180) << "row " << y << " is bar, not picture";
            } else if (c.pillarbox) {
                for (const int x : {0, 1, tile.width() - 2, tile.width() - 1})
                    EXPECT_GT(mean(x, false), 180) << "column " << x << " is bar, not picture";
            } else {
                // Uncropped: the letterbox's bars are the tile's top and bottom.
                for (const int y : {0, tile.height() - 1})
                    EXPECT_LT(mean(y, true), 40) << "row " << y;
            }
        }
    }
}

// Several SOURCEs and --all-titles: each title's sheet in the folder its
// images would go to, listed in the manifest; a rerun skips them.
TEST(ContactSheetBatch, EveryTitleOfEverySourceGetsItsSheetOnceAndARerunSkipsThem)
{
    Headless h;
    const QString out = h.folder.file("out");
    const QStringList args{"--contact-sheet", kFixtures + "/nav.iso", kFixtures + "/movie.iso", "--all-titles",
                           "--out", out, "--columns", "2", "--rows", "1"};
    const Headless::Result r = h.run(args);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("3 contact sheets saved from 3 titles in all")) << r.err.toStdString();
    EXPECT_EQ(QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList({"MOVIE Images", "NAV Images"}));
    const Manifest manifest = ReadManifest(out);
    ASSERT_EQ(manifest.error, "");
    EXPECT_EQ(manifest.lines.size(), 3);
    const struct {
        QString folder, disc;
        int title;
        qint64 frames;
        int pixelOffset;
    } sheets[] = {
        {"NAV Images/Title 01", "NAV", 1, 300, 0},
        {"NAV Images/Title 02", "NAV", 2, 150, 500}, // the second title paints its numbers from 500
        {"MOVIE Images/Title 01", "MOVIE", 1, 500, 0},
    };
    for (const auto& c : sheets) {
        EXPECT_EQ(FilesIn(out + u'/' + c.folder), QStringList{kSheet}) << c.folder.toStdString();
        EXPECT_EQ(CheckSheet(out, c.folder + u'/' + kSheet, c.disc, c.title, EvenFrames(c.frames, 2), 2, c.pixelOffset,
                             manifest),
                  "");
    }

    const Headless::Result again = h.run(args);
    ASSERT_EQ(again.status, 0) << again.err.toStdString();
    EXPECT_TRUE(again.err.contains("0 contact sheets saved from 3 titles in all, 3 already saved and skipped"))
        << again.err.toStdString();
    for (const auto& c : sheets)
        EXPECT_EQ(FilesIn(out + u'/' + c.folder), QStringList{kSheet}) << c.folder.toStdString();
    EXPECT_EQ(ReadManifest(out).lines.size(), 3);

    // A sheet gone is made again, and only that one; JPG is a sheet of its own.
    ASSERT_TRUE(QFile::remove(out + "/NAV Images/Title 02/" + kSheet));
    const Headless::Result third = h.run(args);
    ASSERT_EQ(third.status, 0) << third.err.toStdString();
    EXPECT_TRUE(third.err.contains("1 contact sheets saved from 3 titles in all, 2 already saved")) << third.err.toStdString();
    EXPECT_EQ(FilesIn(out + "/NAV Images/Title 02"), QStringList{kSheet});
    const Headless::Result jpeg = h.run(args + QStringList{"--format", "jpg"});
    ASSERT_EQ(jpeg.status, 0) << jpeg.err.toStdString();
    EXPECT_TRUE(jpeg.err.contains("3 contact sheets saved from 3 titles in all")) << jpeg.err.toStdString();
    EXPECT_FALSE(jpeg.err.contains("skipped")) << jpeg.err.toStdString();
    EXPECT_EQ(FilesIn(out + "/MOVIE Images/Title 01"), QStringList({kSheet, "Contact sheet 00002.jpg"}));
    EXPECT_EQ(ReadManifest(out).lines.size(), 7);
}

// A source that cannot be read, or lacks the title, is told; the others'
// sheets are saved all the same, and the status says not all was done.
TEST(ContactSheetBatch, ASourceThatCannotBeReadIsToldAndTheOthersAreSaved)
{
    Headless h;
    h.folder.write("notes.txt", "not a disc");
    // A disc whose title video is all zeros: its sheet has every tile dark, and says so.
    QTemporaryDir scratch;
    const QString zeroed = scratch.filePath("zeroed");
    ASSERT_TRUE(CopyWithVobsZeroed(kFixtures + "/movie", zeroed));
    const struct {
        QStringList sources;
        QString title;
        int status;
        const char* says;
        QStringList saved; // the sheets' folders inside --out
        QStringList frames; // the manifest's frame fields, in the same order
    } cases[] = {
        {{h.folder.file("notes.txt"), kFixtures + "/movie.iso"}, "1", 1, "notes.txt", {"MOVIE Images"}, {"125 375"}},
        {{kFixtures + "/movie.iso", kFixtures + "/nav.iso"}, "2", 2, "the disc has no title 2", {"NAV Images"}, {"37 112"}},
        {{zeroed, kFixtures + "/nav.iso"}, "1", 1, "the tiles at frames 125 and 375 could not be read",
         {"zeroed Images", "NAV Images"}, {"- -", "75 225"}},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sources.join(' ').toStdString());
        const QString out = h.folder.file(QStringLiteral("out%1").arg(++run));
        const Headless::Result r = h.run(QStringList{"--contact-sheet"} + c.sources
                                         + QStringList{"--title", c.title, "--out", out, "--columns", "2", "--rows", "1"});
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
        QStringList folders = QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QStringList expected = c.saved;
        folders.sort();
        expected.sort();
        EXPECT_EQ(folders, expected);
        const Manifest manifest = ReadManifest(out);
        EXPECT_EQ(manifest.error, "");
        ASSERT_EQ(manifest.lines.size(), c.saved.size());
        for (qsizetype i = 0; i < c.saved.size(); ++i) {
            EXPECT_EQ(FilesIn(out + u'/' + c.saved[i]), QStringList{kSheet});
            EXPECT_EQ(manifest.lines[i][0], c.saved[i] + u'/' + kSheet);
            EXPECT_EQ(manifest.lines[i][4], c.frames[i]);
        }
    }
}

// Processes of different discs making sheets into one folder at once: each
// keeps its own sheet under a name of its own, with its manifest line.
TEST(ContactSheetBatch, ProcessesIntoOneFolderAtOnceKeepEverySheet)
{
    Headless h;
    const QString out = h.folder.file("out");
    std::vector<QStringList> commands;
    for (const char* disc : {"movie.iso", "wide.iso", "nav.iso"})
        commands.push_back({"--contact-sheet", kFixtures + u'/' + disc, "--all-titles", "--out", out, "--columns", "2",
                            "--rows", "1"});
    for (const Headless::Result& r : h.runTogether(commands))
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // One SOURCE with --all-titles: "Title NN" right inside --out.
    const QStringList first = FilesIn(out + "/Title 01");
    EXPECT_EQ(first, QStringList({"Contact sheet 00001.png", "Contact sheet 00002.png", "Contact sheet 00003.png"}));
    EXPECT_EQ(FilesIn(out + "/Title 02"), QStringList{kSheet});
    const Manifest manifest = ReadManifest(out);
    ASSERT_EQ(manifest.error, "");
    EXPECT_EQ(manifest.lines.size(), 4);
    QStringList discsOfTitle1;
    for (const QString& name : first) {
        QFile f(out + "/Title 01/" + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        discsOfTitle1 << MetadataValue(ReadImageMetadata(f.readAll()), "Framelift Disc");
    }
    discsOfTitle1.sort();
    EXPECT_EQ(discsOfTitle1, QStringList({"MOVIE", "NAV", "WIDE"}));
    QStringList listed;
    for (const QStringList& line : manifest.lines)
        listed << line[0];
    listed.sort();
    EXPECT_EQ(listed, QStringList({"Title 01/Contact sheet 00001.png", "Title 01/Contact sheet 00002.png",
                                   "Title 01/Contact sheet 00003.png", "Title 02/Contact sheet 00001.png"}));
}

// A sheet with tiles that could not be read is not a sheet done: the run
// says so and fails, its manifest line shows the gaps, and a rerun makes the
// sheet again rather than skipping it as saved.
TEST(ContactSheetBatch, ASheetWithUnreadTilesIsMadeAgainByARerun)
{
    // Noise over ISO sectors 600-999 of the movie disc: a stretch of its second and third chapters.
    QTemporaryDir scratch;
    const QString damaged = scratch.filePath("damaged.iso");
    ASSERT_TRUE(CopyMovieWithNoise(damaged));
    Headless h;
    const QString out = h.folder.file("out");
    const QStringList args{"--contact-sheet", damaged, "--all-titles", "--out", out};
    const Headless::Result r = h.run(args);
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("could not be read: they are left dark")) << r.err.toStdString();
    ASSERT_EQ(FilesIn(out + "/Title 01"), QStringList{kSheet}) << r.err.toStdString();
    QFile file(out + "/Title 01/" + kSheet);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString listed = MetadataValue(ReadImageMetadata(file.readAll()), "Framelift Frames");
    ASSERT_TRUE(listed.split(u' ').contains("-")) << "the damage hits no tile: " << listed.toStdString();
    const Manifest manifest = ReadManifest(out);
    ASSERT_EQ(manifest.lines.size(), 1);
    EXPECT_EQ(manifest.lines[0][4], listed);

    const Headless::Result again = h.run(args);
    EXPECT_EQ(again.status, 1) << again.err.toStdString();
    EXPECT_FALSE(again.err.contains("skipped")) << again.err.toStdString();
    EXPECT_EQ(FilesIn(out + "/Title 01"), QStringList({kSheet, "Contact sheet 00002.png"}));
    EXPECT_EQ(ReadManifest(out).lines.size(), 2);
}
