#pragma once
// What the command line says back by itself: the usage text, the version,
// and an error with the usage.
#include "app/commandline.h"

#include <QString>

#include <optional>

namespace framelift {

// The text --help prints.
QString UsageText();

// What a command line that needs no window and no disc prints, where, and its
// exit status: --help and --version print to standard output and exit 0; an
// error prints "framelift: " and its line, a blank line and the usage to
// standard error and exits kUsageExitStatus. Nothing for Run and the commands
// that save images, which end as their run does.
struct CommandReply {
    bool toStandardError = false;
    QString text;
    int exitStatus = 0;
};
std::optional<CommandReply> ReplyOf(const CommandLine& command);

} // namespace framelift
