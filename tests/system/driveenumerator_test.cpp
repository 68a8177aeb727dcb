// Drive listing over a fake sysfs tree whose devices are ISO images authored
// with genisoimage, and label reading through libblkid on real images.
#include "system/driveenumerator.h"

#include "support/tempfolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <sys/stat.h>

using framelift::DiscLabelFromCaption;
using framelift::DriveSource;
using framelift::ListOpticalDrives;
using framelift::NaturalLess;
using framelift::ReadVolumeLabel;
using framelift::test::TempFolder;

namespace {

const QString kNoDisc = QStringLiteral("<Please insert a DVD>");

bool HaveGenisoimage()
{
    return !QStandardPaths::findExecutable(QStringLiteral("genisoimage")).isEmpty();
}

// Authors a tiny ISO image labelled `label` into `folder` and returns its path.
QString MakeIso(const TempFolder& folder, const QString& name, const QString& label,
                const QStringList& extra = {})
{
    const QString content = folder.file(name + QStringLiteral(".content"));
    folder.write(name + QStringLiteral(".content/readme.txt"), "a disc\n");
    const QString iso = folder.file(name + QStringLiteral(".iso"));
    QProcess p;
    QStringList args{QStringLiteral("-quiet"), QStringLiteral("-V"), label};
    args << extra << QStringLiteral("-o") << iso << content;
    p.start(QStringLiteral("genisoimage"), args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return iso;
}

// Writes raw bytes over the volume identifier of the ISO 9660 primary volume
// descriptor (sector 16, offset 40, 32 bytes padded with spaces): labels no
// authoring tool would write, as a hostile disc could carry them.
bool PatchIsoLabel(const QString& iso, const QByteArray& label)
{
    QFile f(iso);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(16 * 2048 + 40))
        return false;
    QByteArray field = label.left(32);
    field.append(QByteArray(32 - field.size(), ' '));
    return f.write(field) == 32;
}

// A fake /sys/class/block and /dev: each drive is a sysfs entry with a
// device/type file and, when it holds a disc, a device node linked to an image.
class FakeMachine {
public:
    DriveSource source() const { return {tmp.file("sys"), tmp.file("dev")}; }
    QString dev(const QString& name) const { return tmp.file("dev") + u'/' + name; }

    void addBlock(const QString& name, const QByteArray& type) const
    {
        QDir().mkpath(tmp.file("sys/" + name));
        if (!type.isNull())
            tmp.write("sys/" + name + "/device/type", type);
        QDir().mkpath(tmp.file("dev"));
    }
    // An optical drive holding the image (a symbolic link, as /dev nodes are).
    void addDisc(const QString& name, const QString& image) const
    {
        addBlock(name, "5\n");
        QFile::link(image, dev(name));
    }
    // An optical drive that opens but has no readable medium.
    void addEmptyDrive(const QString& name) const
    {
        addBlock(name, "5\n");
        tmp.write("dev/" + name, QByteArray());
    }

    TempFolder tmp;
};

TEST(ListOpticalDrives, NoOpticalDriveGivesZeroEmptyCaptionsAndNamesUntouched)
{
    FakeMachine m;
    m.addBlock("sda", "0\n");      // a hard disk
    m.addBlock("sdb", "7\n");      // optical memory device, not a CD/DVD drive
    m.addBlock("loop0", QByteArray()); // no device/type at all
    m.addBlock("sda1", QByteArray());
    QStringList captions{"left over (/dev/sr9)"};
    QStringList names{"/dev/sr9", "/dev/sr8"};

    EXPECT_EQ(ListOpticalDrives(captions, names, kNoDisc, m.source()), 0);
    EXPECT_TRUE(captions.isEmpty());
    EXPECT_EQ(names, (QStringList{"/dev/sr9", "/dev/sr8"}));

    // A machine without the sysfs folder at all lists nothing as well.
    DriveSource missing{m.tmp.file("nowhere"), m.tmp.file("dev")};
    EXPECT_EQ(ListOpticalDrives(captions, names, kNoDisc, missing), 0);
    EXPECT_TRUE(captions.isEmpty());
}

TEST(ListOpticalDrives, DiscAndEmptyDriveGiveLabelAndNoDiscCaptions)
{
    if (!HaveGenisoimage())
        GTEST_SKIP() << "genisoimage is not installed";
    FakeMachine m;
    const QString iso = MakeIso(m.tmp, "movie", "MOVIE");
    ASSERT_FALSE(iso.isEmpty());
    m.addDisc("sr0", iso);
    m.addEmptyDrive("sr1");
    m.addBlock("sda", "0\n");
    QStringList captions;
    // Names from an earlier, longer listing: the readable drive's entry is
    // rewritten, the empty drive's is kept, the surplus goes.
    QStringList names{"old0", "old1", "old2"};

    ASSERT_EQ(ListOpticalDrives(captions, names, kNoDisc, m.source()), 2);
    EXPECT_EQ(captions, (QStringList{"MOVIE (" + m.dev("sr0") + ")",
                                     kNoDisc + " (" + m.dev("sr1") + ")"}));
    EXPECT_EQ(names, (QStringList{m.dev("sr0"), "old1"}));

    // Starting from no names, the empty drive's entry exists but stays empty.
    QStringList fresh;
    ASSERT_EQ(ListOpticalDrives(captions, fresh, kNoDisc, m.source()), 2);
    EXPECT_EQ(fresh, (QStringList{m.dev("sr0"), QString()}));
}

TEST(ListOpticalDrives, DrivesComeInNaturalNameOrderAndOnlyTypeFiveCounts)
{
    FakeMachine m;
    for (const char* name : {"sr10", "sr2", "sr1"})
        m.addEmptyDrive(name);
    m.addBlock("sr3", " 5 \n");    // sysfs pads nothing, but whitespace is harmless
    m.addBlock("sr4", "15\n");     // not a CD/DVD drive
    m.addBlock("sr5", "x\n");
    m.addBlock("nvme0n1", QByteArray());
    QStringList captions;
    QStringList names;

    ASSERT_EQ(ListOpticalDrives(captions, names, "-", m.source()), 4);
    EXPECT_EQ(captions, (QStringList{"- (" + m.dev("sr1") + ")", "- (" + m.dev("sr2") + ")",
                                     "- (" + m.dev("sr3") + ")", "- (" + m.dev("sr10") + ")"}));
    EXPECT_EQ(names, (QStringList{"", "", "", ""}));
}

TEST(NaturalLess, NumbersCompareByValue)
{
    struct Case { const char* a; const char* b; bool less; };
    const Case cases[] = {
        {"sr2", "sr10", true}, {"sr10", "sr2", false}, {"sr9", "sr10", true},
        {"sr1", "sr2", true},  {"sr1", "sr1", false},  {"sda", "sdb", true},
        {"sr", "sr0", true},   {"sr02", "sr10", true}, {"hdc", "sr0", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NaturalLess(c.a, c.b), c.less) << c.a << " < " << c.b;
}

TEST(ReadVolumeLabel, DiscImagesAndUnreadableDevices)
{
    if (!HaveGenisoimage())
        GTEST_SKIP() << "genisoimage is not installed";
    TempFolder t;
    const QString movie = MakeIso(t, "movie", "MOVIE");
    const QString udf = MakeIso(t, "udf", "UDF_MOVIE", {"-udf"});
    const QString joliet = MakeIso(t, "joliet", "Café Noir", {"-J", "-input-charset", "utf-8"});
    const QString unlabelled = MakeIso(t, "unlabelled", "");
    t.write("blank.img", QByteArray(1 << 20, '\0'));
    t.write("empty.img", QByteArray());
    QDir().mkpath(t.file("folder"));
    // Neither a device nor an image, and nothing ever writes to it: no disc, no wait.
    ASSERT_EQ(::mkfifo(QFile::encodeName(t.file("fifo")).constData(), 0600), 0);

    struct Case { QString path; bool ok; QString label; };
    const Case cases[] = {
        {movie, true, "MOVIE"},
        {udf, true, "UDF_MOVIE"},          // UDF bridge disc, as DVD-Video discs are
        {joliet, true, "Café Noir"},
        {unlabelled, true, ""},            // a disc without a label is still a disc
        {t.file("blank.img"), false, ""},  // a medium without a disc file system
        {t.file("empty.img"), false, ""},  // opens, but nothing to read: no disc
        {t.file("missing"), false, ""},
        {t.file("folder"), false, ""},
        {t.file("fifo"), false, ""},
        {QString(), false, ""},
    };
    for (const Case& c : cases) {
        bool ok = !c.ok;
        EXPECT_EQ(ReadVolumeLabel(c.path, &ok), c.label) << c.path.toStdString();
        EXPECT_EQ(ok, c.ok) << c.path.toStdString();
    }
}

TEST(ReadVolumeLabel, HostileLabelsAreReturnedAsRead)
{
    if (!HaveGenisoimage())
        GTEST_SKIP() << "genisoimage is not installed";
    FakeMachine m;
    const QString dots = MakeIso(m.tmp, "dots", "X");
    const QString bytes = MakeIso(m.tmp, "bytes", "X");
    ASSERT_TRUE(PatchIsoLabel(dots, "../../etc/passwd"));
    ASSERT_TRUE(PatchIsoLabel(bytes, "BAD\xff\xfeNAME"));

    bool ok = false;
    EXPECT_EQ(ReadVolumeLabel(dots, &ok), "../../etc/passwd");
    EXPECT_TRUE(ok);
    // Invalid UTF-8 is replaced, never dropped silently into a shorter name.
    const QString decoded = ReadVolumeLabel(bytes, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(decoded.startsWith("BAD")) << decoded.toStdString();
    EXPECT_TRUE(decoded.contains(QChar::ReplacementCharacter)) << decoded.toStdString();
    EXPECT_TRUE(decoded.endsWith("NAME")) << decoded.toStdString();

    // The listing carries the label unchanged; the drive name stays the device.
    m.addDisc("sr0", dots);
    QStringList captions;
    QStringList names;
    ASSERT_EQ(ListOpticalDrives(captions, names, kNoDisc, m.source()), 1);
    EXPECT_EQ(captions.first(), "../../etc/passwd (" + m.dev("sr0") + ")");
    EXPECT_EQ(DiscLabelFromCaption(captions.first(), names.first()), "../../etc/passwd");
}

TEST(DiscLabelFromCaption, RemovesExactlyTheDriveSuffix)
{
    struct Case { const char* caption; const char* drive; const char* label; };
    const Case cases[] = {
        {"MOVIE (/dev/sr0)", "/dev/sr0", "MOVIE"},
        {" (/dev/sr0)", "/dev/sr0", ""},                         // a disc with an empty label
        {"A (B) (/dev/sr10)", "/dev/sr10", "A (B)"},             // parentheses in the label stay
        {"(/dev/sr0)", "/dev/sr0", ""},                          // shorter than the suffix
        {"", "/dev/sr0", ""},
        {"MOVIE (D:)", "D:", "MOVIE"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DiscLabelFromCaption(c.caption, c.drive), c.label) << c.caption;
}

} // namespace
