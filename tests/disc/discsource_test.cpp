// The one resolver from a user's path to a disc, the dvd:// address, and the
// disc's label, on the authored test discs and on folders made for the test.
#include "disc/discaddress.h"
#include "system/pathbytes.h"
#include "disc/discsource.h"
#include "disc/discstructure.h"
#include "tempfolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace framelift;
using framelift::test::TempFolder;

namespace {

const QString kFixtures = QStringLiteral(FRAMELIFT_FIXTURE_DIR);

QByteArray Image(const QString& name)
{
    QFile f(kFixtures + u'/' + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A block device node in the folder (a loop device's numbers), or "" when
// the system does not let the test make one.
QString MakeBlockNode(const TempFolder& temp)
{
    const QString node = temp.file("sr9");
    if (::mknod(QFile::encodeName(node).constData(), S_IFBLK | 0600, makedev(7, 200)) != 0)
        return {};
    return node;
}

TEST(DiscAddressTest, TheDriveNameFollowsTheScheme)
{
    EXPECT_EQ(DiscPathFromAddress("dvd:///dev/sr0"), "/dev/sr0");
    EXPECT_EQ(DiscPathFromAddress("DVD:///tmp/a b.iso"), "/tmp/a b.iso");
    EXPECT_TRUE(DiscPathFromAddress("file:///dev/sr0").isNull());
    EXPECT_TRUE(DiscPathFromAddress("/dev/sr0").isNull());
    // Characters libVLC would read as title, chapter or escapes stay in the name.
    EXPECT_EQ(DiscMrl("/tmp/My #1 50%.iso"), "dvd:///tmp/My%20%231%2050%25.iso");
    // The path's own bytes: UTF-8 as it is, a Latin-1 byte as that byte.
    EXPECT_EQ(DiscMrl(QString::fromUtf8("/tmp/\xc3\xa9.iso")), "dvd:///tmp/%C3%A9.iso");
    EXPECT_EQ(DiscMrl(PathFromBytes("/tmp/d\xe9.iso")), "dvd:///tmp/d%E9.iso");
}

TEST(DiscAddressTest, OnlyWhatCanHoldADvdVideoPasses)
{
    TempFolder temp;
    const QByteArray iso = Image("movie.iso");
    ASSERT_GT(iso.size(), 100000);
    temp.write("disc.iso", iso);
    temp.write("cut.iso", iso.left(iso.size() - 2048));
    temp.write("text.iso", "plain text\n");
    temp.write("empty.iso", "");
    // An ISO 9660 image without a VIDEO_TS folder: the real image with the
    // folder's name changed in its root directory.
    QByteArray renamed = iso;
    renamed.replace("VIDEO_TS", "VIDEO_XX");
    temp.write("data.iso", renamed);
    temp.write("folder/VIDEO_TS/VIDEO_TS.IFO", "x");
    temp.write("lower/video_ts/video_ts.ifo", "x");
    temp.write("noifo/VIDEO_TS/VTS_01_0.IFO", "x");
    temp.write("plain/readme.txt", "x");

    struct Case { QString path; bool playable; };
    const Case cases[] = {
        {temp.file("disc.iso"), true},
        {kFixtures + "/movie", true},
        {temp.file("folder"), true},
        {temp.file("lower"), true},
        {temp.file("cut.iso"), false},
        {temp.file("text.iso"), false},
        {temp.file("empty.iso"), false},
        {temp.file("data.iso"), false},
        {temp.file("noifo"), false},
        {temp.file("plain"), false},
        {temp.file("missing"), false},
        {QString(), false},
        {"/dev/null", false}, // a character device is no drive
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveDisc(c.path).ok(), c.playable) << c.path.toStdString() << ": "
                                                         << ResolveDisc(c.path).problem.toStdString();
}

TEST(ResolveDisc, EveryWayOfNamingADiscGivesTheSameSource)
{
    TempFolder temp;
    temp.write("Lower Case/video_ts/video_ts.ifo", "x");
    temp.write("Lower Case/video_ts/vts_01_1.vob", "x");
    const QString movie = kFixtures + "/movie";
    const QString lower = temp.file("Lower Case");
    const QString node = MakeBlockNode(temp);

    struct Case { QString path; DiscKind kind; QString resolved; bool ok; };
    const Case cases[] = {
        {kFixtures + "/movie.iso", DiscKind::Image, kFixtures + "/movie.iso", true},
        {movie, DiscKind::Folder, movie, true},
        {movie + "/", DiscKind::Folder, movie, true},
        {movie + "/VIDEO_TS", DiscKind::Folder, movie, true},
        {movie + "/VIDEO_TS/", DiscKind::Folder, movie, true},
        {movie + "/VIDEO_TS/VIDEO_TS.IFO", DiscKind::Folder, movie, true},
        {movie + "/VIDEO_TS/VTS_01_1.VOB", DiscKind::Folder, movie, true},
        {movie + "/VIDEO_TS/../VIDEO_TS/VTS_01_0.BUP", DiscKind::Folder, movie, true},
        {lower, DiscKind::Folder, lower, true},
        {lower + "/video_ts", DiscKind::Folder, lower, true},
        {lower + "/video_ts/vts_01_1.vob", DiscKind::Folder, lower, true},
        {"/dev/null", DiscKind::None, "/dev/null", false},
        {temp.file("missing.iso"), DiscKind::None, temp.file("missing.iso"), false},
        {temp.file("missing/VIDEO_TS"), DiscKind::None, temp.file("missing/VIDEO_TS"), false},
        {"\x01?*nonsense", DiscKind::None, QDir::current().absoluteFilePath("\x01?*nonsense"), false},
        {QString(), DiscKind::None, QString(), false},
    };
    for (const Case& c : cases) {
        const DiscSource s = ResolveDisc(c.path);
        EXPECT_EQ(int(s.kind), int(c.kind)) << c.path.toStdString();
        EXPECT_EQ(s.path, c.resolved) << c.path.toStdString();
        EXPECT_EQ(s.ok(), c.ok) << c.path.toStdString() << ": " << s.problem.toStdString();
        EXPECT_EQ(s.problem.isEmpty(), c.ok) << c.path.toStdString();
    }

    // A relative path is made absolute.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(kFixtures));
    const DiscSource relative = ResolveDisc("movie/VIDEO_TS");
    QDir::setCurrent(before);
    EXPECT_EQ(relative.path, movie);
    EXPECT_TRUE(relative.ok());

    if (node.isEmpty())
        GTEST_SKIP() << "this system does not let the test make a device node";
    const DiscSource device = ResolveDisc(node);
    EXPECT_EQ(int(device.kind), int(DiscKind::Device));
    EXPECT_EQ(device.path, node);
    EXPECT_TRUE(device.ok()) << "a drive is left to the player";
}

TEST(DiscLabel, AnImageNamesItsVolumeAFolderItsName)
{
    TempFolder t;
    t.write("films/Holiday 2019/VIDEO_TS/VIDEO_TS.IFO", "x");
    t.write("films/Lower/video_ts/VIDEO_TS.IFO", "x");
    const QString holiday = t.file("films/Holiday 2019");

    struct Case { QString path; QString label; };
    const Case cases[] = {
        {holiday, "Holiday 2019"},
        {holiday + "/", "Holiday 2019"},
        {holiday + "/VIDEO_TS", "Holiday 2019"}, // the VIDEO_TS folder itself: its parent
        {holiday + "/VIDEO_TS/", "Holiday 2019"},
        {holiday + "/VIDEO_TS/VIDEO_TS.IFO", "Holiday 2019"}, // a file inside it: the disc folder
        {t.file("films/Lower/video_ts"), "Lower"},
        {kFixtures + "/movie.iso", "MOVIE"},
        {kFixtures + "/nav.iso", "NAV"},
        {kFixtures + "/movie", "movie"},
        {t.file("films/none.iso"), ""},
        {"/dev/null", ""},
        {QString(), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DiscLabel(ResolveDisc(c.path)), c.label) << c.path.toStdString();
}

// A real block device holding a disc: the ISO attached to a loop device.
// It needs root and a free loop device; elsewhere the test says why it skips.
TEST(ResolveDisc, ADriveDeviceIsReadLikeTheDiscInIt)
{
    QProcess attach;
    attach.start("losetup", {"--find", "--show", "--read-only", kFixtures + "/ntsc.iso"});
    if (!attach.waitForFinished(10000) || attach.exitCode() != 0)
        GTEST_SKIP() << "no loop device: " << attach.readAllStandardError().toStdString();
    const QString device = QString::fromLocal8Bit(attach.readAllStandardOutput()).trimmed();
    struct Detach {
        QString device;
        ~Detach() { QProcess::execute("losetup", {"--detach", device}); }
    } detach{device};

    const DiscSource source = ResolveDisc(device);
    EXPECT_EQ(int(source.kind), int(DiscKind::Device));
    EXPECT_TRUE(source.ok());
    EXPECT_EQ(DiscLabel(source), "NTSC");
    const DiscStructure disc = ReadDiscStructure(source.path);
    ASSERT_TRUE(disc.ok()) << disc.detail.toStdString();
    ASSERT_EQ(disc.titles.size(), 1);
    EXPECT_EQ(disc.titles[0].frameCount, 300);
}

} // namespace
