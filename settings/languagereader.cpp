#include "settings/languagereader.h"

#include "settings/inifile.h"
#include "settings/languagekeys.h"
#include "system/ownfile.h"

#include <QLocale>
#include <QStringDecoder>

#include <cerrno>
#include <new>
#include <system_error>

namespace framelift {
namespace {

const QString kSection = QStringLiteral("Framelift Language Pack");

// A lookup yields at most this many characters, its default included: the
// captions were always read through a 500-character buffer ending in a NUL.
constexpr qsizetype kMaxValueLength = 499;

std::function<void()>& LookupProbe()
{
    static std::function<void()> probe;
    return probe;
}

// Windows-1252 differs from Latin-1 only in 0x80-0x9F. The five codes it
// leaves unassigned map to the C1 control of the same number, as Windows does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString DecodeCp1252(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = (b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return text;
}

// The caption as it always came out of the fixed buffer: cut to 499
// characters (never between the halves of a surrogate pair), then leading
// spaces removed; trailing spaces inside quotes stay.
QString Finished(const QString& value)
{
    qsizetype length = qMin(value.size(), kMaxValueLength);
    if (length < value.size() && length > 0 && value[length - 1].isHighSurrogate())
        --length;
    qsizetype begin = 0;
    while (begin < length && value[begin] == u' ')
        ++begin;
    return value.sliced(begin, length - begin);
}

QString FailureMessage(const QString& description, int number)
{
    return QStringLiteral("Error Description: ") + description + QStringLiteral(", Error Number: ")
        + QString::number(number) + QStringLiteral(", Method: SetCaptionfromINI");
}

} // namespace

QString DecodePackText(const QByteArray& bytes)
{
    const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(body);
    if (!utf8.hasError())
        return text;
    return DecodeCp1252(body);
}

PackEntries ParsePack(const QByteArray& bytes)
{
    return IniDocument(DecodePackText(bytes)).Section(kSection);
}

QString PackText(const PackEntries* pack, const QString& key, const QString& defaultText)
{
    if (pack) {
        const auto found = pack->constFind(key.toCaseFolded());
        if (found != pack->constEnd())
            return Finished(*found);
    }
    return Finished(defaultText);
}

LanguageReader::LanguageReader(const Settings& settings) : settings_(settings) {}

void LanguageReader::SetLookupProbe(std::function<void()> probe)
{
    LookupProbe() = std::move(probe);
}

const PackEntries* LanguageReader::CurrentPack() const
{
    // LanguageFile comes from Config.cfg: only a language file name finds a pack.
    const QString path = settings_.Paths.LanguagePack(settings_.LanguageFile);
    if (path.isEmpty())
        return nullptr;
    const FileIdentity now = IdentityOf(path);
    if (cache_.valid && cache_.path == path && cache_.file.sameContents(now))
        return &cache_.entries;

    const OwnFileRead read = ReadOwnFile(path, kMaxPackBytes);
    if (!read.ok())
        return nullptr;
    QByteArray bytes = read.bytes;
    if (!read.atEnd) {
        // Keep whole lines only, so the cut cannot split a character either.
        bytes.truncate(bytes.lastIndexOf('\n') + 1);
    }
    cache_.valid = false;
    cache_.entries = ParsePack(bytes);
    cache_.path = path;
    // The identity taken before the read: a change while reading shows at the next lookup.
    cache_.file = now;
    cache_.valid = true;
    return &cache_.entries;
}

QString LanguageReader::Lookup(const QString& key, const QString& defaultText) const
{
    if (const auto& probe = LookupProbe())
        probe();
    return PackText(CurrentPack(), key, defaultText);
}

QString LanguageReader::SetCaptionfromINI(const QString& key, const QString& defaultText) const
{
    QString description;
    int number = 0;
    try {
        return Lookup(key, defaultText);
    } catch (const std::system_error& e) {
        description = QString::fromLocal8Bit(e.code().message());
        number = e.code().value();
    } catch (const std::bad_alloc&) {
        description = QStringLiteral("Out of memory");
        number = ENOMEM;
    } catch (const std::exception& e) {
        description = QString::fromLocal8Bit(e.what());
        number = 1; // no system number: 1 marks a failure of the lookup's own
    } catch (...) {
        description = QStringLiteral("Unknown failure");
        number = 1;
    }
    // A half-updated cache must not answer the next lookup.
    cache_.valid = false;
    try {
        WriteErrorLog(settings_.Paths, FailureMessage(description, number));
    } catch (...) {
        // Building the message can fail for want of memory; the entry is lost.
    }
    return QString();
}

QString LanguageReader::Text(const QString& key) const
{
    return SetCaptionfromINI(key, DefaultText(key));
}

QByteArray ErrorLogRecord(const QDateTime& when, const QString& message)
{
    const QLocale locale = QLocale::system();
    const QString date = locale.toString(when.date(), QLocale::ShortFormat);
    const QString time = locale.toString(when, locale.timeFormat(QLocale::LongFormat));
    return QByteArray("\"\r\nDate: ") + date.toUtf8() + "\",\"Time: " + time.toUtf8() + "\",\""
        + message.toUtf8() + "\"\r\n";
}

void WriteErrorLog(const ProgramPaths& paths, const QString& message)
{
    try {
        // One write per record, so concurrent appends do not interleave and a
        // full disk loses whole records only.
        AppendOwnFile(paths.ErrorLogFile(), ErrorLogRecord(QDateTime::currentDateTime(), message));
    } catch (...) {
        // The log is best effort: a lost entry must not become a second failure.
    }
}

} // namespace framelift
