#pragma once
// One thread of its own that runs commands in the order they were posted:
// the player's slow libVLC calls (stop, new media, play) and the reading of
// a disc's tables, so the window's thread never waits on them. A command
// that has a result posts it back to its receiver on the receiver's thread.
// The owner destroys this before anything a command touches: the command
// under way finishes, the ones still queued are dropped (their captures are
// destroyed, releasing what they hold).
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace framelift {

class CommandThread {
public:
    CommandThread();
    ~CommandThread();
    CommandThread(const CommandThread&) = delete;
    CommandThread& operator=(const CommandThread&) = delete;

    void Post(std::function<void()> command);
    // Waits up to ms until every command posted so far has run; true when they have.
    bool WaitUntilIdle(int ms);

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_; // a command, or the end
    std::condition_variable idle_; // the queue ran empty
    std::deque<std::function<void()>> queue_;
    bool busy_ = false;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace framelift
