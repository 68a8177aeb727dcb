#include "system/filenames.h"

#include "system/pathbytes.h"

namespace framelift {

bool IsForbiddenNameChar(QChar c)
{
    return c == u'/' || c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control;
}

bool IsSafeFileName(const QString& name)
{
    return IsSafeNameStart(name, 0);
}

NameProblem ProblemOfNameStart(const QString& start, int moreBytes)
{
    if (start.isEmpty() || start == u"." || start == u"..")
        return NameProblem::NotAName;
    for (QChar c : start) {
        if (IsForbiddenNameChar(c) || QStringView(u"<>:\"\\|?*").contains(c))
            return NameProblem::Character;
    }
    if (PathBytes(start).size() + qMax(0, moreBytes) > kMaxNameBytes)
        return NameProblem::TooLong;
    return NameProblem::None;
}

bool IsSafeNameStart(const QString& start, int moreBytes)
{
    return ProblemOfNameStart(start, moreBytes) == NameProblem::None;
}

bool IsLanguageFileName(const QString& name)
{
    // The name without ".ini" is shown in the Options dialog and names the
    // help page, so it must be a safe name of its own.
    return name.endsWith(QLatin1String(".ini")) && IsSafeFileName(name) && IsSafeFileName(name.chopped(4));
}

QString SafeFolderName(const QString& text)
{
    if (text.isEmpty() || text == u"." || text == u"..")
        return QStringLiteral("_");
    QString name = text;
    for (QChar& c : name) {
        if (IsForbiddenNameChar(c))
            c = u'_';
    }
    return name;
}

} // namespace framelift
