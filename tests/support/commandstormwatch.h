#pragma once
// What the storm leaves behind when the program dies or stops moving: the
// stacks of all its threads, read by gdb attached to the process, printed
// to the error stream before the process ends. Without gdb (or in a build
// with a sanitizer, whose own report says more) only the signal is named.
#include <QtGlobal>

namespace framelift::test {

// How many times slower than usual this build runs: 3 with a sanitizer, else 1.
int StormSlowdown();

// Installs handlers for the fatal signals (SIGSEGV, SIGABRT, SIGBUS, SIGFPE,
// SIGILL) that print the stacks and then die of the signal as before.
void PrintStacksOnCrash();

// A thread that prints the stacks and ends the process with status 124
// when Beat() was not called for limitMs. Stops with the object.
class StormWatchdog {
public:
    explicit StormWatchdog(qint64 limitMs);
    ~StormWatchdog();
    StormWatchdog(const StormWatchdog&) = delete;
    StormWatchdog& operator=(const StormWatchdog&) = delete;

    // The program moved on. doing names what it does now, for the hang's
    // message (a string literal: it is read from the watchdog's thread);
    // null keeps the last one.
    void Beat(const char* doing = nullptr);

private:
    struct State;
    State* d;
};

} // namespace framelift::test
