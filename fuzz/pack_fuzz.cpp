// Language packs on arbitrary bytes: the pure parse, then the real lookup on
// the bytes written as a pack file. A lookup must never fail (no log entry),
// never exceed 499 characters and never start with a space.
#include "settings/languagereader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace framelift;

namespace {

void Check(const QString& value)
{
    if (value.size() > 499 || value.startsWith(u' '))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A file rewritten per input: on tmpfs when there is one, since ext4
    // flushes a truncated-and-rewritten file on close and that costs
    // milliseconds per input.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/framelift-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/framelift-fuzz-XXXXXX"));
    static const bool made = QDir(dir.path()).mkpath(QStringLiteral("Lang"));
    if (!made)
        std::abort();

    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const PackEntries entries = ParsePack(bytes);
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (it.key().isEmpty() || it.key() != it.key().toCaseFolded())
            std::abort();
    }

    QFile pack(dir.filePath(QStringLiteral("Lang/Fuzz.ini")));
    if (!pack.open(QIODevice::WriteOnly) || pack.write(bytes) != bytes.size())
        std::abort();
    pack.close();

    Settings s;
    s.Paths = ProgramPaths::Portable(dir.path());
    s.LanguageFile = QStringLiteral("Fuzz.ini");
    const LanguageReader reader(s);
    // The first key of the pack, a key from the table and a made-up one.
    const QString first = entries.isEmpty() ? QStringLiteral("01") : entries.cbegin().key();
    Check(reader.SetCaptionfromINI(first, QStringLiteral("d")));
    Check(reader.Text(QStringLiteral("01")));
    Check(reader.SetCaptionfromINI(QStringLiteral("zz"), QString(600, u'x')));
    if (QFile::exists(dir.filePath(QStringLiteral("errorlog.txt"))))
        std::abort();
    return 0;
}
