#pragma once
// Text lookup in the current language pack (<LanguageFile> in the Lang
// folders, ProgramPaths::LanguagePack), with the English default built into
// every call, and the error log errorlog.txt.
#include "settings/settings.h"
#include "system/fileidentity.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>

namespace framelift {

// The keys (case-folded) and values of the section "Framelift Language Pack",
// values already trimmed and unquoted as the lookup returns them.
using PackEntries = QHash<QString, QString>;

class LanguageReader {
public:
    // Reads Paths and LanguageFile from settings at every lookup, so a
    // changed LanguageFile (or a changed pack on disk) is seen at the next call.
    explicit LanguageReader(const Settings& settings);

    // The value of key in section "Framelift Language Pack" of the current pack:
    // the default when the pack or the key is missing, "" for an empty value,
    // at most 499 characters, leading and trailing spaces removed. Never throws;
    // an internal failure is logged with WriteErrorLog and gives "".
    QString SetCaptionfromINI(const QString& key, const QString& defaultText) const;

    // The same lookup with the English default of the key table (languagekeys.h).
    QString Text(const QString& key) const;
    // The OK and Cancel captions every dialog's buttons show (keys "03" and "04").
    QString OkCaption() const { return Text(QStringLiteral("03")); }
    QString CancelCaption() const { return Text(QStringLiteral("04")); }

    // Test seam: a probe run inside every lookup's guarded part, so a test can
    // throw from it and see the failure path. Empty (the default) runs nothing.
    static void SetLookupProbe(std::function<void()> probe);

private:
    QString Lookup(const QString& key, const QString& defaultText) const;
    const PackEntries* CurrentPack() const;

    // The parsed pack of the last lookup, with what identified the file then;
    // it is parsed again only when one of these changes.
    struct PackCache {
        bool valid = false;
        QString path;
        FileIdentity file;
        PackEntries entries;
    };

    const Settings& settings_;
    mutable PackCache cache_;
};

// Packs are read at most this far; the rest of a larger file is ignored.
inline constexpr qint64 kMaxPackBytes = 1024 * 1024;

// The text of a pack file: UTF-8 when the bytes are valid UTF-8 (a byte order
// mark skipped), Windows-1252 otherwise.
QString DecodePackText(const QByteArray& bytes);

// The entries of section "Framelift Language Pack" (any letter case) of a pack
// file: "key=value" lines, key and value trimmed, a value in matching double
// or single quotes unquoted, the first of repeated keys kept.
PackEntries ParsePack(const QByteArray& bytes);

// What a lookup of key gives with the entries of pack (null: no pack could
// be read): the pack's value, or defaultText when the key is missing; cut to
// 499 characters (never between the halves of a surrogate pair), leading
// spaces removed. Pure: the file layer and the fuzz target both call it.
QString PackText(const PackEntries* pack, const QString& key, const QString& defaultText);

// The bytes of one error-log record for message at the time when.
QByteArray ErrorLogRecord(const QDateTime& when, const QString& message);

// Appends one record to errorlog.txt (paths.ErrorLogFile()) in one write;
// never throws, a failure loses the entry.
void WriteErrorLog(const ProgramPaths& paths, const QString& message);

} // namespace framelift
