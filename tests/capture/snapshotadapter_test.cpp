// The player-variable way of asking for a snapshot: the options are parsed
// once into a typed target, and a bound key press submits one typed request
// with the frame source's picture and what it knows of it.
#include "capture/framesource.h"
#include "capture/imagemetadata.h"
#include "capture/imagewriter.h"
#include "capture/snapshotadapter.h"
#include "tempfolder.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace framelift;
using framelift::test::TempFolder;

namespace {

// A frame source with a picture the test can set and clear. Each CurrentFrame call adds one to
// asked, so the first request comes back as frame 1000 + 1 = 1001, and the metadata check below
// expects exactly that. The frame reports 768x576 while the picture is 720x576, so the saved
// file's size shows which of the two sizes the writer used.
class StillSource : public FrameSource {
public:
    std::shared_ptr<const QImage> image;
    int asked = 0;
    DecodedFrame CurrentFrame() override
    {
        ++asked;
        // The metadata checks below read 2 back as the title, 1000 + asked as the frame, 3 as the
        // chapter and the string as the timecode.
        FrameInfo info{2, 1000 + asked, 3, "00:00:40:01", false};
        return {image, QSize(768, 576), info};
    }
};

} // namespace

TEST(SnapshotAdapter, OptionsBecomeATypedTarget)
{
    // Each row pairs raw options with the target they must parse to. Options that say nothing
    // about path, prefix or format are dropped, such as snapshot-sequential. A leading ':' is
    // accepted. Only the first '=' splits, so "/p=q" survives. JPG and jpeg both mean Jpeg, while
    // bmp and an absent format fall back to Png. An empty list gives a default-built target.
    const struct {
        QStringList options;
        SnapshotTarget expected;
    } cases[] = {
        {{"snapshot-prefix=IMG_", "snapshot-path=/media/p/MOVIE Images", "snapshot-format=PNG", "snapshot-sequential",
          "no-snapshot-preview"},
         {"/media/p/MOVIE Images", "IMG_", ImageFormat::Png}},
        {{"snapshot-format=JPG", "snapshot-path=/x", "snapshot-prefix="}, {"/x", "", ImageFormat::Jpeg}},
        {{":snapshot-format=jpeg", ":snapshot-path=/y", ":snapshot-prefix=a b"}, {"/y", "a b", ImageFormat::Jpeg}},
        {{"snapshot-path=/p=q", "snapshot-format=bmp"}, {"/p=q", "", ImageFormat::Png}},
        {{"snapshot-path=/media//x/ Images"}, {"/media//x/ Images", "", ImageFormat::Png}}, // as it stands
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseSnapshotOptions(c.options), c.expected) << c.options.join(' ').toStdString();
}

TEST(SnapshotAdapter, TheBoundKeySavesTheSourcesFrameWithItsMetadata)
{
    TempFolder dir;
    QImage picture(720, 576, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    StillSource source;
    source.image = std::make_shared<const QImage>(picture);
    ImageWriter writer;
    SnapshotAdapter adapter(source, writer);
    adapter.SetDiscLabel(QString::fromUtf8("Caf\xc3\xa9 \xe6\x98\xa0"));

    // Binding the key reports false, and a press before any options (the disc being added) is also
    // refused.
    EXPECT_FALSE(adapter.SetVariable("key-snapshot", 83)) << "binding takes nothing";
    EXPECT_FALSE(adapter.SetVariable("key-pressed", 83)) << "no disc added yet";
    adapter.SetOptions({"snapshot-prefix=shot", "snapshot-path=" + dir.path(), "snapshot-format=JPG",
                        "snapshot-sequential", "no-snapshot-preview"});
    EXPECT_FALSE(adapter.SetVariable("key-pressed", 84)) << "not the bound key";
    EXPECT_FALSE(adapter.SetVariable("volume", 83));
    // Only the bound key, after options are set, submits a request. The save finishes on the
    // writer, so the test waits for it before it opens the file.
    EXPECT_TRUE(adapter.SetVariable("key-pressed", 83));
    ASSERT_TRUE(writer.waitForDone(10000));
    // The name is the prefix, a five-digit counter starting at 1, and an extension taken from the
    // JPG format.
    QFile f(dir.file("shot00001.jpg"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const ImageMetadata m = ReadImageMetadata(f.readAll());
    EXPECT_EQ(MetadataValue(m, "Framelift Frame"), "1001");
    EXPECT_EQ(MetadataValue(m, "Framelift Title"), "2");
    EXPECT_EQ(MetadataValue(m, "Framelift Chapter"), "3");
    EXPECT_EQ(MetadataValue(m, "Framelift Timecode"), "00:00:40:01");
    EXPECT_EQ(MetadataValue(m, "Framelift Disc"), QString::fromUtf8("Caf\xc3\xa9 \xe6\x98\xa0")) << "the label as read";
    // The file has the frame's 768x576 size, not the 720x576 of the stored picture.
    EXPECT_EQ(QImage(dir.file("shot00001.jpg")).size(), QSize(768, 576));

    // Clear drops the options, so the bound key is refused until options come back.
    adapter.Clear();
    EXPECT_FALSE(adapter.SetVariable("key-pressed", 83)) << "the disc was taken out";
    source.image.reset();
    adapter.SetOptions({"snapshot-path=" + dir.path()});
    EXPECT_FALSE(adapter.SetVariable("key-pressed", 83)) << "no picture on screen";
    // The source is asked only at the accepted press and at the press with no picture: the refused
    // presses before that never reach it.
    EXPECT_EQ(source.asked, 2);
}
