#pragma once
// The program's version, from one place: project(... VERSION) in the
// top-level CMakeLists.txt.
#include <QString>

namespace framelift {

struct VersionNumbers {
    int major = 0;
    int minor = 0;
    int revision = 0; // the third number of the project's version
};

VersionNumbers CurrentVersion();

// "Framelift 1.1", as --version prints it.
QString VersionLine();

} // namespace framelift
