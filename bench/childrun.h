#pragma once
// Benchmarks that measure each case in a child process of their own (so the
// peak memory is the case's), and read back the "key=value" report line.
#include "system/ui.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/resource.h>

namespace bench {

// Runs "self which seconds 'disc'" and returns what it printed.
inline std::string RunChild(const char* self, const char* which, int seconds, const char* disc)
{
    const std::string command = std::string("'") + self + "' " + which + " " + std::to_string(seconds) + " '" + disc + "'";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, p))
            out += line;
        pclose(p);
    }
    return out;
}

// The number after key in a report line, 0 when absent.
inline double Field(const std::string& line, const char* key)
{
    const size_t at = line.find(key);
    return at == std::string::npos ? 0.0 : std::atof(line.c_str() + at + std::strlen(key));
}

inline double PeakRssMb()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_maxrss / 1024.0;
}

// The program's blocking waits and message boxes are for a person; a
// benchmark counts playing and capturing, so it runs without them (a message
// goes to the error stream).
class NoWaitUi : public framelift::DesktopUi {
public:
    void wait(int) override {}
    framelift::MsgResult message(const QString& text, const QString& title, framelift::MsgIcon,
                                 framelift::MsgButtons, QWidget*) override
    {
        std::fprintf(stderr, "message: %s: %s\n", qPrintable(title), qPrintable(text));
        return framelift::MsgResult::Ok;
    }
};

} // namespace bench
