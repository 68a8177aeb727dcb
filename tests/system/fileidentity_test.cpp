/*
 * Checks that an identity taken by path or by open descriptor tells same entry apart from same
 * contents. A folder removed and made again under its name counts as a different entry, and a file
 * rewritten in place stays the same entry with new contents. Identities that are not known match
 * nothing, not even each other.
 */
#include "system/fileidentity.h"

#include "tempfolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace framelift;
using framelift::test::TempFolder;

TEST(FileIdentity, TellsAFolderMadeAgainFromTheSameOne)
{
    TempFolder t;
    const QString folder = t.file("Images");
    ASSERT_TRUE(QDir().mkdir(folder));
    const FileIdentity first = IdentityOf(folder);
    ASSERT_TRUE(first.known);
    EXPECT_TRUE(first.sameEntry(IdentityOf(folder)));
    ASSERT_TRUE(QDir().rmdir(folder));
    EXPECT_FALSE(IdentityOf(folder).known);
    EXPECT_FALSE(first.sameEntry(IdentityOf(folder)));
    ASSERT_TRUE(QDir().mkdir(folder));
    // The new folder has the old name but is a different entry, so the identity taken before the
    // removal does not match it.
    EXPECT_FALSE(first.sameEntry(IdentityOf(folder)));
}

TEST(FileIdentity, SeesAChangedFileAndMatchesItsDescriptor)
{
    TempFolder t;
    t.write("pack.ini", "a=1\n");
    const QString path = t.file("pack.ini");
    const FileIdentity before = IdentityOf(path);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(before.sameContents(IdentityOfFd(fd)));
    ::close(fd);
    t.write("pack.ini", "a=22\n");
    const FileIdentity after = IdentityOf(path);
    EXPECT_TRUE(before.sameEntry(after));
    EXPECT_FALSE(before.sameContents(after));
    EXPECT_FALSE(FileIdentity{}.sameEntry(FileIdentity{}));
    EXPECT_FALSE(IdentityOfFd(-1).known);
}
