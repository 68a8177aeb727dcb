#pragma once
// Text lookup in the current language pack (Lang/<LanguageFile> under the
// program folder), with the English default built into every call, and the
// error log errorlog.txt.
#include "settings/settings.h"

#include <QString>

namespace framelift {

class LanguageReader {
public:
    // Reads ProgramFolder and LanguageFile from settings at every lookup, so a
    // changed LanguageFile (or a changed pack on disk) is seen at the next call.
    explicit LanguageReader(const Settings& settings);

    // The value of key in section "Framelift Language Pack" of the current pack:
    // the default when the pack or the key is missing, "" for an empty value,
    // at most 499 characters, leading and trailing spaces removed. Never throws;
    // an internal failure is logged with WriteErrorLog and gives "".
    QString SetCaptionfromINI(const QString& key, const QString& defaultText) const;

    // The same lookup with the English default of the key table (languagekeys.h).
    QString Text(const QString& key) const;

private:
    const Settings& settings_;
};

// Appends one record to <programFolder>/errorlog.txt; never throws, a failure loses the entry.
void WriteErrorLog(const QString& programFolder, const QString& message);

} // namespace framelift
