/*
 * Leaves a trace when the storm's process dies or stops moving. Fatal-signal handlers and a
 * watchdog thread both write a message straight to stderr and then attach gdb to this process to
 * print every thread's stack. preparePid must run before either is armed: it fills fixed buffers
 * with the process id, the /proc exe path and the first gdb found, and allows any process to trace
 * this one, because nothing can be formatted or allocated later. Sanitized builds install no
 * signal handlers and report a threefold slowdown.
 */
#include "commandstormwatch.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC defines the sanitizer macros; Clang reports them through __has_feature, which the nested #if
// only uses where it exists.
#define FRAMELIFT_STORM_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define FRAMELIFT_STORM_SANITIZED 1
#endif
#endif

namespace framelift::test {

namespace {

char pidText[32];
char exeText[48]; // the program as it runs, even when its file was replaced since
char gdbPath[256];

// A short or failed write is ignored; the result is tested only so it is used.
void say(const char* text)
{
    if (::write(STDERR_FILENO, text, std::strlen(text)) < 0) {
        // Nothing more to do on the way out.
    }
}

// Only async-signal-safe calls: this runs in a signal handler too, maybe
// with the allocator's lock held (a "double free" abort), so no fork (its
// handlers take that lock) and no stdio.
void printStacks()
{
    say("\n--- storm: stacks of all threads (gdb) ---\n");
    if (gdbPath[0] == 0) {
        say("storm: no gdb here\n");
        return;
    }
    // The vfork child shares the parent's memory until execv or _exit, so it only builds argv on
    // its stack and calls those two.
    const pid_t child = ::vfork();
    if (child == 0) {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        const char* argv[] = {gdbPath, exeText, "-p", pidText, "-batch", "-nx", "-ex", "set pagination off",
                              "-ex", "set print thread-events off", "-ex", "thread apply all bt 40", nullptr};
        ::execv(gdbPath, const_cast<char* const*>(argv));
        ::_exit(127);
    }
    if (child > 0) {
        // gdb gets a minute; a process it cannot stop must still end.
        int status = 0;
        // 600 waits of 100 ms make the minute; the loop ends early when gdb exits or waitpid fails
        // for any reason but an interrupt.
        for (int waited = 0; waited < 600; ++waited) {
            const pid_t done = ::waitpid(child, &status, WNOHANG);
            if (done == child || (done < 0 && errno != EINTR))
                break;
            ::poll(nullptr, 0, 100); // a tenth of a second, safely inside a signal handler
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, WNOHANG);
    }
    say("--- storm: end of stacks ---\n");
}

#ifndef FRAMELIFT_STORM_SANITIZED
void onFatalSignal(int signal)
{
    say("\nstorm: the program died of signal ");
    char number[8];
    int n = 0;
    // Digits are taken least significant first and printed in reverse without stdio; signal 15 is
    // stored as '5','1' and printed "15".
    for (int s = signal; s > 0 && n < 6; s /= 10)
        number[n++] = char('0' + s % 10);
    while (n > 0) {
        const char c[2] = {number[--n], 0};
        say(c);
    }
    say(" (");
    say(strsignal(signal));
    say(")\n");
    printStacks();
    // Restoring the default action and raising again makes the process die of the same signal, as
    // the header promises.
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}
#endif

void preparePid()
{
    std::snprintf(pidText, sizeof pidText, "%d", int(::getpid()));
    std::snprintf(exeText, sizeof exeText, "/proc/%d/exe", int(::getpid()));
    gdbPath[0] = 0;
    // The first folder holding an executable gdb wins; an empty gdbPath means none was found.
    for (const char* folder : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        std::snprintf(gdbPath, sizeof gdbPath, "%s/gdb", folder);
        if (::access(gdbPath, X_OK) == 0)
            break;
        gdbPath[0] = 0;
    }
    // gdb attaches from a child of this process.
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
}

} // namespace

int StormSlowdown()
{
#ifdef FRAMELIFT_STORM_SANITIZED
    return 3;
#else
    return 1;
#endif
}

void PrintStacksOnCrash()
{
#ifndef FRAMELIFT_STORM_SANITIZED
    preparePid();
    for (int s : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL})
        std::signal(s, onFatalSignal);
#endif
}

struct StormWatchdog::State {
    qint64 limitMs;
    std::mutex lock;
    std::condition_variable stop;
    bool stopping = false;
    std::atomic<qint64> lastBeat;
    std::atomic<const char*> doing{"starting"};
    std::thread thread;

    static qint64 now()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

// lastBeat starts at construction, so the first limit counts from now.
StormWatchdog::StormWatchdog(qint64 limitMs)
    : d(new State{limitMs, {}, {}, false, State::now(), {}, {}})
{
    preparePid();
    // The thread holds a pointer to State, which the destructor deletes only after the join.
    d->thread = std::thread([s = d] {
        std::unique_lock<std::mutex> guard(s->lock);
        // Wakes every 500 ms, or at once when stopping is set, so a hang is noticed at most half a
        // second after the limit passes.
        while (!s->stop.wait_for(guard, std::chrono::milliseconds(500), [s] { return s->stopping; })) {
            if (State::now() - s->lastBeat.load() < s->limitMs)
                continue;
            char line[256];
            std::snprintf(line, sizeof line, "\nstorm: HANG: nothing moved for %lld ms while %s\n",
                          static_cast<long long>(s->limitMs), s->doing.load());
            say(line);
            // _exit ends the process with 124 at once, without running destructors or exit
            // handlers.
            printStacks();
            ::_exit(124);
        }
    });
}

StormWatchdog::~StormWatchdog()
{
    {
        std::lock_guard<std::mutex> guard(d->lock);
        // Set under the lock so the waiting predicate cannot miss it between its check and its
        // sleep.
        d->stopping = true;
    }
    d->stop.notify_all();
    d->thread.join();
    delete d;
}

void StormWatchdog::Beat(const char* doing)
{
    if (doing)
        d->doing.store(doing);
    d->lastBeat.store(State::now());
}

} // namespace framelift::test
