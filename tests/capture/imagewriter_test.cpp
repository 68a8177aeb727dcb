#include "playback/snapshotwriter.h"
#include "tempfolder.h"

#include <QColor>
#include <QDir>
#include <QDirIterator>
#include <QPainter>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

// Readable failure messages for names and lists of names.
QT_BEGIN_NAMESPACE
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

using namespace framelift;
using framelift::test::TempFolder;

namespace {

// A PAL frame of four coloured quadrants with a black bar at x 360..419:
// scaled to 768 wide the bar lies at 384..447, so its place shows the scaling.
// `mark` colours a band at the bottom, telling frames apart.
std::shared_ptr<const QImage> makeFrame(QColor mark = Qt::gray, QSize size = QSize(720, 576))
{
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    const int w = size.width(), h = size.height();
    p.fillRect(0, 0, w / 2, h / 2, QColor(220, 30, 30));
    p.fillRect(w / 2, 0, w - w / 2, h / 2, QColor(30, 200, 40));
    p.fillRect(0, h / 2, w / 2, h / 2, QColor(40, 50, 210));
    p.fillRect(w / 2, h / 2, w - w / 2, h / 2, QColor(240, 240, 240));
    p.fillRect(w / 2, 0, w / 12, h, Qt::black);
    p.fillRect(0, h - 40, w, 40, mark);
    p.end();
    return std::make_shared<const QImage>(img);
}

SnapshotJob job(const QString& folder, const QString& format = "PNG", const QString& prefix = "IMG_",
                std::shared_ptr<const QImage> frame = makeFrame())
{
    return SnapshotJob{std::move(frame), QSize(768, 576), folder, prefix, format};
}

// Every name in the folder, hidden ones (temporary files) included.
QStringList entries(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Every path below the folder, at any depth.
QStringList tree(const QString& folder)
{
    QStringList all;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        all << QDir(folder).relativeFilePath(it.next());
    all.sort();
    return all;
}

int distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

} // namespace

TEST(SnapshotWriterTest, DisplaySizeSquaresThePixelsKeepingTheHeight)
{
    struct Case {
        QSize coded;
        int num, den;
        QSize expected;
    };
    const Case cases[] = {
        {{720, 576}, 16, 15, {768, 576}},  // PAL 4:3
        {{720, 576}, 64, 45, {1024, 576}}, // PAL 16:9
        {{720, 480}, 8, 9, {640, 480}},    // NTSC 4:3
        {{720, 480}, 32, 27, {853, 480}},  // NTSC 16:9, 853.3 rounds down
        {{704, 576}, 12, 11, {768, 576}},
        {{704, 576}, 16, 15, {751, 576}},  // 750.9 rounds up
        {{352, 288}, 1, 1, {352, 288}},
        {{720, 576}, 0, 0, {720, 576}},    // unknown aspect
        {{720, 576}, 16, 0, {720, 576}},
        {{720, 576}, -16, 15, {720, 576}},
        {{1, 576}, 1, 3, {1, 576}},        // never narrower than a pixel
    };
    for (const Case& c : cases)
        EXPECT_EQ(DisplaySize(c.coded, c.num, c.den), c.expected) << c.coded.width() << "x" << c.coded.height()
                                                                   << " " << c.num << ":" << c.den;
}

TEST(SnapshotWriterTest, FileNamesHaveFiveDigitsAtLeastAndTheFormatsExtension)
{
    struct Case {
        QString prefix;
        quint64 number;
        QString format, expected;
    };
    const Case cases[] = {
        {"IMG_", 1, "PNG", "IMG_00001.png"},    {"IMG_", 42, "JPG", "IMG_00042.jpg"},
        {"IMG_", 7, "jpeg", "IMG_00007.jpg"},   {"IMG_", 7, "Jpg", "IMG_00007.jpg"},
        {"IMG_", 7, "bmp", "IMG_00007.png"},    {"IMG_", 7, "", "IMG_00007.png"},
        {"", 99999, "png", "99999.png"},        {"Shot ", 100000, "PNG", "Shot 100000.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SnapshotFileName(c.prefix, c.number, c.format), c.expected);
}

TEST(SnapshotWriterTest, PrefixMustNameAFileInsideTheFolder)
{
    for (const QString& ok : {QString("IMG_"), QString(), QString("..IMG"), QString("a b.c")})
        EXPECT_TRUE(SnapshotPrefixIsSafe(ok)) << ok.toStdString();
    for (const QString& bad : {QString("a/b"), QString("../x"), QString("/tmp/x"), QString(".."), QString("."),
                               QString::fromUtf16(u"a\u0000b", 3)})
        EXPECT_FALSE(SnapshotPrefixIsSafe(bad)) << bad.toStdString();
}

TEST(SnapshotWriterTest, NamesStartAt00001AndFollowSubmitOrder)
{
    const QColor marks[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta};
    for (int workers : {1, 2}) {
        TempFolder dir;
        SnapshotWriter writer(8, workers);
        for (const QColor& mark : marks)
            ASSERT_TRUE(writer.submit(job(dir.path(), "PNG", "IMG_", makeFrame(mark))));
        ASSERT_TRUE(writer.waitForDone(20000));
        EXPECT_EQ(writer.written(), 6u);
        EXPECT_EQ(writer.failed(), 0u);
        ASSERT_EQ(entries(dir.path()), QStringList({"IMG_00001.png", "IMG_00002.png", "IMG_00003.png",
                                                    "IMG_00004.png", "IMG_00005.png", "IMG_00006.png"}));
        for (int i = 0; i < 6; ++i) {
            const QImage img(dir.file(SnapshotFileName("IMG_", quint64(i + 1), "PNG")));
            EXPECT_EQ(img.pixel(100, 560), marks[i].rgb()) << "workers " << workers << ", image " << i + 1;
        }
    }
}

TEST(SnapshotWriterTest, ExistingFilesAreNeverOverwrittenAndGapsAreFilled)
{
    TempFolder dir;
    dir.write("IMG_00001.png", "first, not an image");
    dir.write("IMG_00003.png", "third");
    dir.write("IMG_00002.jpg", "another format numbers on its own");
    SnapshotWriter writer;
    for (int i = 0; i < 3; ++i)
        writer.submit(job(dir.path()));
    ASSERT_TRUE(writer.waitForDone(20000));
    EXPECT_EQ(writer.written(), 3u);
    EXPECT_EQ(entries(dir.path()), QStringList({"IMG_00001.png", "IMG_00002.jpg", "IMG_00002.png", "IMG_00003.png",
                                                "IMG_00004.png", "IMG_00005.png"}));
    EXPECT_EQ(dir.read("IMG_00001.png"), "first, not an image");
    EXPECT_EQ(dir.read("IMG_00003.png"), "third");
    EXPECT_EQ(dir.read("IMG_00002.jpg"), "another format numbers on its own");
    EXPECT_FALSE(QImage(dir.file("IMG_00002.png")).isNull());
}

TEST(SnapshotWriterTest, AFileAppearingBehindTheCounterIsSkipped)
{
    TempFolder dir;
    SnapshotWriter writer;
    writer.submit(job(dir.path(), "JPG"));
    ASSERT_TRUE(writer.waitForDone(20000));
    // Another program takes the next two names after the folder was read.
    dir.write("IMG_00002.jpg", "theirs");
    dir.write("IMG_00003.jpg", "theirs too");
    writer.submit(job(dir.path(), "JPG"));
    ASSERT_TRUE(writer.waitForDone(20000));
    EXPECT_EQ(writer.written(), 2u);
    EXPECT_EQ(entries(dir.path()), QStringList({"IMG_00001.jpg", "IMG_00002.jpg", "IMG_00003.jpg", "IMG_00004.jpg"}));
    EXPECT_EQ(dir.read("IMG_00002.jpg"), "theirs");
    EXPECT_EQ(dir.read("IMG_00003.jpg"), "theirs too");
    EXPECT_FALSE(QImage(dir.file("IMG_00004.jpg")).isNull());
}

TEST(SnapshotWriterTest, ImagesDecodeAtTheDisplaySizeWithTheFramesContent)
{
    struct Case {
        QString format, name;
        int tolerance;
    };
    const Case cases[] = {{"PNG", "IMG_00001.png", 0}, {"jpg", "IMG_00001.jpg", 10}, {"JPEG", "IMG_00001.jpg", 10}};
    const auto frame = makeFrame(QColor(250, 200, 0));
    const QImage expected = ScaleToDisplay(*frame, QSize(768, 576));
    ASSERT_EQ(expected.size(), QSize(768, 576));
    // Places in display pixels, away from edges where scaling and chroma blend.
    const struct {
        QPoint at;
        QRgb colour;
    } regions[] = {
        {{150, 120}, qRgb(220, 30, 30)},   {{600, 120}, qRgb(30, 200, 40)},  {{150, 400}, qRgb(40, 50, 210)},
        {{600, 400}, qRgb(240, 240, 240)}, {{416, 200}, qRgb(0, 0, 0)},      {{416, 400}, qRgb(0, 0, 0)},
        {{370, 120}, qRgb(220, 30, 30)},   {{462, 120}, qRgb(30, 200, 40)},  {{300, 560}, qRgb(250, 200, 0)},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        SnapshotWriter writer;
        ASSERT_TRUE(writer.submit(SnapshotJob{frame, QSize(768, 576), dir.path(), "IMG_", c.format}));
        ASSERT_TRUE(writer.waitForDone(20000));
        ASSERT_EQ(entries(dir.path()), QStringList{c.name}) << c.format.toStdString();
        const QImage img(dir.file(c.name));
        ASSERT_EQ(img.size(), QSize(768, 576)) << c.format.toStdString();
        EXPECT_FALSE(img.hasAlphaChannel());
        for (const auto& r : regions) {
            for (int dy = -3; dy <= 3; dy += 3)
                for (int dx = -3; dx <= 3; dx += 3) {
                    const QPoint p = r.at + QPoint(dx, dy);
                    EXPECT_LE(distance(img.pixel(p), r.colour), c.tolerance + 2)
                        << c.format.toStdString() << " at " << p.x() << "," << p.y();
                    EXPECT_LE(distance(img.pixel(p), expected.pixel(p)), c.tolerance);
                }
        }
    }
}

TEST(SnapshotWriterTest, NtscWideFramesAreWidenedToo)
{
    TempFolder dir;
    SnapshotWriter writer;
    const auto frame = makeFrame(Qt::gray, QSize(720, 480));
    const QSize display = DisplaySize(frame->size(), 32, 27);
    writer.submit(SnapshotJob{frame, display, dir.path(), "", "PNG"});
    ASSERT_TRUE(writer.waitForDone(20000));
    const QImage img(dir.file("00001.png"));
    EXPECT_EQ(img.size(), QSize(853, 480));
    // The bar at 360..419 of 720 sits at 427..496 of 853.
    EXPECT_EQ(distance(img.pixel(460, 100), qRgb(0, 0, 0)), 0);
    EXPECT_GT(distance(img.pixel(415, 100), qRgb(0, 0, 0)), 100);
}

TEST(SnapshotWriterTest, PrefixesLeadingElsewhereFailWithoutWritingAnything)
{
    TempFolder root;
    QDir(root.path()).mkpath("inner/sub");
    const QString folder = root.file("inner");
    const QString bad[] = {"sub/IMG_", "../IMG_", "/tmp/IMG_", "..", ".", QString::fromUtf16(u"IMG\u0000_", 5)};
    SnapshotWriter writer;
    for (const QString& prefix : bad)
        writer.submit(job(folder, "PNG", prefix));
    ASSERT_TRUE(writer.waitForDone(20000));
    EXPECT_EQ(writer.failed(), std::size(bad));
    EXPECT_EQ(writer.written(), 0u);
    EXPECT_EQ(tree(root.path()), QStringList({"inner", "inner/sub"}));
}

TEST(SnapshotWriterTest, FoldersThatCannotBeWrittenFailWithoutLeavingFiles)
{
    TempFolder root;
    root.write("plain-file", "x");
    // /proc takes no new files even from root, so this holds for any user.
    const QString folders[] = {root.file("missing"), root.file("plain-file"), "/proc", ""};
    SnapshotWriter writer;
    for (const QString& folder : folders)
        for (const char* format : {"PNG", "JPG"})
            writer.submit(job(folder, format));
    ASSERT_TRUE(writer.waitForDone(20000));
    EXPECT_EQ(writer.failed(), 2 * std::size(folders));
    EXPECT_EQ(writer.written(), 0u);
    EXPECT_EQ(tree(root.path()), QStringList{"plain-file"});
    EXPECT_EQ(root.read("plain-file"), "x");
}

TEST(SnapshotWriterTest, AFailedWriteLeavesNoPartialOrTemporaryFile)
{
    // A file-size limit makes write() fail part way, as a full disk does.
    TempFolder dir;
    SnapshotWriter writer;
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 128; // both images are bigger than this
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    writer.submit(job(dir.path(), "PNG"));
    writer.submit(job(dir.path(), "JPG"));
    const bool done = writer.waitForDone(20000);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    ASSERT_TRUE(done);
    EXPECT_EQ(writer.failed(), 2u);
    EXPECT_EQ(writer.written(), 0u);
    EXPECT_EQ(entries(dir.path()), QStringList());
}

TEST(SnapshotWriterTest, AFolderRemovedWhileCapturingFailsThenCountsAfreshWhenBack)
{
    TempFolder root;
    const QString folder = root.file("MOVIE Images");
    ASSERT_TRUE(QDir().mkpath(folder));
    SnapshotWriter writer;
    writer.submit(job(folder));
    writer.submit(job(folder));
    ASSERT_TRUE(writer.waitForDone(20000));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    writer.submit(job(folder));
    ASSERT_TRUE(writer.waitForDone(20000));
    EXPECT_EQ(writer.failed(), 1u);
    EXPECT_EQ(tree(root.path()), QStringList());
    ASSERT_TRUE(QDir().mkpath(folder));
    writer.submit(job(folder));
    ASSERT_TRUE(writer.waitForDone(20000));
    EXPECT_EQ(writer.written(), 3u);
    EXPECT_EQ(entries(folder), QStringList{"IMG_00001.png"});
}

TEST(SnapshotWriterTest, AFolderDeletedAndMadeAgainBetweenImagesNumbersFrom00001)
{
    // The capture makes a deleted image folder again before the next image,
    // so nothing fails: the new, empty folder must still start at 00001.
    // Twice over, because a file system may hand the freed inode straight
    // back to the new folder.
    TempFolder root;
    const QString folder = root.file("MOVIE Images");
    ASSERT_TRUE(QDir().mkpath(folder));
    SnapshotWriter writer;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(writer.submit(job(folder, "JPG")));
    ASSERT_TRUE(writer.waitForDone(20000));
    ASSERT_EQ(entries(folder), QStringList({"IMG_00001.jpg", "IMG_00002.jpg", "IMG_00003.jpg"}));
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(QDir(folder).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(writer.submit(job(folder, "JPG")));
        ASSERT_TRUE(writer.waitForDone(20000));
        EXPECT_EQ(entries(folder), QStringList{"IMG_00001.jpg"}) << "round " << round;
        // The same folder keeps counting on.
        ASSERT_TRUE(writer.submit(job(folder, "JPG")));
        ASSERT_TRUE(writer.waitForDone(20000));
        EXPECT_EQ(entries(folder), QStringList({"IMG_00001.jpg", "IMG_00002.jpg"})) << "round " << round;
    }
    EXPECT_EQ(writer.written(), 7u);
    EXPECT_EQ(writer.failed(), 0u);
}

TEST(SnapshotWriterTest, SubmitNeverWaitsForEncoding)
{
    // Big images keep both workers encoding for a good while; meanwhile
    // every further submit must come back refused and counted as dropped,
    // not wait for a slot. No image can be finished by the time the
    // refusals are all in, so none of them waited for one.
    TempFolder dir;
    const int maxPending = 4;
    SnapshotWriter writer(maxPending, 2);
    const QSize huge(2560, 1920);
    for (int i = 0; i < maxPending; ++i)
        ASSERT_TRUE(writer.submit(SnapshotJob{makeFrame(QColor::fromHsv(i * 60, 255, 255)), huge, dir.path(),
                                              "IMG_", "PNG"}));
    int refused = 0;
    for (int i = 0; i < 50; ++i)
        refused += !writer.submit(job(dir.path(), "JPG"));
    const quint64 writtenMeanwhile = writer.written();
    const int pendingMeanwhile = writer.pending();
    EXPECT_EQ(refused, 50);
    EXPECT_EQ(writer.dropped(), 50u);
    EXPECT_EQ(writtenMeanwhile, 0u);
    EXPECT_EQ(pendingMeanwhile, maxPending);
    ASSERT_TRUE(writer.waitForDone(60000));
    EXPECT_EQ(writer.written(), quint64(maxPending));
    EXPECT_EQ(writer.failed(), 0u);
    EXPECT_EQ(writer.peakPending(), maxPending);
    const QStringList names = entries(dir.path());
    ASSERT_EQ(names, QStringList({"IMG_00001.png", "IMG_00002.png", "IMG_00003.png", "IMG_00004.png"}));
    EXPECT_EQ(QImage(dir.file(names.first())).size(), huge);
}

TEST(SnapshotWriterTest, ABurstNeverBlocksAndDropsWhatCannotBeServed)
{
    TempFolder dir;
    const int maxPending = 4;
    SnapshotWriter writer(maxPending, 2);
    std::vector<std::shared_ptr<const QImage>> frames;
    for (int i = 0; i < 10; ++i)
        frames.push_back(makeFrame(QColor::fromHsv(i * 36, 255, 255)));
    int accepted = 0;
    int mostPending = 0;
    for (int i = 0; i < 200; ++i) {
        accepted += writer.submit(job(dir.path(), i % 2 ? "JPG" : "PNG", "IMG_", frames[size_t(i % 10)]));
        mostPending = std::max(mostPending, writer.pending());
    }
    // That submit only queues is shown by SubmitNeverWaitsForEncoding;
    // here the counts add up under a burst with both formats mixed.
    EXPECT_GT(writer.dropped(), 0u);
    EXPECT_EQ(writer.dropped() + quint64(accepted), 200u);
    EXPECT_LE(mostPending, maxPending);
    EXPECT_LE(writer.peakPending(), maxPending);
    ASSERT_TRUE(writer.waitForDone(30000));
    EXPECT_EQ(writer.pending(), 0);
    EXPECT_EQ(writer.written(), quint64(accepted));
    EXPECT_EQ(writer.failed(), 0u);
    const QStringList names = entries(dir.path());
    EXPECT_EQ(names.size(), accepted);
    for (const QString& name : names)
        EXPECT_FALSE(QImage(dir.file(name)).isNull()) << name.toStdString();
}

TEST(SnapshotWriterTest, DestructionFinishesWhatWasAccepted)
{
    TempFolder dir;
    {
        SnapshotWriter writer(8, 1);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(writer.submit(job(dir.path(), "JPG")));
    }
    EXPECT_EQ(entries(dir.path()), QStringList({"IMG_00001.jpg", "IMG_00002.jpg", "IMG_00003.jpg"}));
}
