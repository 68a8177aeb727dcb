#include "disc/discaddress.h"

#include <QUrl>

namespace framelift {

namespace {
const QLatin1String kScheme("dvd://");
} // namespace

QString DiscPathFromAddress(const QString& address)
{
    if (!address.startsWith(kScheme, Qt::CaseInsensitive))
        return {};
    return address.mid(kScheme.size());
}

QString DiscMrl(const QString& path)
{
    return kScheme + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
}

} // namespace framelift
