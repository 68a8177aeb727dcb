// Image metadata round trip with arbitrary keys and values, hostile disc
// labels included: what is written into a PNG and into a JPEG reads back
// exactly (the entries whose keys the format can hold, in order; a JPEG
// comment keeps the entries that fit whole), the files around the text stay
// whole, and
// the label's image folder is one name directly inside the snapshot folder.
//
// Input: fields (see fuzzinput.h): the disc label, then key and value by
// turns. (A comment too long for a JPEG segment is the unit tests' case: the
// texts that reach it make each run take milliseconds.)
#include "fuzzinput.h"

#include "capture/imageencoder.h"
#include "capture/imagemetadata.h"
#include "system/filenames.h"

#include <QDir>
#include <QImage>

#include <cstdint>
#include <cstdio>

using namespace framelift;
using framelift::fuzz::Fail;

namespace {

bool IsControl(char16_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

// What a PNG text chunk can name: 1 to 79 Latin-1 characters, no control
// characters, no space at either end.
bool PngKey(const QString& key)
{
    if (key.isEmpty() || key.size() > 79 || key.startsWith(u' ') || key.endsWith(u' '))
        return false;
    for (QChar c : key)
        if (c.unicode() > 0xff || IsControl(c.unicode()))
            return false;
    return true;
}

// What a JPEG comment line can name: anything without "=", a control
// character or half of a surrogate pair alone (UTF-8 has no form for it).
bool JpegKey(const QString& key)
{
    if (key.isEmpty() || key.contains(u'=') || !key.isValidUtf16())
        return false;
    for (QChar c : key)
        if (IsControl(c.unicode()))
            return false;
    return true;
}

// Both lists on the error stream, so a finding shows what differs.
void Expect(const ImageMetadata& read, const ImageMetadata& given, const char* what)
{
    if (read == given)
        return;
    const auto print = [](const char* name, const ImageMetadata& entries) {
        std::fprintf(stderr, "%s (%lld):\n", name, qlonglong(entries.size()));
        for (const MetadataEntry& e : entries)
            std::fprintf(stderr, "  [%s] = [%s]\n", qPrintable(EscapeMetadataValue(e.key)), qPrintable(EscapeMetadataValue(e.value)));
    };
    print("given", given);
    print("read", read);
    Fail(what);
}

const QImage& Picture()
{
    static const QImage picture = [] {
        QImage image(3, 2, QImage::Format_RGB32);
        image.fill(qRgb(200, 40, 90));
        return image;
    }();
    return picture;
}

// The picture encoded without metadata; checked once to decode.
const QByteArray& Plain(bool jpeg)
{
    static const QByteArray png = EncodePng(Picture(), QSize(), {});
    static const QByteArray jpg = EncodeJpeg(Picture(), QSize(), {});
    static const bool decode = [] {
        if (QImage::fromData(png, "PNG").size() != Picture().size() || QImage::fromData(jpg, "JPEG").size() != Picture().size())
            Fail("the plain images do not decode");
        return true;
    }();
    (void)decode;
    return jpeg ? jpg : png;
}

quint32 BigEndian(const QByteArray& bytes, qsizetype at, int width)
{
    quint32 value = 0;
    for (int i = 0; i < width; ++i)
        value = value << 8 | std::uint8_t(bytes[at + i]);
    return value;
}

quint32 Crc32(const char* data, qsizetype size)
{
    quint32 crc = 0xffffffffu;
    for (qsizetype i = 0; i < size; ++i) {
        crc ^= std::uint8_t(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The text can never break the file around it: a PNG with text is the plain
// one with whole text chunks (length in bounds, CRC right) after IHDR; a
// JPEG with a comment is the plain one with one COM segment of the right
// length between two of its segments. (Cheaper than decoding every image,
// and stricter.)
void CheckPngAroundText(const QByteArray& png)
{
    const QByteArray& plain = Plain(false);
    constexpr qsizetype kAfterIhdr = 8 + 25;
    const qsizetype textEnd = kAfterIhdr + png.size() - plain.size();
    if (textEnd < kAfterIhdr || png.first(kAfterIhdr) != plain.first(kAfterIhdr) || png.sliced(textEnd) != plain.sliced(kAfterIhdr))
        Fail("a PNG with text is not the plain image around its text");
    for (qsizetype at = kAfterIhdr; at < textEnd;) {
        if (textEnd - at < 12)
            Fail("a PNG text chunk is cut");
        const qsizetype length = BigEndian(png, at, 4);
        const QByteArray type = png.sliced(at + 4, 4);
        if (length > textEnd - at - 12 || (type != "tEXt" && type != "iTXt"))
            Fail("a PNG text chunk's length or type is wrong");
        if (BigEndian(png, at + 8 + length, 4) != Crc32(png.constData() + at + 4, 4 + length))
            Fail("a PNG text chunk's CRC is wrong");
        at += 12 + length;
    }
}

void CheckJpegAroundComment(const QByteArray& jpeg, const QByteArray& comment)
{
    const QByteArray& plain = Plain(true);
    if (comment.isEmpty()) {
        if (jpeg != plain)
            Fail("a JPEG without a comment is not the plain image");
        return;
    }
    const QByteArray segment = QByteArray("\xff\xfe") + char((comment.size() + 2) >> 8) + char((comment.size() + 2) & 0xff) + comment;
    // The segments of the plain image up to its scan, each a place the comment may stand.
    for (qsizetype at = 2; at + 4 <= plain.size() && std::uint8_t(plain[at]) == 0xff && std::uint8_t(plain[at + 1]) != 0xda;
         at += 2 + BigEndian(plain, at + 2, 2)) {
        if (jpeg.size() == plain.size() + segment.size() && jpeg == plain.first(at) + segment + plain.sliced(at))
            return;
    }
    Fail("a JPEG with a comment is not the plain image with one COM segment");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const QString label = in.Text();
    ImageMetadata entries{{QStringLiteral("Framelift Disc"), label}};
    while (!in.AtEnd() && entries.size() < 64) {
        const QString key = in.Text();
        entries.append({key, in.Text()});
    }

    // The label names the disc's image folder: one name, inside the snapshot folder.
    const QString folder = SafeFolderName(label + QStringLiteral(" Images"));
    if (folder.isEmpty() || folder == u"." || folder == u".." || folder.contains(u'/') || folder.contains(QChar(0)))
        Fail("a disc label's folder is not one name");
    if (QDir::cleanPath(QStringLiteral("/snap/") + folder).section(u'/', 0, -2) != u"/snap")
        Fail("a disc label's folder leads out of the snapshot folder");

    ImageMetadata inPng, inJpeg;
    qsizetype jpegBytes = -1; // the comment's size so far, without its marker
    bool jpegFull = false;
    for (const MetadataEntry& e : entries) {
        if (PngKey(e.key))
            inPng.append(e);
        if (JpegKey(e.key) && !jpegFull) {
            const qsizetype line = e.key.toUtf8().size() + 1 + EscapeMetadataValue(e.value).toUtf8().size();
            if (jpegBytes + 1 + line > 65533)
                jpegFull = true;
            else {
                jpegBytes += 1 + line;
                inJpeg.append(e);
            }
        }
    }

    const QByteArray png = EncodePng(Picture(), QSize(), entries);
    Expect(ReadImageMetadata(png), inPng, "what a PNG was given does not read back");
    const QByteArray jpeg = EncodeJpeg(Picture(), QSize(), entries);
    Expect(ReadImageMetadata(jpeg), inJpeg, "what a JPEG was given does not read back");
    CheckPngAroundText(png);
    CheckJpegAroundComment(jpeg, JpegCommentText(entries));
    return 0;
}
