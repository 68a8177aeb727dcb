#include "unprivileged.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace framelift::test {

namespace {

constexpr const char* kMarker = "FRAMELIFT_CHILD_RUN=1";
constexpr int kRefused = 90; // the child's status when the namespace or a mount was refused
QString lastRefusal;
QStringList lastSkips;
bool lastResultRead = false;

// The reasons of the <skipped> entries of the run's test result (GoogleTest's
// XML report: "file:line\nreason" each, with the trace of scopes after it).
// False when there is no readable report.
bool readSkips(const QString& path, QStringList& skips)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&file);
    bool sawTest = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("testcase"))
            sawTest = true;
        if (xml.name() == QLatin1String("skipped")) {
            const QString message = xml.attributes().value(QLatin1String("message")).toString();
            // Without GoogleTest's trace of scopes, which follows the reason.
            const QString reason = message.section(u'\n', 1).section(QLatin1String("\nGoogle Test trace:"), 0, 0).trimmed();
            skips << (reason.isEmpty() ? message : reason);
        }
    }
    return sawTest && !xml.hasError();
}

// Only async-signal-safe calls from here on: the child of a threaded process.
void writeAll(int fd, const char* text)
{
    const size_t n = std::strlen(text);
    if (::write(fd, text, n) < 0) {
        // Nothing to do about it in a child that is about to fail anyway.
    }
}

[[noreturn]] void refuse(int reportFd, const char* what)
{
    const int error = errno;
    writeAll(reportFd, what);
    writeAll(reportFd, ": ");
    writeAll(reportFd, ::strerror(error)); // strerror of a fixed errno only reads a table
    ::_exit(kRefused);
}

void writeFile(const char* path, const char* text, int reportFd)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0 || ::write(fd, text, std::strlen(text)) < 0)
        refuse(reportFd, path);
    ::close(fd);
}

} // namespace

bool InChildRun()
{
    return qgetenv("FRAMELIFT_CHILD_RUN") == "1";
}

QString LastChildRunRefusal()
{
    return lastRefusal;
}

QStringList LastChildRunSkips()
{
    return lastSkips;
}

void SkipRow(const QString& why)
{
    // GTEST_SKIP returns from the function it is in: from this lambda, so the
    // row is reported skipped and the caller goes on.
    [&] { GTEST_SKIP() << why.toStdString(); }();
}

void ExpectChildRunPassed(int status)
{
    if (status == -2)
        GTEST_SKIP() << "the run of this test could not have its own mounts here: " << lastRefusal.toStdString();
    ASSERT_NE(status, -1) << "the run of this test could not be started";
    ASSERT_EQ(status, 0) << "the run's own checks failed (its output is above)";
    ASSERT_TRUE(lastResultRead) << "the run passed but left no readable test result";
    if (!lastSkips.isEmpty())
        GTEST_SKIP() << "what could run here passed; skipped: " << lastSkips.join(QStringLiteral("; ")).toStdString();
}

int RunCurrentTestAgain(const ChildRun& how)
{
    lastRefusal.clear();
    lastSkips.clear();
    lastResultRead = false;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info)
        return -1;
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return -1;
    exe[n] = 0;
    const bool root = ::geteuid() == 0;
    // The build tree may lie where "nobody" cannot reach (a home folder):
    // that run starts from a copy of the test program in a folder it can read.
    QTemporaryDir copyFolder(QStringLiteral("/tmp/framelift-test-run-XXXXXX"));
    std::string exePath = exe;
    if (how.unprivileged && root) {
        const QString copy = copyFolder.filePath(QStringLiteral("test-program"));
        if (!copyFolder.isValid() || !QFile::copy(QString::fromLocal8Bit(exe), copy))
            return -1;
        ::chmod(QFile::encodeName(copyFolder.path()).constData(), 0755);
        ::chmod(QFile::encodeName(copy).constData(), 0755);
        exePath = QFile::encodeName(copy).toStdString();
    }
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    // The run's test result, which names what it skipped; a folder any user
    // of the run can write.
    QTemporaryDir resultFolder(QStringLiteral("/tmp/framelift-test-result-XXXXXX"));
    if (!resultFolder.isValid())
        return -1;
    ::chmod(QFile::encodeName(resultFolder.path()).constData(), 0777);
    const QString resultPath = resultFolder.filePath(QStringLiteral("result.xml"));
    std::string resultArg = "--gtest_output=xml:" + QFile::encodeName(resultPath).toStdString();

    // Everything the child needs is made before the fork.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.emplace_back(kMarker);
    env.emplace_back("HOME=/tmp");
    for (const QString& e : how.environment)
        env.push_back(e.toStdString());
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string filterArg = filter;
    char* argv[] = {exePath.data(), filterArg.data(), resultArg.data(), nullptr};
    std::vector<std::string> mounts;
    for (const QString& m : how.tmpfs)
        mounts.push_back(QFile::encodeName(m).toStdString());
    const std::string options = "size=" + std::to_string(how.tmpfsBytes) + ",mode=0777";
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    char uidMap[64], gidMap[64];
    std::snprintf(uidMap, sizeof uidMap, "%u %u 1\n", unsigned(uid), unsigned(uid));
    std::snprintf(gidMap, sizeof gidMap, "%u %u 1\n", unsigned(gid), unsigned(gid));

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return -1;
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        ::close(report[0]);
        if (!mounts.empty()) {
            // Root may have a mount namespace of its own; anyone else gets
            // one inside a user namespace that maps only their own ids.
            if (root) {
                if (::unshare(CLONE_NEWNS) != 0)
                    refuse(report[1], "unshare(CLONE_NEWNS)");
            } else {
                if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                    refuse(report[1], "unshare(CLONE_NEWUSER|CLONE_NEWNS)");
                writeFile("/proc/self/setgroups", "deny", report[1]);
                writeFile("/proc/self/uid_map", uidMap, report[1]);
                writeFile("/proc/self/gid_map", gidMap, report[1]);
            }
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                refuse(report[1], "making the mounts private");
            for (const std::string& m : mounts)
                if (::mount("framelift-test", m.c_str(), "tmpfs", 0, options.c_str()) != 0)
                    refuse(report[1], "mounting a tmpfs");
        }
        if (how.unprivileged && root) {
            const gid_t nogroup = 65534;
            if (::setgroups(1, &nogroup) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                refuse(report[1], "becoming nobody");
        }
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    ::close(report[1]);
    QByteArray why;
    char buffer[256];
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
        why.append(buffer, got);
    ::close(report[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kRefused && !why.isEmpty()) {
        lastRefusal = QString::fromLocal8Bit(why);
        return -2;
    }
    lastResultRead = readSkips(resultPath, lastSkips);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int RunCurrentTestAgainOnSmallDisks(ChildRun how, const QString& base, const QStringList& disks)
{
    for (const QString& disk : disks) {
        QDir(base).mkdir(disk);
        how.tmpfs << base + u'/' + disk;
    }
    how.environment << QStringLiteral("FRAMELIFT_FAULT_DISKS=") + base;
    int status = RunCurrentTestAgain(how);
    if (status == -2) {
        const QString why = LastChildRunRefusal();
        how.tmpfs.clear();
        how.environment = QStringList{QStringLiteral("FRAMELIFT_NO_DISKS=") + why};
        status = RunCurrentTestAgain(how);
    }
    return status;
}

} // namespace framelift::test
