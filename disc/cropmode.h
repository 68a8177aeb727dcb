#pragma once
// Whether stills keep the black bars of a title or leave them out, as the
// command line, the settings and the window name it, and the crop as the
// images' metadata writes it.
#include <QRect>
#include <QString>

#include <optional>

namespace framelift {

enum class CropMode { Off, Auto };

// "off" or "auto", in any letter case; nothing for any other text.
std::optional<CropMode> CropModeFromText(const QString& text);
// "off" or "auto".
QString CropModeName(CropMode mode);

// "WxH+X+Y", as the images' metadata gives the crop.
QString CropText(QRect area);

} // namespace framelift
