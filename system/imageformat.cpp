/*
 * Converts ImageFormat to and from the forms it takes elsewhere: names in text, a stored number,
 * and file endings. ParseImageFormat is the one text parser that the other text readers build on.
 */
#include "system/imageformat.h"

namespace framelift {

std::optional<ImageFormat> ParseImageFormat(QStringView text)
{
    if (text.compare(u"png", Qt::CaseInsensitive) == 0)
        return ImageFormat::Png;
    if (text.compare(u"jpg", Qt::CaseInsensitive) == 0 || text.compare(u"jpeg", Qt::CaseInsensitive) == 0)
        return ImageFormat::Jpeg;
    return std::nullopt;
}

ImageFormat ImageFormatFromText(QStringView text)
{
    return ParseImageFormat(text).value_or(ImageFormat::Png);
}

ImageFormat ImageFormatFromNumber(std::uint8_t number)
{
    return number == 0 ? ImageFormat::Png : ImageFormat::Jpeg;
}

std::uint8_t ImageFormatNumber(ImageFormat format)
{
    return format == ImageFormat::Png ? 0 : 1;
}

QString ImageFormatName(ImageFormat format)
{
    return format == ImageFormat::Jpeg ? QStringLiteral("JPG") : QStringLiteral("PNG");
}

QString ImageExtension(ImageFormat format)
{
    return format == ImageFormat::Jpeg ? QStringLiteral(".jpg") : QStringLiteral(".png");
}

std::optional<ImageFormat> ImageFormatOfFile(QStringView path)
{
    // A path without '/' gives lastIndexOf -1, so mid(0) keeps the whole path. The dot is looked
    // for only in the last component, so "a.png/b" has no ending.
    const QStringView name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return std::nullopt;
    return ParseImageFormat(name.mid(dot + 1));
}

} // namespace framelift
