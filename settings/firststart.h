#pragma once
// The language an installed program starts in the first time: the shipped
// pack of the desktop's language.
#include "system/programpaths.h"

#include <QString>
#include <QStringList>

namespace framelift {

// The key a pack names its language with (ISO 639 codes, such as "de";
// several may be given, separated by blanks or commas).
inline constexpr char kPackLanguageKey[] = "130";

// The file name of the first pack, in the order of codes (DesktopLanguages()),
// that serves one of them: its key "130" names the code, or, for a pack
// without that key, its name is the language's name in English or in the
// language itself ("German.ini", "Deutsch.ini"). "" when none does.
QString PackForLanguages(const ProgramPaths& paths, const QStringList& codes);

} // namespace framelift
