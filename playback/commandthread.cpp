/*
 * A thread started in the constructor runs Run, which takes commands from queue_ under mutex_ one
 * at a time and runs each outside the lock. busy_ and idle_ let WaitUntilIdle tell when the queue
 * is empty and nothing is running. The destructor sets stop_, takes out what is queued, wakes the
 * thread and joins it.
 */
#include "playback/commandthread.h"

#include <chrono>

namespace framelift {

CommandThread::CommandThread()
    : thread_([this] { Run(); })
{
}

CommandThread::~CommandThread()
{
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        // Swapped into a local so the dropped commands are destroyed after the join, outside the
        // lock.
        dropped.swap(queue_);
    }
    wake_.notify_all();
    thread_.join();
    // What the dropped commands hold goes here, on the owner's thread.
}

void CommandThread::Post(std::function<void()> command)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(command));
    }
    wake_.notify_one();
}

bool CommandThread::WaitUntilIdle(int ms)
{
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return queue_.empty() && !busy_; });
}

void CommandThread::Run()
{
    for (;;) {
        std::function<void()> command;
        {
            std::unique_lock lock(mutex_);
            busy_ = false;
            if (queue_.empty())
                idle_.notify_all();
            wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            // stop_ wins over a non-empty queue: once it is set, nothing still queued runs.
            if (stop_)
                return;
            command = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
        }
        // Runs unlocked, so Post and WaitUntilIdle never wait on a slow command.
        command();
    }
}

} // namespace framelift
