#pragma once
// Benchmarks that measure each case in a child process of their own (so the
// peak memory is the case's), and read back the "key=value" report line.
#include "system/ui.h"

#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

// Runs "self which seconds 'disc'" and returns what it printed.
inline std::string RunChild(const char* self, const char* which, int seconds, const char* disc)
{
    const std::string command = std::string("'") + self + "' " + which + " " + std::to_string(seconds) + " '" + disc + "'";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, p))
            out += line;
        pclose(p);
    }
    return out;
}

// The number after key in a report line, 0 when absent.
inline double Field(const std::string& line, const char* key)
{
    const size_t at = line.find(key);
    return at == std::string::npos ? 0.0 : std::atof(line.c_str() + at + std::strlen(key));
}

struct Usage {
    double wall = 0, user = 0, sys = 0, peakRssMb = 0;
    long minorFaults = 0;
    int status = -1;
    std::string out;
    double cpu() const { return user + sys; }
};

// Runs a program to its end (its output kept when asked); wall, CPU, peak
// RSS and minor faults of it and what it waited for.
inline Usage Run(const std::vector<std::string>& args, bool keepOutput = false)
{
    Usage u;
    int pipeFd[2] = {-1, -1};
    if (keepOutput && pipe(pipeFd) != 0)
        return u;
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        const int devnull = ::open("/dev/null", O_WRONLY);
        dup2(keepOutput ? pipeFd[1] : devnull, 1);
        dup2(devnull, 2);
        if (keepOutput)
            close(pipeFd[0]);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (keepOutput) {
        close(pipeFd[1]);
        char buffer[4096];
        ssize_t n;
        while ((n = read(pipeFd[0], buffer, sizeof buffer)) > 0)
            u.out.append(buffer, size_t(n));
        close(pipeFd[0]);
    }
    int status = 0;
    rusage r{};
    wait4(pid, &status, 0, &r);
    u.wall = double(clock.nsecsElapsed()) / 1e9;
    u.user = double(r.ru_utime.tv_sec) + double(r.ru_utime.tv_usec) / 1e6;
    u.sys = double(r.ru_stime.tv_sec) + double(r.ru_stime.tv_usec) / 1e6;
    u.peakRssMb = double(r.ru_maxrss) / 1024.0;
    u.minorFaults = r.ru_minflt;
    u.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return u;
}

// cvlc will not run as root: it runs as nobody then.
inline std::vector<std::string> AsUser(std::vector<std::string> args)
{
    if (geteuid() != 0)
        return args;
    std::vector<std::string> wrapped = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "env", "HOME=/tmp"};
    wrapped.insert(wrapped.end(), args.begin(), args.end());
    return wrapped;
}

inline double PeakRssMb()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_maxrss / 1024.0;
}

// The program's blocking waits and message boxes are for a person; a
// benchmark counts playing and capturing, so it runs without them (a message
// goes to the error stream).
class NoWaitUi : public framelift::DesktopUi {
public:
    void wait(int) override {}
    framelift::MsgResult message(const QString& text, const QString& title, framelift::MsgIcon,
                                 framelift::MsgButtons, QWidget*) override
    {
        std::fprintf(stderr, "message: %s: %s\n", qPrintable(title), qPrintable(text));
        return framelift::MsgResult::Ok;
    }
};

} // namespace bench
