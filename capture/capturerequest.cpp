/*
 * Converts the format setting's text to an image format, and a format to its file extension.
 */
#include "capture/capturerequest.h"

namespace framelift {

ImageFormat ImageFormatFromText(const QString& text)
{
    // Only JPG or JPEG, in any letter case, choose JPEG; empty or unknown text gives PNG.
    return text.compare(QLatin1String("JPG"), Qt::CaseInsensitive) == 0
            || text.compare(QLatin1String("JPEG"), Qt::CaseInsensitive) == 0
        ? ImageFormat::Jpeg
        : ImageFormat::Png;
}

QString ImageExtension(ImageFormat format)
{
    return format == ImageFormat::Jpeg ? QStringLiteral(".jpg") : QStringLiteral(".png");
}

} // namespace framelift
