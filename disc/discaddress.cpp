#include "disc/discaddress.h"

#include "system/pathbytes.h"

#include <QByteArray>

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
    // The path's own bytes, also where they are not UTF-8.
    return kScheme + QString::fromLatin1(PathBytes(path).toPercentEncoding("/"));
}

} // namespace framelift
