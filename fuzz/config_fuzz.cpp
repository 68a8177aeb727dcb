// Config.cfg reader on arbitrary bytes. Beyond not crashing: whatever it reads
// must save and read back, every value equal except where a text that needs
// quoting holds a double quote (the writer drops those quotes by design).
#include "settings/configfile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace framelift;

namespace {

bool IsBlank(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u' '; });
}

bool SameText(const QString& before, const QString& after, bool isLanguageFile = false)
{
    if (!before.contains(u'"'))
        return before == after;
    QString unquoted = before;
    unquoted.remove(u'"');
    // A name that was only quotes comes back blank, and a blank name reads as the default.
    if (isLanguageFile && IsBlank(unquoted))
        unquoted = QStringLiteral("English.ini");
    return after == before || after == unquoted;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    Settings read;
    if (!ReadConfigBytes(bytes, read))
        return 0;
    if (IsBlank(read.LanguageFile))
        std::abort(); // the blank-name fallback must have applied
    Settings back;
    if (!ReadConfigBytes(SavedConfigBytes(read), back))
        std::abort();
    if (back.ImageFormat != read.ImageFormat || back.SkipTimedPrompt != read.SkipTimedPrompt
        || back.TimedInterval != read.TimedInterval || !SameText(read.SnapshotPath, back.SnapshotPath)
        || !SameText(read.SnapshotPrefix, back.SnapshotPrefix)
        || !SameText(read.LanguageFile, back.LanguageFile, true))
        std::abort();
    return 0;
}
