#include "settings/configfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QStandardPaths>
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

// A decimal number with an optional sign, fraction and exponent; trailing
// spaces (the saved form " 5000 ") are allowed. A fraction is rounded to the
// nearest whole number, halves to the even neighbour, before the range check,
// so "2500.5" reads as 2500 and "300.0" is out of range for an 8-bit field.
// Anything else is not a number and reads as 0.
ParsedNumber ParseNumber(QByteArray item, qint64 min, qint64 max)
{
    while (item.endsWith(' '))
        item.chop(1);
    qsizetype i = 0;
    if (i < item.size() && (item[i] == '-' || item[i] == '+'))
        ++i;
    auto digits = [&] {
        const qsizetype from = i;
        while (i < item.size() && item[i] >= '0' && item[i] <= '9')
            ++i;
        return i - from;
    };
    qsizetype mantissa = digits();
    if (i < item.size() && item[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return {NumberKind::NotANumber, 0};
    if (i < item.size() && (item[i] == 'e' || item[i] == 'E')) {
        ++i;
        if (i < item.size() && (item[i] == '-' || item[i] == '+'))
            ++i;
        if (digits() == 0)
            return {NumberKind::NotANumber, 0};
    }
    if (i != item.size())
        return {NumberKind::NotANumber, 0};
    // The separator is always ".", whatever the user's locale.
    bool ok = false;
    const double value = std::nearbyint(QLocale::c().toDouble(QString::fromLatin1(item), &ok));
    if (!ok || !(value >= double(min) && value <= double(max)))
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

bool ReadConfig(const QByteArray& bytes, bool endIsCut, Settings& out)
{
    ItemReader items(bytes, endIsCut);
    Settings read = out;
    if (!ReadNumber(items, read.ImageFormat) || !ReadText(items, read.SnapshotPath)
        || !ReadText(items, read.SnapshotPrefix) || !ReadNumber(items, read.SkipTimedPrompt)
        || !ReadNumber(items, read.TimedInterval) || !ReadText(items, read.LanguageFile))
        return false;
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

bool WriteWhole(const QString& path, const QByteArray& bytes, QString* error)
{
    auto fail = [&](const QString& reason) {
        if (error)
            *error = QStringLiteral("%1 could not be written: %2")
                         .arg(QDir::toNativeSeparators(path), reason);
        return false;
    };
    try {
        // QSaveFile writes beside the target and renames over it on commit, so
        // a crash or a full disk never leaves a half-written Config.cfg.
        // Unbuffered: a short write must show here; a buffered one surfaced
        // only at commit, which then renamed a cut file over the old one.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return fail(file.errorString());
        if (file.write(bytes) != bytes.size()) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return fail(reason);
        }
        if (!file.commit())
            return fail(file.errorString());
        return true;
    } catch (const std::bad_alloc&) {
        return fail(QStringLiteral("out of memory"));
    } catch (...) {
        return fail(QStringLiteral("unexpected failure"));
    }
}

QString ConfigPath(const Settings& s) { return s.ProgramFolder + QStringLiteral("/Config.cfg"); }

} // namespace

QString DefaultSnapshotPath()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return pictures;
    return QDir::homePath();
}

bool ReadConfigBytes(const QByteArray& bytes, Settings& out)
{
    return ReadConfig(bytes, false, out);
}

QByteArray RecoveryConfigBytes()
{
    // The defaults in their plain form; only the path could ever need quoting.
    return QByteArray("0") + kCrLf + TextLine(DefaultSnapshotPath()) + kDefaultPrefix.toUtf8()
        + kCrLf + "0" + kCrLf + QByteArray::number(kDefaultInterval) + kCrLf
        + kDefaultLanguageFile.toUtf8() + kCrLf;
}

void ApplyDefaults(Settings& s)
{
    s.ImageFormat = 0;
    s.SnapshotPath = DefaultSnapshotPath();
    s.SnapshotPrefix = kDefaultPrefix;
    s.SkipTimedPrompt = 0;
    s.TimedInterval = kDefaultInterval;
    s.LanguageFile = kDefaultLanguageFile;
}

QByteArray SavedConfigBytes(const Settings& s)
{
    return NumberLine(s.ImageFormat) + TextLine(s.SnapshotPath) + TextLine(s.SnapshotPrefix)
        + NumberLine(s.SkipTimedPrompt) + NumberLine(s.TimedInterval) + TextLine(s.LanguageFile);
}

LoadOutcome LoadSettings(Settings& s)
{
    const QString path = ConfigPath(s);
    try {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            // One byte more than the limit tells a file that goes on from one
            // that ends there. read() allocates what it is asked for, so a
            // small file is asked for its own size.
            const qint64 size = file.size();
            QByteArray bytes = file.read((size > 0 ? qMin(size, kMaxConfigBytes) : kMaxConfigBytes) + 1);
            const bool cut = bytes.size() > kMaxConfigBytes;
            if (cut)
                bytes.truncate(kMaxConfigBytes);
            if (ReadConfig(bytes, cut, s))
                return LoadOutcome::Read;
        }
    } catch (const std::bad_alloc&) {
        // Treated like an unreadable file: the defaults follow.
    }
    // The recovery: whatever was read is discarded. The new file replaces the
    // old one in a single rename, so no separate delete is needed, and the
    // program runs on the defaults even when the folder cannot be written.
    ApplyDefaults(s);
    return WriteWhole(path, RecoveryConfigBytes(), nullptr) ? LoadOutcome::Recovered
                                                            : LoadOutcome::RecoveryFailed;
}

bool SaveSettings(const Settings& s, QString* error)
{
    try {
        return WriteWhole(ConfigPath(s), SavedConfigBytes(s), error);
    } catch (...) {
        // Building the bytes can only fail for want of memory.
        if (error)
            *error = QStringLiteral("out of memory");
        return false;
    }
}

} // namespace framelift
