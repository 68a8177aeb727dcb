#pragma once
// Help > How To Use?: opens the help file of the current language pack.
#include "settings/languagereader.h"
#include "settings/settings.h"

#include <QString>

class QWidget;

namespace framelift {

// The help file for the current pack: <pack name>.chm, or the .html file of
// the same name when only that exists (ProgramPaths::HelpFile); "" when
// LanguageFile is not a language file name (IsLanguageFileName).
QString HelpFilePath(const Settings& settings);

// Opens the help file with the desktop's default handler. A name that cannot
// be formed, a missing file or a failed open shows message "019" (stop icon,
// title "010"). Returns whether the file was opened.
bool OpenHelpFile(const Settings& settings, const LanguageReader& reader, QWidget* parent = nullptr);

} // namespace framelift
