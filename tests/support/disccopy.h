#pragma once
// A writable copy of a test disc folder (the one holding VIDEO_TS), each file
// handed to a change on the way, so a test can spoil a disc it owns.
#include <QString>

#include <functional>

namespace framelift::test {

// Copies every file of discFolder/VIDEO_TS into target/VIDEO_TS, owner
// read-write, then calls change(name, copy) for each copy; false when a copy
// or a change fails.
bool CopyDiscFolder(const QString& discFolder, const QString& target,
                    const std::function<bool(const QString& name, const QString& copy)>& change);

} // namespace framelift::test
