#include "playback/discaddress.h"
#include "tempfolder.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace framelift;
using framelift::test::TempFolder;

namespace {

QByteArray Image(const QString& name)
{
    QFile f(QStringLiteral(FRAMELIFT_FIXTURE_DIR "/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(DiscAddressTest, TheDriveNameFollowsTheScheme)
{
    EXPECT_EQ(DiscPathFromAddress("dvd:///dev/sr0"), "/dev/sr0");
    EXPECT_EQ(DiscPathFromAddress("DVD:///tmp/a b.iso"), "/tmp/a b.iso");
    EXPECT_TRUE(DiscPathFromAddress("file:///dev/sr0").isNull());
    EXPECT_TRUE(DiscPathFromAddress("/dev/sr0").isNull());
    // Characters libVLC would read as title, chapter or escapes stay in the name.
    EXPECT_EQ(DiscMrl("/tmp/My #1 50%.iso"), "dvd:///tmp/My%20%231%2050%25.iso");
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
        {QStringLiteral(FRAMELIFT_FIXTURE_DIR "/movie"), true},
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
        EXPECT_EQ(DiscPathProblem(c.path).isEmpty(), c.playable) << c.path.toStdString() << ": "
                                                                  << DiscPathProblem(c.path).toStdString();
}

} // namespace
