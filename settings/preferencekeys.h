#pragma once
// Every key of Preferences.ini, one line each: section, name, default, and
// how its text reads and writes. A new key is one more line here.
#include "disc/blackbars.h"
#include "disc/deinterlace.h"
#include "settings/preferences.h"

namespace framelift {

namespace preference {
// A whole number of megabytes from 0 to 4096 ("0" switches the use off).
std::optional<int> Megabytes(const QString& text);
QString Number(int value);
// A deinterlace mode by its name, in any letter case.
std::optional<DeinterlaceMode> Deinterlace(const QString& text);
// "on" or "off", in any letter case.
std::optional<bool> OnOff(const QString& text);
QString OnOffText(bool on);
// "1" or "0" (a whole number read the usual way).
std::optional<bool> OneZero(const QString& text);
QString OneZeroText(bool on);
} // namespace preference

// [Video] Deinterlace=off|auto|blend|bob|linear|yadif|yadif2x|film
inline constexpr PreferenceKey<DeinterlaceMode> kDeinterlacePreference{
    "Video", "Deinterlace", kDefaultDeinterlace, preference::Deinterlace, DeinterlaceName};
// [Video] Crop=off|auto: stills without the title's black bars (Video > Crop Black Bars).
inline constexpr PreferenceKey<CropMode> kCropPreference{"Video", "Crop", CropMode::Off, CropModeFromText,
                                                         CropModeName};
// [Playback] HistoryMB=: what the frames kept for stepping back may take.
inline constexpr PreferenceKey<int> kHistoryMBPreference{
    "Playback", "HistoryMB", 256, preference::Megabytes, preference::Number};
// [Video] StillSubtitles=on|off: stills carry the subtitle shown.
inline constexpr PreferenceKey<bool> kStillSubtitlesPreference{
    "Video", "StillSubtitles", true, preference::OnOff, preference::OnOffText};
// [Window] SeekPreview=1|0: hovering over the progress bar shows the frame of that point.
inline constexpr PreferenceKey<bool> kSeekPreviewPreference{
    "Window", "SeekPreview", true, preference::OneZero, preference::OneZeroText};

} // namespace framelift
