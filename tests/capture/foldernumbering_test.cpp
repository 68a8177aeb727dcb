// Folder numbering: names, the next number after the highest, the end at
// 99999, temporary files left by runs that died, and folders that move.
#include "capture/foldernumbering.h"
#include "tempfolder.h"

#include <QDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace framelift;
using framelift::test::TempFolder;

namespace {

// Lists every entry of the folder, hidden and system ones included, and sorts the names so whole
// listings can be compared with an expected list whatever order the directory gives.
QStringList entries(const QString& folder)
{
    // QDir::Hidden is needed because temporary names such as ".framelift-x-1.tmp" start with a
    // dot; without it a leftover temporary file would go unseen and the counts below would pass
    // wrongly.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Writes bytes as the writer does and commits them; the name, or "" with the failure.
QString save(FolderNumbering& n, const QString& folder, const QString& prefix, ImageFormat format,
             CaptureFailure* failure = nullptr)
{
    // One CaptureFailure is shared by both steps, so the caller sees whichever of writeTemporary
    // or commit failed; commit runs only when the temporary write gave a valid Pending.
    CaptureFailure f;
    FolderNumbering::Pending p = FolderNumbering::writeTemporary(folder, "image bytes", f);
    QString path;
    if (p.valid())
        path = n.commit(p, prefix, format, f);
    if (failure)
        *failure = f;
    // Only the bare file name comes back, so cases compare against names like "IMG_00001.png"; an
    // empty path from commit becomes an empty QString.
    return path.isEmpty() ? QString() : QFileInfo(path).fileName();
}

// A process id that certainly runs no more.
qint64 deadPid()
{
    // The child exits at once and waitpid reaps it, so no zombie keeps its pid alive for
    // TemporaryFileOwner's check.
    const pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

} // namespace

TEST(FolderNumbering, NamesHaveFiveDigitsAndTheFormatsExtension)
{
    EXPECT_EQ(CaptureFileName("IMG_", 1, ImageFormat::Png), "IMG_00001.png");
    EXPECT_EQ(CaptureFileName("IMG_", 42, ImageFormat::Jpeg), "IMG_00042.jpg");
    EXPECT_EQ(CaptureFileName("", 99999, ImageFormat::Png), "99999.png");
    // Only an exact prefix, five digits and a lowercase png or jpg extension give a number;
    // everything else gives 0. "IMG" as prefix fails because "_00001" is then not five digits, and
    // "..00003.png" shows the prefix is matched literally.
    const struct { const char* name; const char* prefix; int number; } cases[] = {
        {"IMG_00001.png", "IMG_", 1},     {"IMG_00042.jpg", "IMG_", 42},  {"IMG_99999.png", "IMG_", 99999},
        {"00007.png", "", 7},             {"..00003.png", "..", 3},        {"IMG_100000.png", "IMG_", 0},
        {"IMG_0001.png", "IMG_", 0},      {"IMG_00001.PNG", "IMG_", 0},    {"IMG_00001.gif", "IMG_", 0},
        {"IMG_0000a.png", "IMG_", 0},     {"img_00001.png", "IMG_", 0},    {"IMG_00001.png", "IMG", 0},
        {"XIMG_00001.png", "IMG_", 0},    {"IMG_00001.png.tmp", "IMG_", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImageNumberOf(c.name, c.prefix), c.number) << c.name << " / " << c.prefix;
}

TEST(FolderNumbering, TheNextNumberFollowsTheHighestImageOfThePrefix)
{
    const struct {
        QStringList existing;
        ImageFormat format;
        const char* expected;
    } cases[] = {
        {{}, ImageFormat::Png, "IMG_00001.png"},
        {{"IMG_00001.png", "IMG_00002.png"}, ImageFormat::Png, "IMG_00003.png"},
        // Gaps left by deletions are not filled: name order stays capture order.
        {{"IMG_00001.png", "IMG_00007.png"}, ImageFormat::Png, "IMG_00008.png"},
        {{"IMG_00007.png"}, ImageFormat::Png, "IMG_00008.png"},
        // Both formats share the numbers of a prefix.
        {{"IMG_00004.png"}, ImageFormat::Jpeg, "IMG_00005.jpg"},
        {{"IMG_00004.jpg", "IMG_00002.png"}, ImageFormat::Png, "IMG_00005.png"},
        // Other prefixes and other names do not count.
        {{"SHOT00009.png", "IMG_100000.png", "IMG_12.png", "notes.txt"}, ImageFormat::Png, "IMG_00001.png"},
        {{"IMG_99998.png"}, ImageFormat::Png, "IMG_99999.png"},
    };
    // Each case gets a fresh folder and a fresh FolderNumbering, so no counter carries over
    // between cases.
    for (const auto& c : cases) {
        TempFolder dir;
        for (const QString& name : c.existing)
            dir.write(name, "theirs");
        FolderNumbering n;
        EXPECT_EQ(save(n, dir.path(), "IMG_", c.format), c.expected) << c.existing.join(',').toStdString();
        for (const QString& name : c.existing)
            EXPECT_EQ(dir.read(name), "theirs") << "never overwritten";
        // Exactly one entry more than before: the committed image is there and its temporary file
        // is gone.
        EXPECT_EQ(entries(dir.path()).size(), c.existing.size() + 1) << "no temporary file left";
    }
}

TEST(FolderNumbering, After99999NothingMoreIsNumbered)
{
    TempFolder dir;
    // With 99999 taken, the next number would need six digits, so the save must refuse instead.
    dir.write("IMG_99999.png", "last");
    FolderNumbering n;
    CaptureFailure failure;
    EXPECT_EQ(save(n, dir.path(), "IMG_", ImageFormat::Jpeg, &failure), QString());
    EXPECT_EQ(failure.problem, SaveProblem::NumbersUsedUp);
    // The failure names the folder whose numbers ran out.
    EXPECT_EQ(failure.folder, dir.path());
    EXPECT_EQ(entries(dir.path()), QStringList{"IMG_99999.png"}) << "no six-digit name, no temporary file";
    // Another prefix in the same folder still has its numbers.
    EXPECT_EQ(save(n, dir.path(), "SHOT", ImageFormat::Png), "SHOT00001.png");
}

// After the first save the counter stands at 1; numbers 2 (jpg) and 3 (png) are then taken behind
// its back, so commit must look at the folder again and give 4, not 2.
TEST(FolderNumbering, ANameTakenBehindTheCounterIsSkipped)
{
    TempFolder dir;
    FolderNumbering n;
    EXPECT_EQ(save(n, dir.path(), "IMG_", ImageFormat::Jpeg), "IMG_00001.jpg");
    dir.write("IMG_00002.jpg", "another program's");
    dir.write("IMG_00003.png", "and another");
    EXPECT_EQ(save(n, dir.path(), "IMG_", ImageFormat::Jpeg), "IMG_00004.jpg");
    EXPECT_EQ(dir.read("IMG_00002.jpg"), "another program's");
}

TEST(FolderNumbering, ANumberTakenInTheOtherFormatIsTaken)
{
    // Another run saves the other format into the folder meanwhile: a
    // number is one image, whatever its extension.
    for (const ImageFormat format : {ImageFormat::Png, ImageFormat::Jpeg}) {
        // Labels each failure with the format of the loop round.
        SCOPED_TRACE(int(format));
        const QString mine = format == ImageFormat::Png ? ".png" : ".jpg";
        const QString other = format == ImageFormat::Png ? ".jpg" : ".png";
        TempFolder dir;
        FolderNumbering n;
        // Trace: mine takes 1; other takes 2, so mine gets 3; other takes 4 and 5, so mine gets 6.
        EXPECT_EQ(save(n, dir.path(), "IMG_", format), "IMG_00001" + mine);
        dir.write("IMG_00002" + other, "another run's");
        EXPECT_EQ(save(n, dir.path(), "IMG_", format), "IMG_00003" + mine);
        dir.write("IMG_00004" + other, "another run's");
        dir.write("IMG_00005" + other, "another run's");
        EXPECT_EQ(save(n, dir.path(), "IMG_", format), "IMG_00006" + mine);
        EXPECT_FALSE(dir.exists("IMG_00002" + mine));
        EXPECT_EQ(dir.read("IMG_00002" + other), "another run's");
    }
}

TEST(FolderNumbering, TemporaryFilesOfDeadRunsGoWhenTheFolderIsFirstUsed)
{
    TempFolder dir;
    // Three owners: a reaped child, the parent process, which still runs, and this process itself
    // even with a large serial.
    const QString dead = TemporaryFileName(deadPid(), 3);
    const QString living = TemporaryFileName(getppid(), 4); // the parent runs
    const QString ours = TemporaryFileName(getpid(), 999999);
    for (const QString& name : {dead, living, ours, QStringLiteral(".framelift-x-1.tmp"), QStringLiteral(".hidden")})
        dir.write(name, "left over");
    // The owner is read from the name; a non-numeric pid or an extension other than .tmp gives 0.
    EXPECT_GT(TemporaryFileOwner(dead), 0);
    EXPECT_EQ(TemporaryFileOwner(".framelift-x-1.tmp"), 0);
    EXPECT_EQ(TemporaryFileOwner(".framelift-12-3.png"), 0);
    FolderNumbering n;
    EXPECT_EQ(save(n, dir.path(), "IMG_", ImageFormat::Png), "IMG_00001.png");
    // Only the dead run's file is removed; the living and own runs' files, the unparsable name and
    // the unrelated hidden file stay.
    QStringList expected = {living, ours, QStringLiteral(".framelift-x-1.tmp"), QStringLiteral(".hidden"),
                            QStringLiteral("IMG_00001.png")};
    expected.sort();
    EXPECT_EQ(entries(dir.path()), expected);
}

TEST(FolderNumbering, AFolderMovedAwayBeforeTheRenameKeepsNothing)
{
    TempFolder root;
    const QString folder = root.file("MOVIE Images");
    ASSERT_TRUE(QDir().mkpath(folder));
    FolderNumbering n;
    CaptureFailure failure;
    FolderNumbering::Pending p = FolderNumbering::writeTemporary(folder, "bytes", failure);
    ASSERT_TRUE(p.valid());
    // The folder is renamed after the temporary file exists but before commit renames it into
    // place.
    ASSERT_TRUE(QDir().rename(folder, root.file("moved")));
    EXPECT_EQ(n.commit(p, "IMG_", ImageFormat::Png, failure), QString());
    EXPECT_EQ(failure.problem, SaveProblem::FolderMoved);
    // The moved folder is empty: the temporary file was removed along with reporting FolderMoved.
    EXPECT_EQ(entries(root.file("moved")), QStringList()) << "the temporary file went with the failure";
    // Made again under the old name, the folder numbers from its contents.
    ASSERT_TRUE(QDir().mkpath(folder));
    // The same FolderNumbering starts from 00001 again, because the recreated folder is empty.
    EXPECT_EQ(save(n, folder, "IMG_", ImageFormat::Png), "IMG_00001.png");
}

TEST(FolderNumbering, AFolderRemovedAndMadeAgainNumbersFromItsContents)
{
    // Twice over, because a file system may hand the freed inode straight back.
    TempFolder root;
    const QString folder = root.file("MOVIE Images");
    ASSERT_TRUE(QDir().mkpath(folder));
    FolderNumbering n;
    // Three saves leave this FolderNumbering's counter at 3 for the folder.
    for (int i = 0; i < 3; ++i)
        save(n, folder, "IMG_", ImageFormat::Jpeg);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(QDir(folder).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(folder));
        if (round == 1)
            root.write("MOVIE Images/IMG_00041.jpg", "kept by the user");
        // Round 0: the emptied folder restarts at 1, not 4. Round 1: the user's file 41 makes the
        // next numbers 42 and 43.
        EXPECT_EQ(save(n, folder, "IMG_", ImageFormat::Jpeg), round == 0 ? "IMG_00001.jpg" : "IMG_00042.jpg");
        EXPECT_EQ(save(n, folder, "IMG_", ImageFormat::Jpeg), round == 0 ? "IMG_00002.jpg" : "IMG_00043.jpg");
    }
}

TEST(FolderNumbering, MissingFoldersAreMadeOneLevelAtATime)
{
    TempFolder root;
    struct Case {
        QString folder;
        bool made;
        QString failedFolder;
        SaveProblem problem;
    };
    root.write("plain-file", "x");
    // One missing level (shots) is made along with the image folder; with two missing levels
    // nothing is made and the deepest missing parent is named; a path through or onto a plain file
    // reports NotAFolder for the requested folder.
    const Case cases[] = {
        {root.file("shots/MOVIE Images"), true, {}, SaveProblem::Other},            // snapshot folder made too
        {root.file("gone/shots/MOVIE Images"), false, root.file("gone/shots"), SaveProblem::FolderMissing},
        {root.file("plain-file/MOVIE Images"), false, root.file("plain-file/MOVIE Images"), SaveProblem::NotAFolder},
        {root.file("plain-file"), false, root.file("plain-file"), SaveProblem::NotAFolder},
    };
    for (const Case& c : cases) {
        CaptureFailure failure;
        EXPECT_EQ(MakeImageFolder(c.folder, &failure), c.made) << c.folder.toStdString();
        // A folder exists afterwards exactly when MakeImageFolder reported success.
        EXPECT_EQ(QFileInfo(c.folder).isDir(), c.made);
        if (!c.made) {
            EXPECT_EQ(failure.folder, c.failedFolder);
            EXPECT_EQ(failure.problem, c.problem);
        }
    }
    // The failed two-level case created not even its top missing folder.
    EXPECT_FALSE(QFileInfo::exists(root.file("gone"))) << "never more than the snapshot folder and its image folder";
}
