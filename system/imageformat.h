#pragma once
// The two formats images are saved in, and the one place their names,
// numbers and file endings are read and written: the settings file, the
// Options list, the player's options, the command line and the encoders all
// speak of a format through this type.
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace framelift {

enum class ImageFormat : std::uint8_t { Png, Jpeg };

// "png", "jpg" or "jpeg" in any case; nothing for any other text.
std::optional<ImageFormat> ParseImageFormat(QStringView text);

// The player's "snapshot-format=" value: "JPG" or "JPEG" in any case is
// JPEG; any other text (PNG included) is PNG.
ImageFormat ImageFormatFromText(QStringView text);

// The number line 1 of Config.cfg holds: 0 is PNG, any other value JPEG;
// written back as 0 or 1.
ImageFormat ImageFormatFromNumber(std::uint8_t number);
std::uint8_t ImageFormatNumber(ImageFormat format);

// "PNG" or "JPG": the player's option value and the Options list's items.
QString ImageFormatName(ImageFormat format);

// ".png" or ".jpg".
QString ImageExtension(ImageFormat format);

// The format a file's name ends in (".png", ".jpg" or ".jpeg", any case);
// nothing when its name has no such ending.
std::optional<ImageFormat> ImageFormatOfFile(QStringView path);

} // namespace framelift
