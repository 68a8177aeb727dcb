#pragma once
// A seeded storm of the window's own commands: the whole window with the
// real player on the navigation test disc, driven through its buttons,
// actions and keys in a random order with random gaps, every dialog it
// shows answered at random. The seed fixes the commands, their gaps and
// their choices, so a failing seed replays with the same steps; each step
// is printed as it starts, so the last ones stand above a crash.
//
// After the steps the window is closed as a user closes it, and what it
// left is checked: every image decodes whole, a frame-exact image shows
// the frame it names, no image changed after it was first written, no
// temporary file stayed behind, and the event loop ended.
#include <QList>
#include <QString>
#include <QStringList>

namespace framelift::test {

struct StormOptions {
    quint32 seed = 1;
    int steps = 300;
    int maxGapMs = 900;     // gaps are drawn from 0 to this
    qint64 timeLimitMs = -1; // stop taking steps after this long (negative: no limit)
};

struct StormReport {
    int stepsRun = 0;
    int imagesSaved = 0;       // images the writer reported saved
    int exactImages = 0;       // of them, frames the reader named exactly
    QStringList messages;      // the message boxes the window showed
    QStringList findings;      // what went wrong; empty for a clean run
};

// Runs the storm in this process. Needs a QApplication on a real display
// platform (xcb under Xvfb) and runs the event loop until the window's
// close has ended it.
StormReport RunCommandStorm(const StormOptions& options);

// FRAMELIFT_STORM_SEEDS (default "1 2 3") and FRAMELIFT_STORM_STEPS (else the caller's count).
QList<quint32> StormSeedsFromEnvironment();
int StormStepsFromEnvironment(int fallback);

// One line a parent process can read: "storm-summary seed=S steps=N ...".
QString StormSummaryLine(quint32 seed, const StormReport& report);

} // namespace framelift::test
