/*
 * Picks the language pack an installed first start uses: each pack's list of codes is read once,
 * then the desktop's codes are tried in order against every pack. A pack that lists no codes is
 * matched by its file name instead.
 */
#include "settings/firststart.h"

#include "settings/languagereader.h"
#include "system/ownfile.h"

#include <QLocale>
#include <QRegularExpression>

namespace framelift {
namespace {

// The codes a pack says it serves; none when it does not say.
QStringList PackCodes(const QString& path)
{
    const OwnFileRead read = ReadOwnFile(path, kMaxPackBytes);
    if (!read.ok())
        return {};
    const QString value = ParsePack(read.bytes).value(QString::fromLatin1(kPackLanguageKey));
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    QStringList codes;
    for (const QString& code : value.split(separators, Qt::SkipEmptyParts))
        codes << code.toLower();
    return codes;
}

bool NameServes(const QString& fileName, const QString& code)
{
    // A code QLocale does not know gives the C locale, which matches no name.
    const QLocale locale(code);
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return false;
    // Strips the four characters of ".ini", so "Deutsch.ini" is compared as "Deutsch".
    const QString base = fileName.left(fileName.size() - 4);
    return base.compare(QLocale::languageToString(locale.language()), Qt::CaseInsensitive) == 0
        || base.compare(locale.nativeLanguageName(), Qt::CaseInsensitive) == 0;
}

} // namespace

QString PackForLanguages(const ProgramPaths& paths, const QStringList& codes)
{
    struct Pack {
        QString name;
        QStringList codes;
    };
    QList<Pack> packs;
    for (const QString& name : paths.LanguagePackNames())
        packs.append({name, PackCodes(paths.LanguagePack(name))});
    // The codes form the outer loop, so an earlier desktop language always beats a later one.
    for (const QString& code : codes) {
        for (const Pack& pack : packs) {
            if (pack.codes.isEmpty() ? NameServes(pack.name, code) : pack.codes.contains(code))
                return pack.name;
        }
    }
    return QString();
}

} // namespace framelift
