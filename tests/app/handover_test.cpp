// The hand-over socket: a path from a process of the same user is taken, one
// from another user is refused by the kernel's word on who is calling.
#include "app/handover.h"

#include "tempfolder.h"
#include "waitfor.h"

#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace framelift;
using namespace framelift::test;

namespace {

// Hands path over from a child process, as uid when uid >= 0, with plain
// system calls; the child's exit status is 0 when the window answered "ok".
pid_t HandOverFromChild(const QString& socketPath, const QByteArray& path, int uid)
{
    const QByteArray name = QFile::encodeName(socketPath);
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    if (uid >= 0 && ::setuid(uid_t(uid)) != 0)
        ::_exit(3);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        ::_exit(4);
    const QByteArray line = path + '\n';
    if (::write(fd, line.constData(), size_t(line.size())) != line.size())
        ::_exit(5);
    pollfd wait {fd, POLLIN, 0};
    char answer[8] = {};
    if (::poll(&wait, 1, 3000) != 1 || ::read(fd, answer, sizeof answer - 1) <= 0)
        ::_exit(1);
    ::_exit(std::strcmp(answer, "ok\n") == 0 ? 0 : 2);
}

int WaitForChild(pid_t child)
{
    int status = -1;
    WaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 10000);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(HandOver, OnlyAPathFromTheSameUserIsTaken)
{
    TempFolder dir;
    const QString socket = dir.file("framelift.sock");
    HandOverServer server;
    ASSERT_TRUE(server.Listen(socket));
    QSignalSpy received(&server, &HandOverServer::PathReceived);

    EXPECT_EQ(WaitForChild(HandOverFromChild(socket, "/media/disc.iso", -1)), 0);
    ASSERT_TRUE(WaitFor([&] { return received.size() == 1; }, 3000));
    EXPECT_EQ(received.at(0).at(0).toString(), "/media/disc.iso");

    if (::geteuid() != 0)
        GTEST_SKIP() << "calling as another user needs root";
    // Let another user reach the socket at all: only the credentials stop it.
    QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
    QFile::setPermissions(socket, QFileDevice::Permissions(0x7777));
    EXPECT_EQ(WaitForChild(HandOverFromChild(socket, "/etc/shadow", 65534)), 1) << "no answer for a stranger";
    Pump(200);
    EXPECT_EQ(received.size(), 1) << "nothing was taken from another user";
}

TEST(HandOver, TheSecondCopyTalksOnlyToAListener)
{
    TempFolder dir;
    QString reason;
    EXPECT_FALSE(HandOverPath(dir.file("nobody.sock"), "/media/disc.iso", &reason, 1000));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(PeerUid(-1), -1);
}
