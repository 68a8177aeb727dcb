// The hand-over socket: a path from a process of the same user arrives whole,
// whatever bytes it holds, or is refused with the reason; one from another
// user is refused by the kernel's word on who is calling; the second copy
// hears the window's answer, and hears when none comes.
#include "app/handover.h"
#include "system/pathbytes.h"

#include "tempfolder.h"
#include "waitfor.h"

#include <QFile>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QtEndian>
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

// A connected Unix socket to path, with plain system calls; -1 on failure.
int ConnectTo(const QString& socketPath)
{
    const QByteArray name = QFile::encodeName(socketPath);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Everything the other end sends until it closes or ms pass.
QByteArray ReadUntilClosed(int fd, int ms)
{
    QByteArray got;
    pollfd wait {fd, POLLIN, 0};
    char buffer[4096];
    while (::poll(&wait, 1, ms) == 1) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        got.append(buffer, n);
    }
    return got;
}

// Hands path over from a child process, as uid when uid >= 0, with plain
// system calls; the child's exit status is 0 when the window took the path,
// 2 when it refused it and 1 when it did not answer.
pid_t HandOverFromChild(const QString& socketPath, const QByteArray& path, int uid)
{
    const QByteArray frame = HandOverFrame(path);
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    if (uid >= 0 && ::setuid(uid_t(uid)) != 0)
        ::_exit(3);
    const int fd = ConnectTo(socketPath);
    if (fd < 0)
        ::_exit(4);
    if (::write(fd, frame.constData(), size_t(frame.size())) != frame.size())
        ::_exit(5);
    pollfd wait {fd, POLLIN, 0};
    char answer[64] = {};
    if (::poll(&wait, 1, 3000) != 1 || ::read(fd, answer, sizeof answer) < 8)
        ::_exit(1);
    ::_exit(std::memcmp(answer, "FLH1\0\0\0\0", 8) == 0 ? 0 : 2);
}

int WaitForChild(pid_t child)
{
    int status = -1;
    WaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 10000);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A window's hand-over server on a thread of its own, so the test's thread
// can play the second copy with its blocking calls. It takes every path but
// those refuse() names a reason for, and counts the steps that followed.
class ServerThread {
public:
    using Refuse = std::function<QString(const QString&)>;

    explicit ServerThread(const QString& socketPath, Refuse refuse = [](const QString&) { return QString(); })
        : refuse_(std::move(refuse))
    {
        anchor_.moveToThread(&thread_);
        thread_.start();
        OnThread([this, socketPath] {
            server_ = new HandOverServer([this](const QString& path) {
                QMutexLocker lock(&mutex_);
                judged_ << path;
                return HandOverServer::Verdict{refuse_(path), [this] {
                                                   QMutexLocker again(&mutex_);
                                                   ++followed_;
                                               }};
            });
            listening_ = server_->Listen(socketPath);
        });
    }
    ~ServerThread()
    {
        OnThread([this] { delete server_; });
        thread_.quit();
        thread_.wait();
    }

    bool listening() const { return listening_; }
    QStringList judged()
    {
        QMutexLocker lock(&mutex_);
        return judged_;
    }
    int followed()
    {
        QMutexLocker lock(&mutex_);
        return followed_;
    }
    // Keeps the server from reading until the returned semaphore is released.
    void Hold(QSemaphore& release)
    {
        QMetaObject::invokeMethod(&anchor_, [&release] { release.acquire(); }, Qt::QueuedConnection);
    }

private:
    void OnThread(const std::function<void()>& work)
    {
        QMetaObject::invokeMethod(&anchor_, work, Qt::BlockingQueuedConnection);
    }

    const Refuse refuse_;
    QThread thread_;
    QObject anchor_;
    HandOverServer* server_ = nullptr;
    bool listening_ = false;
    QMutex mutex_;
    QStringList judged_;
    int followed_ = 0;
};

QByteArray BigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

} // namespace

TEST(HandOver, OnlyAPathFromTheSameUserIsTaken)
{
    TempFolder dir;
    const QString socket = dir.file("framelift.sock");
    QStringList taken;
    HandOverServer server([&taken](const QString& path) {
        taken << path;
        return HandOverServer::Verdict{};
    });
    ASSERT_TRUE(server.Listen(socket));

    EXPECT_EQ(WaitForChild(HandOverFromChild(socket, "/media/disc.iso", -1)), 0);
    ASSERT_TRUE(WaitFor([&] { return taken.size() == 1; }, 3000));
    EXPECT_EQ(taken.at(0), "/media/disc.iso");

    if (::geteuid() != 0)
        GTEST_SKIP() << "calling as another user needs root";
    // Let another user reach the socket at all: only the credentials stop it.
    QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
    QFile::setPermissions(socket, QFileDevice::Permissions(0x7777));
    EXPECT_EQ(WaitForChild(HandOverFromChild(socket, "/etc/shadow", 65534)), 1) << "no answer for a stranger";
    Pump(200);
    EXPECT_EQ(taken.size(), 1) << "nothing was taken from another user";
}

TEST(HandOver, APathArrivesWholeOrIsRefusedWithTheReason)
{
    TempFolder dir;
    const QString socket = dir.file("framelift.sock");
    ServerThread window(socket, [](const QString& path) {
        return path.endsWith(u"passwd") ? path + QStringLiteral(" is not a disc image") : QString();
    });
    ASSERT_TRUE(window.listening());

    const QString newline = QStringLiteral("/media/a.iso\nb");
    const QString latin1 = PathFromBytes("/media/\xe9t\xe9.iso"); // not UTF-8: its bytes as they are
    const QString longest = u'/' + QString(kMaxHandOverPath - 1, u'x');
    const struct {
        const char* what;
        QString path;
        HandOverResult result;
        const char* reason; // in the refusal
        bool judged;        // the window saw the path
    } cases[] = {
        {"a newline is part of the name", newline, HandOverResult::Taken, "", true},
        {"a path of the longest length", longest, HandOverResult::Taken, "", true},
        {"bytes that are not UTF-8", latin1, HandOverResult::Taken, "", true},
        {"the window's own refusal", QStringLiteral("/etc/passwd"), HandOverResult::Refused,
         "/etc/passwd is not a disc image", true},
        // What cannot travel is not sent: this copy tells the user itself.
        {"one byte too long", longest + u'y', HandOverResult::CannotSend, "longer than 65536 bytes", false},
        {"a NUL byte", QStringLiteral("/media/a.iso") + QChar(0) + u'b', HandOverResult::CannotSend, "NUL", false},
        {"nothing", QString(), HandOverResult::CannotSend, "no path", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = window.judged().size();
        QString reason;
        EXPECT_EQ(HandOverPath(socket, c.path, &reason), c.result) << reason.toStdString();
        EXPECT_TRUE(reason.contains(QLatin1String(c.reason))) << reason.toStdString();
        const QStringList judged = window.judged();
        ASSERT_EQ(judged.size(), before + (c.judged ? 1 : 0));
        if (c.judged) {
            EXPECT_TRUE(judged.last() == c.path) << "the path arrived whole";
        }
    }
    // What follows a verdict runs for a refusal too: the window says why.
    EXPECT_TRUE(WaitFor([&] { return window.followed() == 4; }, 2000)) << window.followed();
}

TEST(HandOver, FramesThatAreNotOneWholePathAreRefusedOrDropped)
{
    TempFolder dir;
    const QString socket = dir.file("framelift.sock");
    ServerThread window(socket);
    ASSERT_TRUE(window.listening());

    const QByteArray tooLong = "FLH1" + BigEndian32(kMaxHandOverPath + 1);
    const struct {
        const char* what;
        QByteArray sent;
        QByteArray answer; // the reason in the answer; "" for no answer at all
    } cases[] = {
        // Refused as soon as the length is known, before any path is read.
        {"a length past the limit", tooLong, "the path is longer than 65536 bytes"},
        {"two paths", HandOverFrame("/media/a.iso") + HandOverFrame("/media/b.iso"), "more than one path was sent"},
        {"a NUL byte", HandOverFrame(QByteArray("/media/a\0b.iso", 14)), "a path cannot hold a NUL byte"},
        {"an old copy's line", "/media/a.iso\n/media/b.iso\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int fd = ConnectTo(socket);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, c.sent.constData(), size_t(c.sent.size())), c.sent.size());
        const QByteArray answer = ReadUntilClosed(fd, 3000);
        ::close(fd);
        if (c.answer.isEmpty())
            EXPECT_EQ(answer, QByteArray()) << "not a copy of this program: no answer";
        else
            EXPECT_EQ(answer, HandOverFrame(c.answer));
    }
    EXPECT_TRUE(window.judged().isEmpty()) << "none of them reached the window";
}

TEST(HandOver, ACopyThatGaveUpWaitingNeverSeesItsPathActedOn)
{
    TempFolder dir;
    const QString socket = dir.file("framelift.sock");
    ServerThread window(socket);
    ASSERT_TRUE(window.listening());
    // The window is busy while the second copy sends its path and leaves.
    QSemaphore release;
    window.Hold(release);
    const int fd = ConnectTo(socket);
    ASSERT_GE(fd, 0);
    const QByteArray frame = HandOverFrame("/media/disc.iso");
    ASSERT_EQ(::write(fd, frame.constData(), size_t(frame.size())), frame.size());
    ::close(fd);
    release.release();
    ASSERT_TRUE(WaitFor([&] { return window.judged().size() == 1; }, 3000));
    Pump(300);
    EXPECT_EQ(window.followed(), 0) << "the answer did not go out: nothing follows";
}

TEST(HandOver, TheSecondCopyHearsWhenNoWindowAnswers)
{
    TempFolder dir;
    QString reason;
    EXPECT_EQ(HandOverPath(dir.file("nobody.sock"), "/media/disc.iso", &reason, 1000), HandOverResult::NoAnswer);
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(PeerUid(-1), -1);

    // A socket that takes connections and never answers, as a window that hangs.
    const QByteArray name = QFile::encodeName(dir.file("hung.sock"));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    EXPECT_EQ(HandOverPath(dir.file("hung.sock"), "/media/disc.iso", &reason, 1000), HandOverResult::NoAnswer);
    EXPECT_EQ(reason, "the running window did not answer");
    ::close(listener);
}
