/*
 * Starts weston headless as a child process in a fresh 0700 runtime folder under /tmp, waits up to
 * 10 s for its socket, and on success points this process at it; the destructor stops weston and
 * removes the folder. Any failure stops the start and leaves a message in problem_, and pid_ stays
 * positive only while a started weston has not been reaped.
 */
#include "westonsession.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace framelift::test {

namespace {
constexpr const char* kSocket = "wayland-framelift";
} // namespace

// Runs before the application and its threads exist: fork and exec are safe.
WestonSession::WestonSession()
{
    char folder[] = "/tmp/framelift-weston-XXXXXX";
    if (!::mkdtemp(folder)) {
        problem_ = std::string("no runtime folder: ") + std::strerror(errno);
        return;
    }
    folder_ = folder; // mkdtemp makes it 0700, as a runtime folder must be
    const std::string log = folder_ + "/weston.log";
    const std::string socketArg = std::string("--socket=") + kSocket;
    const std::string socketPath = folder_ + "/" + kSocket;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        problem_ = std::string("fork: ") + std::strerror(errno);
        return;
    }
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The death signal only covers a parent that dies after prctl; if the parent died between
        // fork and prctl, the child has already been reparented and must not start weston.
        if (::getppid() != parent)
            ::_exit(1);
        ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("DISPLAY"); // weston on its headless backend, never nested in X
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        ::execlp("weston", "weston", "--backend=headless-backend.so", socketArg.c_str(), "--idle-time=0",
                 "--width=1280", "--height=1024", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    pid_ = pid;
    // 200 polls of 50 ms give the 10 s named in the message below.
    for (int i = 0; i < 200; ++i) {
        struct stat st {};
        if (::stat(socketPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
            ::setenv("WAYLAND_DISPLAY", socketPath.c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "wayland", 1);
            if (!std::getenv("XDG_RUNTIME_DIR"))
                ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
            return;
        }
        int status = 0;
        // A child that has already exited is reaped here, and pid_ is reset so the destructor does
        // not signal a pid that may have been reused.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            problem_ = "weston ended at start; see its log (" + log + ")";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    problem_ = "weston made no socket in 10 s";
}

WestonSession::~WestonSession()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    // A failed start keeps the folder, so the weston.log that the message points to can still be
    // read.
    if (!folder_.empty() && problem_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

} // namespace framelift::test
