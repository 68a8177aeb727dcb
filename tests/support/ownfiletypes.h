#pragma once
// What can stand in the place of a program's own file: real FIFOs, private
// device nodes (root may mknod one in a temporary folder), sockets and
// folders; and a way to run a step that must not hang, so a hang fails the
// test instead of blocking it.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

namespace framelift::test {

enum class SpecialKind { Fifo, Device, Socket, Folder };

inline const char* KindName(SpecialKind kind)
{
    switch (kind) {
    case SpecialKind::Fifo: return "FIFO";
    case SpecialKind::Device: return "device";
    case SpecialKind::Socket: return "socket";
    case SpecialKind::Folder: return "folder";
    }
    return "?";
}

inline constexpr SpecialKind kSpecialKinds[] = {SpecialKind::Fifo, SpecialKind::Device, SpecialKind::Socket,
                                               SpecialKind::Folder};

// Makes a special file at path; false when it could not be made.
inline bool MakeSpecial(const QString& path, SpecialKind kind)
{
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case SpecialKind::Fifo:
        return ::mkfifo(name.constData(), 0666) == 0;
    case SpecialKind::Device:
        // A private node of the zero device: reading it never ends, and a
        // program that replaced it would leave a regular file behind.
        return ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 5)) == 0;
    case SpecialKind::Socket: {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        if (fd < 0 || size_t(name.size()) >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd); // the socket file stays, with nobody listening
        return bound;
    }
    case SpecialKind::Folder:
        return ::mkdir(name.constData(), 0755) == 0;
    }
    return false;
}

// The type bits of what path names (links followed); 0 when nothing.
inline mode_t TypeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

inline mode_t TypeOf(SpecialKind kind)
{
    switch (kind) {
    case SpecialKind::Fifo: return S_IFIFO;
    case SpecialKind::Device: return S_IFCHR;
    case SpecialKind::Socket: return S_IFSOCK;
    case SpecialKind::Folder: return S_IFDIR;
    }
    return 0;
}

// Runs step on a thread of its own: true when it returned true within ms. A
// step that hangs is left behind (the process ends it when the tests end)
// and counts as false, so a hang fails the test instead of blocking it.
inline bool FinishesWithin(int ms, const std::function<bool()>& step)
{
    auto result = std::make_shared<std::promise<bool>>();
    std::future<bool> done = result->get_future();
    std::thread([step, result] { result->set_value(step()); }).detach();
    return done.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready && done.get();
}

} // namespace framelift::test

#include <sys/mount.h>
#include <sys/resource.h>

#include <QDir>

namespace framelift::test {

// Lowers the file size limit for the scope, so writes past it fail (EFBIG)
// even for root; SIGXFSZ is ignored so the failure is a write error.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

// A small tmpfs mounted on folder for the scope: a real disk that fills up.
// Mounting needs root; mounted() tells whether it worked.
class SmallDisk {
public:
    SmallDisk(const QString& folder, int kib) : folder_(QFile::encodeName(folder))
    {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(kib) + "k";
        mounted_ = ::mount("tmpfs", folder_.constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(folder_.constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    // Fills what is left with a file of that name; its size.
    qint64 fill(const QString& name) const
    {
        QFile f(QFile::decodeName(folder_) + u'/' + name);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return 0;
        const QByteArray block(512, 'f');
        qint64 total = 0;
        while (f.write(block) == block.size())
            total += block.size();
        return total;
    }

private:
    QByteArray folder_;
    bool mounted_ = false;
};

} // namespace framelift::test
