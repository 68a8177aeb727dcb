// Image metadata round trip with arbitrary keys and values, hostile disc
// labels included: what is written into a PNG and into a JPEG reads back
// exactly (the entries whose keys the format can hold, in order; a JPEG
// comment keeps the entries that fit whole), the images still decode, and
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
    // The text can never break the file around it.
    if (QImage::fromData(png, "PNG").size() != Picture().size() || QImage::fromData(jpeg, "JPEG").size() != Picture().size())
        Fail("an image with metadata does not decode");
    return 0;
}
