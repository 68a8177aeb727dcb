// The file layer of the program's own files, on real FIFOs, device nodes,
// sockets, folders, links and a disk that fills up.
#include "system/ownfile.h"
#include "system/pathbytes.h"

#include "ownfiletypes.h"
#include "tempfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace framelift;
using namespace framelift::test;

namespace {

// Time in milliseconds each call on a special file gets to return; a blocking open of a FIFO with
// no other end would never return.
constexpr int kNoHangMs = 5000;

// The kind's name as text, to look for in the reason a refused read gives.
QString Kind(SpecialKind k) { return QString::fromLatin1(KindName(k)); }

} // namespace

TEST(OwnFile, SpecialFilesAreNeitherReadNorWrittenNorWaitedOn)
{
    // Each kind is made as Config.cfg in a fresh folder, so one kind's leftovers cannot affect the
    // next.
    for (SpecialKind kind : kSpecialKinds) {
        SCOPED_TRACE(KindName(kind));
        TempFolder dir;
        const QString special = dir.file("Config.cfg");
        ASSERT_TRUE(MakeSpecial(special, kind));
        // The same through a link: a link is followed, and its end decides.
        const QString link = dir.file("linked.cfg");
        ASSERT_TRUE(QFile::link(special, link));
        for (const QString& path : {special, link}) {
            SCOPED_TRACE(path.toStdString());
            // A read must refuse with NotRegular, return no bytes and say in its reason what it
            // found: "folder" for a folder, the kind's own name otherwise.
            EXPECT_TRUE(FinishesWithin(kNoHangMs, [&] {
                const OwnFileRead read = ReadOwnFile(path, 1 << 20);
                return read.status == OwnFileStatus::NotRegular && read.bytes.isEmpty()
                    && read.reason.contains(kind == SpecialKind::Folder ? "folder" : Kind(kind));
            }));
            EXPECT_FALSE(IsOwnRegularFile(path));
            // The replace must fail and give that reason, and the append must fail, each within
            // the time limit.
            EXPECT_TRUE(FinishesWithin(kNoHangMs, [&] {
                QString reason;
                return !ReplaceOwnFile(path, "0\r\nC:\\\r\n", &reason) && reason.contains("not a regular file");
            }));
            EXPECT_TRUE(FinishesWithin(kNoHangMs, [&] { return !AppendOwnFile(path, " 9.5 \r\n"); }));
            // The special file must still be of its kind after the refused writes, and the link
            // must still be a link.
            EXPECT_EQ(TypeOf(special), TypeOf(kind)) << "left untouched";
            EXPECT_TRUE(QFileInfo(link).isSymLink());
        }
        // Listing hidden and system entries too catches any temporary file a refused replace might
        // have left.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                  QStringList({"Config.cfg", "linked.cfg"}))
            << "no temporary file is left";
    }
}

TEST(OwnFile, AFifoWithAReaderGetsNothingWritten)
{
    TempFolder dir;
    const QString fifo = dir.file("logerror.txt");
    ASSERT_TRUE(MakeSpecial(fifo, SpecialKind::Fifo));
    // With O_NONBLOCK the open for reading returns at once even with no writer. With this reader
    // present, a writer's open could succeed, so the refusal below comes from the file's type and
    // not from a failed open.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_FALSE(AppendOwnFile(fifo, " 9.5 \r\n 8 \r\n"));
    EXPECT_FALSE(ReplaceOwnFile(fifo, "x"));
    char buffer[16];
    // With nothing written and no writer left, a non-blocking read returns 0 or fails, never a
    // positive count.
    EXPECT_LE(::read(reader, buffer, sizeof buffer), 0) << "nothing went into the FIFO";
    ::close(reader);
}

TEST(OwnFile, ALinkToAFileIsFollowedAndKept)
{
    TempFolder dir;
    dir.write("dotfiles/Config.cfg", "old");
    ASSERT_TRUE(QFile::setPermissions(dir.file("dotfiles/Config.cfg"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QString link = dir.file("Config.cfg");
    // The link target is relative, so it is resolved against the link's own folder.
    ASSERT_TRUE(QFile::link("dotfiles/Config.cfg", link)); // a relative link

    const OwnFileRead read = ReadOwnFile(link, 100);
    EXPECT_TRUE(read.ok());
    EXPECT_EQ(read.bytes, "old");
    EXPECT_TRUE(read.atEnd);

    QString reason;
    ASSERT_TRUE(ReplaceOwnFile(link, "new contents", &reason)) << reason.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link stays a link";
    EXPECT_EQ(dir.read("dotfiles/Config.cfg"), "new contents");
    // A replace keeps the target's mode. QFile also reports ReadUser and WriteUser because the
    // test process owns the file.
    EXPECT_EQ(QFile::permissions(dir.file("dotfiles/Config.cfg")),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup)
        << "the permissions stay";

    ASSERT_TRUE(AppendOwnFile(link, ", more"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(dir.read("dotfiles/Config.cfg"), "new contents, more");
    // Only the target remains in dotfiles, so neither the replace nor the append left a side file
    // next to it.
    EXPECT_EQ(QDir(dir.file("dotfiles")).entryList(QDir::Files | QDir::Hidden), QStringList{"Config.cfg"});

    // A link to nothing yet: the file is made where it points.
    ASSERT_TRUE(QFile::link("dotfiles/Preferences.ini", dir.file("Preferences.ini")));
    ASSERT_TRUE(ReplaceOwnFile(dir.file("Preferences.ini"), "[x]\n"));
    EXPECT_TRUE(QFileInfo(dir.file("Preferences.ini")).isSymLink());
    EXPECT_EQ(dir.read("dotfiles/Preferences.ini"), "[x]\n");
}

TEST(OwnFile, MissingFilesAndFolders)
{
    TempFolder dir;
    const OwnFileRead missing = ReadOwnFile(dir.file("none"), 100);
    EXPECT_EQ(missing.status, OwnFileStatus::Missing);
    // An append to a missing file creates it, and the second append adds to it rather than
    // replacing it.
    EXPECT_TRUE(AppendOwnFile(dir.file("new.txt"), "a"));
    EXPECT_TRUE(AppendOwnFile(dir.file("new.txt"), "b"));
    EXPECT_EQ(dir.read("new.txt"), "ab");
    // A file made by a replace gets the mode any new file gets.
    ASSERT_TRUE(ReplaceOwnFile(dir.file("Config.cfg"), "x"));
    // umask can only be read by setting it, so it is set to 0 and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.file("Config.cfg")).constData(), &st), 0);
    // For example, a mask of 022 gives 0644.
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
    QString reason;
    // A missing parent folder is not created: both calls fail, and the replace gives a reason.
    EXPECT_FALSE(ReplaceOwnFile(dir.file("no/such/folder/Config.cfg"), "x", &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(AppendOwnFile(dir.file("no/such/folder/errorlog.txt"), "x"));
}

TEST(OwnFile, ALongLineIsReadNoFurtherThanTheFormatNeeds)
{
    TempFolder dir;
    dir.write("Config.cfg", "0\r\n" + QByteArray(1 << 20, 'L') + "\r\n");
    int asked = 0;
    // A format that is satisfied by its first line.
    const OwnFileRead first = ReadOwnFile(dir.file("Config.cfg"), 4 << 20, [&](const QByteArray& bytes, bool) {
        ++asked;
        return bytes.contains('\n');
    });
    EXPECT_TRUE(first.ok());
    EXPECT_EQ(asked, 1);
    // The read stops after its first chunk of at most 4096 bytes, well short of the 1 MiB line.
    EXPECT_LE(first.bytes.size(), 4096);
    EXPECT_FALSE(first.atEnd);

    // A format that needs the long line stops at the limit.
    const OwnFileRead limited = ReadOwnFile(dir.file("Config.cfg"), 100000, [](const QByteArray&, bool) { return false; });
    EXPECT_EQ(limited.bytes.size(), 100000);
    EXPECT_FALSE(limited.atEnd);
    const OwnFileRead whole = ReadOwnFile(dir.file("Config.cfg"), 4 << 20);
    // With no callback and a 4 MiB limit the whole file is read: 3 bytes of "0\r\n", the 1 MiB
    // line, and its 2-byte line break.
    EXPECT_EQ(whole.bytes.size(), (1 << 20) + 5);
    EXPECT_TRUE(whole.atEnd);
}

TEST(OwnFile, AShortAppendIsTakenBack)
{
    TempFolder dir;
    dir.write("logerror.txt", " 9.5 \r\n 8 \r\n 428 \r\n 321 \r\n");
    {
        // The file holds 26 bytes and the record adds 26 more. Under a 40-byte limit only 14 of
        // them could land, so the append must fail and remove what it wrote.
        FileSizeLimit limit(40); // room for a part of the next record only
        QString reason;
        EXPECT_FALSE(AppendOwnFile(dir.file("logerror.txt"), " 7.5 \r\n 8 \r\n 432 \r\n 324 \r\n", &reason));
        EXPECT_FALSE(reason.isEmpty());
    }
    EXPECT_EQ(dir.read("logerror.txt"), " 9.5 \r\n 8 \r\n 428 \r\n 321 \r\n") << "whole records only";
    // Outside the block the limit no longer holds, so a 7-byte record appends right after the old
    // end.
    EXPECT_TRUE(AppendOwnFile(dir.file("logerror.txt"), " 7.5 \r\n"));
    EXPECT_EQ(dir.read("logerror.txt"), " 9.5 \r\n 8 \r\n 428 \r\n 321 \r\n 7.5 \r\n");
}

TEST(OwnFile, AFullDiskDropsWholeRecordsOnly)
{
    TempFolder dir;
    SmallDisk disk(dir.file("disk"), 16);
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a tmpfs needs root";
    const QString log = dir.file("disk/logerror.txt");
    // One page all but 6 bytes, then nothing left on the disk: the next
    // record fits only in part.
    const QByteArray start(4090, 'x');
    ASSERT_TRUE(AppendOwnFile(log, start));
    ASSERT_GT(disk.fill("filler"), 0);
    const QByteArray record = " 9.5 \r\n 8 \r\n 428 \r\n 321 \r\n";
    QString reason;
    EXPECT_FALSE(AppendOwnFile(log, record, &reason));
    // Worked numbers: 4090 bytes before, then a 26-byte record of which only part could land. The
    // size must be back at exactly 4090.
    EXPECT_EQ(QFileInfo(log).size(), start.size()) << "the torn part was taken back";
    ASSERT_TRUE(QFile::remove(dir.file("disk/filler")));
    // Once the filler is removed there is room again, and the same record appends whole.
    EXPECT_TRUE(AppendOwnFile(log, record));
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), start + record);
}

TEST(OwnFile, ReplaceLeavesTheOldFileWholeWhenTheNewOneCannotBeWritten)
{
    TempFolder dir;
    dir.write("Config.cfg", "old settings");
    {
        // A 4-byte limit is below both the old 12 bytes and the new 20, so the new contents cannot
        // be written at all.
        FileSizeLimit limit(4);
        EXPECT_FALSE(ReplaceOwnFile(dir.file("Config.cfg"), "new settings, longer"));
    }
    EXPECT_EQ(dir.read("Config.cfg"), "old settings");
    // Only Config.cfg remains, so the failed replace left no partial file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Config.cfg"});
}

TEST(OwnFile, BackUpCopiesTheFileAndRefusesSpecialBackups)
{
    TempFolder dir;
    // The explicit length keeps the NUL after "damaged", so the copy is checked byte for byte past
    // it.
    dir.write("Config.cfg", QByteArray("damaged\0settings", 16));
    dir.write("Config.cfg.bak", "an older backup");
    // An existing backup is overwritten with the source's bytes, and the source is left as it was.
    ASSERT_TRUE(BackUpOwnFile(dir.file("Config.cfg"), dir.file("Config.cfg.bak")));
    EXPECT_EQ(dir.read("Config.cfg.bak"), QByteArray("damaged\0settings", 16));
    EXPECT_EQ(dir.read("Config.cfg"), QByteArray("damaged\0settings", 16));

    for (SpecialKind kind : kSpecialKinds) {
        SCOPED_TRACE(KindName(kind));
        TempFolder other;
        other.write("Config.cfg", "x");
        // A special file in the backup's place makes the backup fail quickly, and it is not
        // replaced by a regular file.
        ASSERT_TRUE(MakeSpecial(other.file("Config.cfg.bak"), kind));
        EXPECT_TRUE(FinishesWithin(kNoHangMs, [&] {
            return !BackUpOwnFile(other.file("Config.cfg"), other.file("Config.cfg.bak"));
        }));
        EXPECT_EQ(TypeOf(other.file("Config.cfg.bak")), TypeOf(kind));
    }
}

// The manifest's way of appending: the header once, however many append at
// once, every record whole, a torn last line closed first, and a name that
// is not UTF-8 used by its own bytes.
TEST(OwnFile, SharedRecordsGetOneHeaderAndEachALineOfItsOwn)
{
    TempFolder dir;
    const QString path = dir.file("manifest.csv");
    constexpr int kThreads = 4, kRecords = 50;
    std::vector<std::thread> threads;
    std::atomic<int> failed{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRecords; ++i) {
                // Each record starts with its thread number and carries 100 to 149 x's, so a
                // record cut short or mixed with another shows up as a wrong field count or a
                // stray character.
                const QByteArray record = QByteArray::number(t) + ',' + QByteArray(100 + i, 'x') + "\r\n";
                if (!AppendSharedRecord(path, record, "head\r\n"))
                    ++failed;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failed, 0);
    const QList<QByteArray> lines = dir.read("manifest.csv").split('\n');
    // 1 header plus 4 × 50 = 200 records, plus the empty piece after the last "\n", gives 202
    // pieces; a second header or two merged records would change the count.
    ASSERT_EQ(lines.size(), 1 + kThreads * kRecords + 1); // the last is empty, after the final line break
    EXPECT_EQ(lines.first(), "head\r");
    QMap<QByteArray, int> perThread;
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split(',');
        // Two fields per line means no two records shared a line.
        ASSERT_EQ(fields.size(), 2) << lines[i].toStdString();
        // The second field must be x's followed only by the "\r" that splitting on "\n" leaves
        // behind.
        EXPECT_TRUE(fields[1].endsWith('\r') && fields[1].count('x') == fields[1].size() - 1) << lines[i].toStdString();
        ++perThread[fields[0]];
    }
    // Each thread's fifty records are all present, none lost to another writer.
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(perThread.value(QByteArray::number(t)), kRecords) << t;

    // A last line torn by a crash is closed before the next record.
    dir.write("torn.csv", "head\r\na,b");
    ASSERT_TRUE(AppendSharedRecord(dir.file("torn.csv"), "c,d\r\n", "head\r\n"));
    // "a,b" gets its missing "\r\n" before the new record, and the header is not written again.
    EXPECT_EQ(dir.read("torn.csv"), "head\r\na,b\r\nc,d\r\n");

    // A folder whose name is not UTF-8 (a Latin-1 byte) is the folder its bytes name.
    const QByteArray odd = QFile::encodeName(dir.path()) + "/d\xe9";
    ASSERT_EQ(::mkdir(odd.constData(), 0755), 0);
    // The path built from the raw bytes must reach that same folder, which the stat on the bytes
    // and the read-back below confirm.
    ASSERT_TRUE(AppendSharedRecord(PathFromBytes(odd) + "/m.csv", "1\r\n", "h\r\n"));
    struct stat st {};
    EXPECT_EQ(::stat((odd + "/m.csv").constData(), &st), 0) << "written where the bytes say";
    // 6 bytes: the 3-byte header "h\r\n" and the 3-byte record "1\r\n".
    EXPECT_EQ(st.st_size, 6);
    EXPECT_EQ(ReadOwnFile(PathFromBytes(odd) + "/m.csv", 100).bytes, "h\r\n1\r\n");
    ::unlink((odd + "/m.csv").constData()); // names Qt cannot spell to remove
    ::rmdir(odd.constData());

    // A FIFO in its place is never written or waited on.
    ASSERT_TRUE(MakeSpecial(dir.file("fifo.csv"), SpecialKind::Fifo));
    EXPECT_TRUE(FinishesWithin(kNoHangMs, [&] { return !AppendSharedRecord(dir.file("fifo.csv"), "1\r\n", "h\r\n"); }));
}
