#pragma once
// Runs the current test again in a fresh process of its own, set up in ways
// a test process cannot set itself up: as an unprivileged user (root ignores
// file permissions, so "no permission" needs another user), and with small
// real file systems (tmpfs) mounted in a private mount namespace, which go
// away with the process. The test looks at InChildRun() to tell which part
// it plays.
#include <QString>
#include <QStringList>

namespace framelift::test {

struct ChildRun {
    // Run as the user "nobody" (only root can; others run as themselves).
    bool unprivileged = true;
    // Folders to mount a tmpfs of tmpfsBytes on (mode 0777), in a private
    // mount namespace: as root directly, otherwise in a user namespace of
    // its own (then the run keeps the user's own identity).
    QStringList tmpfs;
    qint64 tmpfsBytes = 0;
    // Extra environment entries, "NAME=value".
    QStringList environment;
};

// True inside a run started by RunCurrentTestAgain.
bool InChildRun();

// The exit status of the run (0 when all its checks passed). Negative when
// it could not be had: -1 the process could not start, -2 the mount
// namespace or a mount was refused.
int RunCurrentTestAgain(const ChildRun& how);

// Why RunCurrentTestAgain returned -2, for a skip message.
QString LastChildRunRefusal();

// What the last run skipped, one reason each (its GTEST_SKIP and its
// SkipRow calls, as its test result names them); empty when it skipped nothing.
QStringList LastChildRunSkips();

// In a child run: one row of a table test cannot run here, for the reason
// given. The row is reported skipped and the run goes on with the next row;
// the test that started the run then reports itself skipped with the reason.
void SkipRow(const QString& why);

// The starting test's end of a run, with the status RunCurrentTestAgain (or
// RunCurrentTestAgainOnSmallDisks) gave: a run that could not start or whose
// checks failed fails the test; a run that was refused its mounts, or that
// skipped a row or itself, skips the test (GTEST_SKIP) with the reasons.
// Call it last in the test.
void ExpectChildRunPassed(int status);

// For tests whose rows fill small disks: runs the current test again with a
// tmpfs of how.tmpfsBytes mounted at base/<name> for each name and
// FRAMELIFT_FAULT_DISKS=base. Where no disk can be mounted, the rows without
// a disk still run: again without mounts and with FRAMELIFT_NO_DISKS naming
// the reason. The status of the run, as RunCurrentTestAgain gives it.
int RunCurrentTestAgainOnSmallDisks(ChildRun how, const QString& base, const QStringList& disks);

} // namespace framelift::test
