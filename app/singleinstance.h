#pragma once
// One running copy per user and program folder: a lock file named after both,
// in a folder only the user can write (ProgramPaths::PrivateFolder). The lock
// is the kernel's (flock): it is held exactly as long as the process that took
// it lives, so a lock left by a crash is never mistaken for a running copy.
#include <QString>

namespace framelift {

class SingleInstance {
public:
    enum class Result {
        Acquired, // this process now holds the lock
        Running,  // a live copy holds it
        Failed,   // the lock could not be used at all; see Failure()
    };

    SingleInstance() = default;
    ~SingleInstance(); // releases the lock
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    Result TryAcquire(const QString& lockPath);

    // After Failed: the lock's path and the reason, for the user.
    QString FailurePath() const { return failurePath_; }
    QString FailureReason() const { return failureReason_; }

private:
    Result Fail(const QString& path, const QString& reason);

    int fd_ = -1;
    QString failurePath_;
    QString failureReason_;
};

} // namespace framelift
