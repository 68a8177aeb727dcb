#include "settings/configfile.h"

#include "settings/firststart.h"
#include "system/decimalnumber.h"
#include "system/ownfile.h"

#include <QDir>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <optional>

namespace framelift {
namespace {

constexpr char kCrLf[] = "\r\n";
const QString kDefaultPrefix = QStringLiteral("IMG_");
const QString kDefaultLanguageFile = QStringLiteral("English.ini");
constexpr std::int32_t kDefaultInterval = 5000;

bool IsSeparator(char c) { return c == ',' || c == '\r' || c == '\n'; }

// Splits Config.cfg into items the way the file has always been read: commas
// and line ends separate, leading spaces are skipped, a leading double quote
// makes the item run to the next double quote (line ends included).
class ItemReader {
public:
    // endIsCut: the bytes are the first part of a longer file, so an item that
    // runs into their end is not known to be complete.
    ItemReader(const QByteArray& bytes, bool endIsCut) : data_(bytes), cut_(endIsCut)
    {
        if (data_.startsWith("\xEF\xBB\xBF"))
            pos_ = 3; // a byte order mark left by an editor is not part of line 1
    }

    // The raw bytes of the next item, or nothing when the file ends before it
    // is complete (no item left, an unclosed quote, an item cut by the limit).
    std::optional<QByteArray> Next()
    {
        const qsizetype size = data_.size();
        if (pos_ >= size)
            return std::nullopt;
        while (pos_ < size && data_[pos_] == ' ')
            ++pos_;
        QByteArray item;
        if (pos_ < size && data_[pos_] == '"') {
            const qsizetype close = data_.indexOf('"', pos_ + 1);
            if (close < 0)
                return std::nullopt;
            item = data_.mid(pos_ + 1, close - pos_ - 1);
            // Whatever follows the closing quote on its line is not part of any item.
            pos_ = close + 1;
            while (pos_ < size && !IsSeparator(data_[pos_]))
                ++pos_;
        } else {
            const qsizetype start = pos_;
            while (pos_ < size && !IsSeparator(data_[pos_]))
                ++pos_;
            item = data_.mid(start, pos_ - start);
        }
        if (pos_ >= size)
            return cut_ ? std::nullopt : std::optional<QByteArray>(item);
        SkipSeparator();
        return item;
    }

private:
    void SkipSeparator()
    {
        const char c = data_[pos_++];
        if (c == '\r' && pos_ < data_.size() && data_[pos_] == '\n')
            ++pos_;
    }

    const QByteArray& data_;
    const bool cut_;
    qsizetype pos_ = 0;
};

enum class NumberKind { Number, NotANumber, OutOfRange };

struct ParsedNumber {
    NumberKind kind;
    qint64 value;
};

// A whole item as a decimal number (ScanDecimal), trailing spaces allowed
// (the saved form " 5000 "). A fraction is rounded to the nearest whole
// number, halves to the even neighbour, before the range check, so "2500.5"
// reads as 2500 and "300.0" is out of range for an 8-bit field. Anything else
// is not a number and reads as 0.
ParsedNumber ParseNumber(QByteArray item, qint64 min, qint64 max)
{
    while (item.endsWith(' '))
        item.chop(1);
    const QString text = QString::fromLatin1(item);
    const DecimalNumber n = ScanDecimal(text);
    if (n.length == 0 || n.length != text.size())
        return {NumberKind::NotANumber, 0};
    const double value = std::nearbyint(n.value);
    if (!(value >= double(min) && value <= double(max)))
        return {NumberKind::OutOfRange, 0};
    return {NumberKind::Number, qint64(value)};
}

template <typename T>
bool ReadNumber(ItemReader& items, T& field)
{
    const std::optional<QByteArray> item = items.Next();
    if (!item)
        return false;
    const ParsedNumber n =
        ParseNumber(*item, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    if (n.kind == NumberKind::OutOfRange)
        return false;
    field = T(n.value);
    return true;
}

bool ReadText(ItemReader& items, QString& field)
{
    const std::optional<QByteArray> item = items.Next();
    if (!item)
        return false;
    // Only the mark at the very start of the file is skipped (by ItemReader);
    // one at the start of an item is part of its text and must survive a save.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    field = utf8.decode(*item);
    return true;
}

// Empty or spaces only: the line that gives LanguageFile its default.
bool IsBlank(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u' '; });
}

// A file that is not text of this program's: UTF-16 or UTF-32 (a byte order
// mark of theirs, or the NUL bytes their ASCII letters carry) or binary.
// Reading it as items would give settings nobody wrote, such as a prefix full
// of NULs that saves nothing.
bool IsDamaged(const QByteArray& bytes)
{
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || bytes.contains('\0');
}

bool ReadConfig(const QByteArray& bytes, bool endIsCut, Settings& out)
{
    if (IsDamaged(bytes))
        return false;
    ItemReader items(bytes, endIsCut);
    Settings read = out;
    std::uint8_t format = 0;
    if (!ReadNumber(items, format) || !ReadText(items, read.SnapshotPath)
        || !ReadText(items, read.SnapshotPrefix) || !ReadNumber(items, read.SkipTimedPrompt)
        || !ReadNumber(items, read.TimedInterval) || !ReadText(items, read.LanguageFile))
        return false;
    read.ImageFormat = ImageFormatFromNumber(format);
    if (IsBlank(read.LanguageFile))
        read.LanguageFile = kDefaultLanguageFile;
    out = read;
    return true;
}

QByteArray NumberLine(qint64 value)
{
    // The sign takes the place of the leading space.
    const QByteArray digits = QByteArray::number(value);
    return (value < 0 ? digits : ' ' + digits) + ' ' + kCrLf;
}

// A text that would not read back as it stands (a comma or line end splits
// it, a leading space is skipped, a leading double quote starts a quoted item)
// is written in double quotes. The reader knows no escape for a double quote
// inside a quoted item, so a text that needs quoting and also holds double
// quotes cannot come back unchanged. Writing it bare would be worse: its
// commas or quote would shift or swallow the lines after it and lose the
// other settings. So its double quotes are dropped and the rest is quoted:
// that one value loses its double quotes, every other value reads back exact.
QByteArray TextLine(const QString& text)
{
    const bool needsQuotes = text.contains(u',') || text.contains(u'\r') || text.contains(u'\n')
        || text.startsWith(u' ') || text.startsWith(u'"');
    if (!needsQuotes)
        return text.toUtf8() + kCrLf;
    QString inner = text;
    inner.remove(u'"');
    return '"' + inner.toUtf8() + '"' + kCrLf;
}

bool WriteConfig(const Settings& s, const QByteArray& bytes, QString* error)
{
    const QString path = s.Paths.ConfigFile();
    QString reason;
    const bool written = s.Paths.EnsureWriteFolder(&reason) && ReplaceOwnFile(path, bytes, &reason);
    if (!written && error)
        *error = QStringLiteral("%1 could not be written: %2").arg(QDir::toNativeSeparators(path), reason);
    return written;
}

} // namespace

bool ReadConfigBytes(const QByteArray& bytes, Settings& out)
{
    return ReadConfig(bytes, false, out);
}

QByteArray RecoveryConfigBytes(const Settings& defaults)
{
    // The numbers in their plain form; only the texts could ever need quoting.
    return QByteArray::number(ImageFormatNumber(defaults.ImageFormat)) + kCrLf + TextLine(defaults.SnapshotPath)
        + TextLine(defaults.SnapshotPrefix) + QByteArray::number(defaults.SkipTimedPrompt) + kCrLf
        + QByteArray::number(defaults.TimedInterval) + kCrLf + TextLine(defaults.LanguageFile);
}

QByteArray RecoveryConfigBytes()
{
    Settings defaults;
    ApplyDefaults(defaults);
    return RecoveryConfigBytes(defaults);
}

QString DefaultSnapshotPrefix()
{
    return kDefaultPrefix;
}

void ApplyDefaults(Settings& s)
{
    s.ImageFormat = ImageFormat::Png;
    s.SnapshotPath = ProgramPaths::DefaultSnapshotFolder();
    s.SnapshotPrefix = kDefaultPrefix;
    s.SkipTimedPrompt = 0;
    s.TimedInterval = kDefaultInterval;
    s.LanguageFile = kDefaultLanguageFile;
}

QByteArray SavedConfigBytes(const Settings& s)
{
    return NumberLine(ImageFormatNumber(s.ImageFormat)) + TextLine(s.SnapshotPath) + TextLine(s.SnapshotPrefix)
        + NumberLine(s.SkipTimedPrompt) + NumberLine(s.TimedInterval) + TextLine(s.LanguageFile);
}

LoadOutcome LoadSettings(Settings& s, QString* error)
{
    const QString path = s.Paths.ConfigFile();
    OwnFileRead read;
    try {
        // Read until the six items are complete: a long line costs no more
        // than the format needs, and never more than the limit.
        read = ReadOwnFile(path, kMaxConfigBytes, [](const QByteArray& bytes, bool) {
            Settings probe;
            return IsDamaged(bytes) || ReadConfig(bytes, true, probe);
        });
        if (read.ok() && ReadConfig(read.bytes, !read.atEnd, s))
            return LoadOutcome::Read;
    } catch (const std::bad_alloc&) {
        // Treated like an unreadable file: the defaults follow.
        read.status = OwnFileStatus::Failed;
        read.reason = QStringLiteral("out of memory");
    }
    // The recovery: whatever was read is discarded, and the program runs on
    // the defaults even when the file cannot be written.
    ApplyDefaults(s);
    // Each user of an installed program starts without a file of their own.
    const bool firstStart = read.status == OwnFileStatus::Missing && s.Paths.IsInstalled();
    if (firstStart) {
        // An installed first start speaks the desktop's language when a pack does.
        const QString pack = PackForLanguages(s.Paths, DesktopLanguages());
        if (!pack.isEmpty())
            s.LanguageFile = pack;
    }
    auto failed = [&](const QString& reason) {
        if (error)
            *error = QStringLiteral("%1 could not be created: %2").arg(QDir::toNativeSeparators(path), reason);
        return LoadOutcome::RecoveryFailed;
    };
    // A FIFO, device, socket or folder in its place is left alone.
    if (read.status == OwnFileStatus::NotRegular)
        return failed(read.reason);
    // A damaged file is kept as Config.cfg.bak first; what cannot be kept is
    // not replaced either.
    if (read.status != OwnFileStatus::Missing) {
        QString reason;
        if (!BackUpOwnFile(path, s.Paths.ConfigBackupFile(), &reason))
            return failed(QStringLiteral("no copy could be kept (%1)").arg(reason));
    }
    QString reason;
    if (!WriteConfig(s, RecoveryConfigBytes(s), &reason)) {
        if (error)
            *error = reason;
        return LoadOutcome::RecoveryFailed;
    }
    return firstStart ? LoadOutcome::FirstStart : LoadOutcome::Recovered;
}

bool SaveSettings(const Settings& s, QString* error)
{
    try {
        return WriteConfig(s, SavedConfigBytes(s), error);
    } catch (...) {
        // Building the bytes can only fail for want of memory.
        if (error)
            *error = QStringLiteral("out of memory");
        return false;
    }
}

} // namespace framelift
