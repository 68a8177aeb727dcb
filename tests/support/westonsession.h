#pragma once
// A private Wayland desktop for the tests that run on Wayland: weston with
// its headless backend, in a runtime folder of its own, started before the
// application exists (the platform is chosen then) and ended with the test
// process (it is told to end when its parent dies, too).
#include <string>

namespace framelift::test {

class WestonSession {
public:
    // Starts weston and waits for its socket; on success sets WAYLAND_DISPLAY
    // (the socket's full path) and QT_QPA_PLATFORM=wayland for this process.
    WestonSession();
    ~WestonSession();

    bool ok() const { return pid_ > 0 && problem_.empty(); }
    const std::string& problem() const { return problem_; }

private:
    int pid_ = -1;
    std::string folder_;
    std::string problem_;
};

} // namespace framelift::test
