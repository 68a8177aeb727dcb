#pragma once
// The text entries every saved image carries about its frame, how they are
// laid out in PNG and JPEG files, and a reader that finds them again.
//
// PNG: one tEXt chunk per entry, or iTXt (UTF-8) where the value is not
// Latin-1. JPEG: one COM segment of "key=value" lines in UTF-8.
// Values are written with one escape rule in both formats, so any text,
// a hostile disc label included, reads back exactly and can never add a
// line or end a chunk: "\" becomes "\\", and every control character
// (U+0000-U+001F, U+007F-U+009F) becomes "\xHH", and half of a surrogate
// pair without its other half "\uHHHH".
#include "disc/frameinfo.h"

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>

namespace framelift {

struct MetadataEntry {
    QString key;
    QString value;
    bool operator==(const MetadataEntry&) const = default;
};
using ImageMetadata = QList<MetadataEntry>;

// "Framelift" and the program's version, as in the Software entry.
QString SoftwareText();

// The entries for one frame, in this order: Framelift Frame, Framelift Title,
// Framelift Chapter, Framelift Timecode, Framelift Disc, Framelift Subtitles
// (only when a subtitle stream was burnt in), Software. What is not known (a
// frame of -1, a title or chapter of 0) is written empty.
ImageMetadata BuildMetadata(const FrameInfo& info, const QString& discLabel);

// The entries of a cropped still: those of BuildMetadata, then Framelift
// Crop, "WxH+X+Y" in coded pixels. A null crop adds nothing.
ImageMetadata BuildMetadata(const FrameInfo& info, const QString& discLabel, QRect crop);

// The value of key, or a null string when the entry is missing.
QString MetadataValue(const ImageMetadata& metadata, const QString& key);

// The escape rule above, and its inverse (which leaves a malformed escape as it stands).
QString EscapeMetadataValue(const QString& value);
QString UnescapeMetadataValue(const QString& text);

// The PNG chunks (length, type, data, CRC) for the entries. A key must be
// 1 to 79 Latin-1 characters without control characters; entries with any
// other key are left out.
QByteArray PngTextChunks(const ImageMetadata& metadata);

// The payload of the JPEG COM segment: "key=value" lines joined by "\n".
// Keys with "=", control characters or half of a surrogate pair without its
// other half are left out. Empty when nothing is
// left; never longer than a segment holds (65533 bytes; the last entries
// are left out rather than cut).
QByteArray JpegCommentText(const ImageMetadata& metadata);

// The entries found in a PNG (tEXt and uncompressed iTXt chunks with a good
// CRC, before IDAT ends) or JPEG file (COM segments before the scan), in file
// order. Anything else, or damaged bytes, gives what could be read: never
// more than the bytes hold, never a crash. A pure function of the bytes.
ImageMetadata ReadImageMetadata(const QByteArray& bytes);

// Whether the first bytes of an image file reach its picture data (a PNG's
// first IDAT chunk, a JPEG's scan): the entries this program writes all
// stand before it, so reading further finds none. Also true for bytes that
// are no PNG or JPEG at all, which more of them would not change.
bool ReachesPictureData(const QByteArray& head);

} // namespace framelift
