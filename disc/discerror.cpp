/*
 * Maps each disc error to its message key: NotADisc, Damaged and NoSuchTitle share one text;
 * values outside the enum get the read-failure key.
 */
#include "disc/discerror.h"

namespace framelift {

QString DiscErrorKey(DiscError error)
{
    switch (error) {
    case DiscError::None:
        return {};
    case DiscError::Encrypted:
        return QStringLiteral("101");
    case DiscError::NotADisc:
    case DiscError::Damaged:
    case DiscError::NoSuchTitle:
        return QStringLiteral("102");
    case DiscError::ReadFailed:
        return QStringLiteral("103");
    }
    return QStringLiteral("103");
}

} // namespace framelift
