#include "system/filenames.h"

namespace framelift {

bool IsForbiddenNameChar(QChar c)
{
    return c == u'/' || c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control;
}

bool IsSafeFileName(const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (QChar c : name) {
        if (IsForbiddenNameChar(c) || QStringView(u"<>:\"\\|?*").contains(c))
            return false;
    }
    return true;
}

bool IsLanguageFileName(const QString& name)
{
    return name.size() > 4 && name.endsWith(QLatin1String(".ini")) && IsSafeFileName(name);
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
