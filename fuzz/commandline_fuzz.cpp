// The command line on arbitrary argument vectors: the input split at NUL
// bytes, each argument decoded as main() decodes it. Every result is one of
// run, help, version, save-range or error; the ones that need no window print
// what they must where they must and exit 0 (help, version) or 2 (error);
// every path handed on is absolute and exists; a save-range is checked.
//
// A path exists on the pretend disk unless it holds "absent".
#include "fuzzinput.h"

#include "app/commandline.h"
#include "app/commandreply.h"
#include "disc/frameinfo.h"
#include "disc/timecode.h"
#include "system/filenames.h"

#include <QDir>

#include <cstdint>

using namespace framelift;
using framelift::fuzz::Fail;

namespace {

const QString kWorkingFolder = QStringLiteral("/work/in");

bool Exists(const QString& path)
{
    if (!path.startsWith(u'/'))
        Fail("existence asked of a relative path");
    return !path.contains(QLatin1String("absent"));
}

bool IsCleanAbsolute(const QString& path)
{
    return path.startsWith(u'/') && QDir::cleanPath(path) == path;
}

bool IsPosition(const QString& text)
{
    return ParsePosition(text, kPalRate).ok() || ParsePosition(text, kNtscRate).ok();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QStringList args;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!bytes.isEmpty()) {
        for (const QByteArray& arg : bytes.split('\0'))
            args << QString::fromLocal8Bit(arg);
    }
    const CommandLine c = ParseCommandLine(args, Exists, kWorkingFolder);
    const std::optional<CommandReply> reply = ReplyOf(c);
    switch (c.kind) {
    case CommandKind::Run:
        if (reply)
            Fail("a run prints a reply");
        if (!c.path.isEmpty() && (!IsCleanAbsolute(c.path) || !Exists(c.path)))
            Fail("a run hands on a path that is not absolute or does not exist");
        break;
    case CommandKind::Help:
        if (!reply || reply->toStandardError || reply->exitStatus != 0 || reply->text != UsageText())
            Fail("--help does not print the usage and exit 0");
        break;
    case CommandKind::Version:
        if (!reply || reply->toStandardError || reply->exitStatus != 0
            || !reply->text.startsWith(QLatin1String("Framelift ")))
            Fail("--version does not print the version and exit 0");
        break;
    case CommandKind::Error:
        if (c.error.isEmpty() || c.error.contains(u'\n') || c.error.contains(u'\r'))
            Fail("an error that is not one line");
        if (!reply || !reply->toStandardError || reply->exitStatus != kUsageExitStatus
            || !reply->text.startsWith(QStringLiteral("framelift: ") + c.error + u'\n'))
            Fail("an error does not go to the error stream with exit status 2");
        break;
    case CommandKind::SaveRange: {
        if (reply)
            Fail("a save-range prints a reply");
        const SaveRangeCommand& r = c.saveRange;
        if (r.sources.isEmpty() || !IsCleanAbsolute(r.outFolder))
            Fail("a save-range without a source or with a folder that is not absolute");
        for (const QString& source : r.sources) {
            if (!IsCleanAbsolute(source) || !Exists(source))
                Fail("a save-range with a source that is not absolute");
        }
        if (r.allTitles ? r.title != 0 : r.title < 1 || r.title > 99)
            Fail("a save-range with a title outside 1 to 99");
        if (!IsPosition(r.from) || !IsPosition(r.to))
            Fail("a save-range with a position that is none");
        if (!r.prefix.isEmpty() && !IsSafeFileName(r.prefix))
            Fail("a save-range with a prefix that is no file name");
        break;
    }
    default:
        Fail("a command of no known kind");
    }
    return 0;
}
