#pragma once
// One running copy per user and program folder: a lock file named after both.
#include <QString>
#include <memory>

class QLockFile;

namespace framelift {

class SingleInstance {
public:
    SingleInstance();
    ~SingleInstance();
    // True when this process now holds the lock; false when another copy runs.
    bool TryAcquire(const QString& programFolder);
    // The lock file's path for a program folder.
    static QString LockPath(const QString& programFolder);

private:
    std::unique_ptr<QLockFile> lock_;
};

} // namespace framelift
