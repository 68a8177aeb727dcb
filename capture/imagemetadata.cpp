/*
 * Builds the metadata an image carries about its frame and moves it into and out of image files.
 * BuildMetadata makes the key and value list. PngTextChunks writes that list as PNG text chunks
 * and JpegCommentText as the text of a JPEG comment, and ReadImageMetadata parses either back from
 * a file's bytes. Values go through EscapeMetadataValue on writing and UnescapeMetadataValue on
 * reading, so backslashes, control characters and lone surrogates survive the trip.
 * ReachesPictureData lets a caller reading a file's head stop once the entries are behind it.
 */
#include "capture/imagemetadata.h"

#include "disc/cropmode.h"

#include <QStringDecoder>

#include <libdeflate.h>

#include <cstring>

#ifndef FRAMELIFT_VERSION
#error "FRAMELIFT_VERSION comes from project(... VERSION) in the top CMakeLists"
#endif

namespace framelift {

namespace {

const QString kFrame = QStringLiteral("Framelift Frame");
const QString kTitle = QStringLiteral("Framelift Title");
const QString kChapter = QStringLiteral("Framelift Chapter");
const QString kTimecode = QStringLiteral("Framelift Timecode");
const QString kDisc = QStringLiteral("Framelift Disc");
const QString kSubtitles = QStringLiteral("Framelift Subtitles");
const QString kSoftware = QStringLiteral("Software");

// C0 controls, DEL and the C1 range 0x7f to 0x9f. EscapeMetadataValue writes these as \xNN.
bool isControl(char16_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

// UTF-8 text as written: a U+FEFF at its start is part of the text, not a
// byte-order mark to drop.
QString fromUtf8Text(const char* data, qsizetype size)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return utf8.decode(QByteArrayView(data, size));
}

bool isLatin1(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() > 0xff)
            return false;
    return true;
}

// Keys a PNG text chunk accepts: 1 to 79 Latin-1 characters, no space at either end and no control
// character. PngTextChunks drops an entry whose key fails.
bool validPngKey(const QString& key)
{
    if (key.isEmpty() || key.size() > 79 || !isLatin1(key) || key.startsWith(u' ') || key.endsWith(u' '))
        return false;
    for (QChar c : key)
        if (isControl(c.unicode()))
            return false;
    return true;
}

void putU32(QByteArray& out, quint32 v)
{
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(b, 4);
}

quint32 getU32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | quint32(u[3]);
}

// Length, type, data, CRC. start marks the type, so the CRC covers type and data but not the
// length, and each chunk adds 12 bytes plus its data.
void appendChunk(QByteArray& out, const char type[4], const QByteArray& data)
{
    putU32(out, quint32(data.size()));
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data);
    putU32(out, libdeflate_crc32(0, out.constData() + start, size_t(out.size() - start)));
}

QString fromLatin1(const char* p, qsizetype n) { return QString::fromLatin1(p, n); }

} // namespace

QString SoftwareText()
{
    return QStringLiteral("Framelift " FRAMELIFT_VERSION);
}

// number() turns a value below its threshold into an empty string, so a frame of -1 or a title or
// chapter of 0 is written as empty. Subtitles appear only when known, and Software always comes
// after the frame entries.
ImageMetadata BuildMetadata(const FrameInfo& info, const QString& discLabel)
{
    const auto number = [](qint64 v, qint64 unknownBelow) { return v < unknownBelow ? QString() : QString::number(v); };
    ImageMetadata m{
        {kFrame, number(info.frame, 0)},
        {kTitle, number(info.title, 1)},
        {kChapter, number(info.chapter, 1)},
        {kTimecode, info.timecode},
        {kDisc, discLabel},
    };
    if (!info.subtitles.isEmpty())
        m.append({kSubtitles, info.subtitles});
    m.append({kSoftware, SoftwareText()});
    return m;
}

// A null crop adds nothing; otherwise the crop entry follows Software.
ImageMetadata BuildMetadata(const FrameInfo& info, const QString& discLabel, QRect crop)
{
    ImageMetadata metadata = BuildMetadata(info, discLabel);
    if (!crop.isNull())
        metadata.append({QStringLiteral("Framelift Crop"), CropText(crop)});
    return metadata;
}

// The first entry with the key wins. A null string is returned when none has it, which callers use
// to tell a missing key from an empty value.
QString MetadataValue(const ImageMetadata& metadata, const QString& key)
{
    for (const MetadataEntry& e : metadata)
        if (e.key == key)
            return e.value;
    return QString();
}

namespace {

// A backslash, kind (x or u) and value in that many lower-case hex digits.
void AppendEscape(QString& out, char16_t kind, unsigned value, int digits)
{
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    out += u'\\';
    out += kind;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += kHex[(value >> shift) & 15];
}

} // namespace

QString EscapeMetadataValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate()) {
            out += c;
            out += value[++i];
        } else if (u == u'\\') {
            out += QStringLiteral("\\\\");
        } else if (isControl(u)) {
            AppendEscape(out, u'x', u, 2);
        } else if (c.isSurrogate()) {
            // A lone half of a pair has no UTF-8 form: keep it as its number.
            AppendEscape(out, u'u', u, 4);
        } else {
            out += c;
        }
    }
    return out;
}

QString UnescapeMetadataValue(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const QChar kind = text[i + 1];
        if (kind == u'\\') {
            out += u'\\';
            ++i;
            continue;
        }
        const int digits = kind == u'x' ? 2 : kind == u'u' ? 4 : 0;
        bool ok = false;
        // i + 1 + digits is the index of the last hex digit, which must lie inside the text.
        const uint code = digits && i + 1 + digits < text.size() ? text.mid(i + 2, digits).toUInt(&ok, 16) : 0;
        if (ok && text.mid(i + 2, digits).size() == digits) {
            out += QChar(char16_t(code));
            // Together with the loop's ++i, this steps past the kind and every digit.
            i += 1 + digits;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Each value is escaped before the Latin-1 test. It then goes into a tEXt chunk when all Latin-1,
// or else into an uncompressed iTXt chunk as UTF-8. An entry with an invalid key is dropped
// silently.
QByteArray PngTextChunks(const ImageMetadata& metadata)
{
    QByteArray out;
    for (const MetadataEntry& e : metadata) {
        if (!validPngKey(e.key))
            continue;
        const QString value = EscapeMetadataValue(e.value);
        QByteArray data = e.key.toLatin1();
        data.append('\0');
        if (isLatin1(value)) {
            data.append(value.toLatin1());
            appendChunk(out, "tEXt", data);
        } else {
            // No compression, no language tag, no translated keyword.
            data.append("\0\0\0\0", 4);
            data.append(value.toUtf8());
            appendChunk(out, "iTXt", data);
        }
    }
    return out;
}

// One key=value line per entry, joined by line feeds. Keys that are empty, hold '=' (the reader
// splits at the first one) or hold a control character are skipped. 65533 keeps the text inside a
// comment segment, whose 16-bit length counts its own two bytes. The first entry that would pass
// it ends the text, dropping that entry and every one after it.
QByteArray JpegCommentText(const ImageMetadata& metadata)
{
    constexpr qsizetype kMax = 65533;
    QByteArray out;
    for (const MetadataEntry& e : metadata) {
        // A lone half of a surrogate pair has no UTF-8 form: such a key
        // would come back as another one.
        bool keyOk = !e.key.isEmpty() && !e.key.contains(u'=') && e.key.isValidUtf16();
        for (QChar c : e.key)
            keyOk = keyOk && !isControl(c.unicode());
        if (!keyOk)
            continue;
        const QByteArray line = e.key.toUtf8() + '=' + EscapeMetadataValue(e.value).toUtf8();
        if (out.size() + (out.isEmpty() ? 0 : 1) + line.size() > kMax)
            break;
        if (!out.isEmpty())
            out.append('\n');
        out.append(line);
    }
    return out;
}

namespace {

// Walks the chunks after the 8-byte signature, each 12 bytes plus its data, until IEND or a chunk
// that runs past the bytes. Only text chunks whose CRC matches are read, a key must be non-empty,
// and values of both kinds are unescaped.
void readPng(const QByteArray& bytes, ImageMetadata& found)
{
    const char* p = bytes.constData();
    const qsizetype n = bytes.size();
    qsizetype at = 8;
    while (at + 12 <= n) {
        const quint32 length = getU32(p + at);
        // Compared as unsigned against what remains, so a huge length is caught before it is added
        // to at.
        if (length > quint32(n - at - 12))
            return; // a chunk longer than what is left: damaged
        const char* type = p + at + 4;
        const char* data = type + 4;
        const quint32 crc = getU32(data + length);
        at += 12 + qsizetype(length);
        if (std::memcmp(type, "IEND", 4) == 0)
            return;
        const bool text = std::memcmp(type, "tEXt", 4) == 0;
        const bool itxt = std::memcmp(type, "iTXt", 4) == 0;
        if ((!text && !itxt) || libdeflate_crc32(0, type, length + 4) != crc)
            continue;
        const char* end = data + length;
        const char* nul = static_cast<const char*>(std::memchr(data, 0, length));
        if (!nul || nul == data)
            continue;
        const QString key = fromLatin1(data, nul - data);
        if (text) {
            found.append({key, UnescapeMetadataValue(fromLatin1(nul + 1, end - nul - 1))});
            continue;
        }
        // iTXt: compression flag, method, language tag NUL, translated keyword NUL, text.
        const char* q = nul + 1;
        // q[0] is the compression flag; the byte after it, the method, is skipped.
        if (end - q < 2 || q[0] != 0)
            continue; // compressed text is not ours
        q += 2;
        const char* lang = static_cast<const char*>(std::memchr(q, 0, size_t(end - q)));
        if (!lang)
            continue;
        const char* translated = static_cast<const char*>(std::memchr(lang + 1, 0, size_t(end - lang - 1)));
        if (!translated)
            continue;
        found.append({key, UnescapeMetadataValue(fromUtf8Text(translated + 1, end - translated - 1))});
    }
}

// Walks the segments after SOI. Fill bytes and markers without a length are stepped over, and the
// scan or the end stops the walk. Each comment segment is split into lines whose key lies before
// the first '='; a line without one, or starting with one, is skipped.
void readJpeg(const QByteArray& bytes, ImageMetadata& found)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype at = 2;
    while (at + 4 <= n) {
        if (p[at] != 0xff)
            return;
        const unsigned char marker = p[at + 1];
        if (marker == 0xff) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01) {
            at += 2; // markers without a length
            continue;
        }
        if (marker == 0xda || marker == 0xd9)
            return; // the scan (or the end) begins: no more header segments
        // Big-endian and counting its own two bytes, so the segment takes 2 + length bytes from
        // its marker.
        const qsizetype length = qsizetype(p[at + 2]) << 8 | p[at + 3];
        if (length < 2 || at + 2 + length > n)
            return;
        if (marker == 0xfe) {
            const QString text = fromUtf8Text(reinterpret_cast<const char*>(p + at + 4), length - 2);
            for (const QString& line : text.split(u'\n')) {
                const qsizetype eq = line.indexOf(u'=');
                if (eq > 0)
                    found.append({line.left(eq), UnescapeMetadataValue(line.mid(eq + 1))});
            }
        }
        at += 2 + length;
    }
}

} // namespace

// The kind is told by the signature alone; bytes of any other kind, or too few, give an empty
// list.
ImageMetadata ReadImageMetadata(const QByteArray& bytes)
{
    ImageMetadata found;
    static const char pngSignature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
    if (bytes.size() >= 8 && std::memcmp(bytes.constData(), pngSignature, 8) == 0)
        readPng(bytes, found);
    else if (bytes.size() >= 2 && uchar(bytes[0]) == 0xff && uchar(bytes[1]) == 0xd8)
        readJpeg(bytes, found);
    return found;
}

// Tells a reader of a file's head whether it may stop: true once the head reaches IDAT or IEND of
// a PNG, or the scan or end of a JPEG, or when more bytes could not help. False means read on. For
// example, two to seven bytes starting with 0x89 might still be a PNG and give false.
bool ReachesPictureData(const QByteArray& head)
{
    static const char pngSignature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
    const auto* p = reinterpret_cast<const unsigned char*>(head.constData());
    const qsizetype n = head.size();
    if (n >= 8 && std::memcmp(p, pngSignature, 8) == 0) {
        for (qsizetype at = 8; at + 8 <= n;) {
            if (std::memcmp(p + at + 4, "IDAT", 4) == 0 || std::memcmp(p + at + 4, "IEND", 4) == 0)
                return true;
            // Each step needs the next chunk's length and type in hand; a length that jumps past
            // the head ends the walk with false.
            at += 12 + qsizetype(getU32(reinterpret_cast<const char*>(p + at)));
        }
        return false;
    }
    if (n >= 2 && p[0] == 0xff && p[1] == 0xd8) {
        for (qsizetype at = 2; at + 2 <= n;) {
            if (p[at] != 0xff)
                return true; // damaged: more bytes would not mend it
            const unsigned char marker = p[at + 1];
            if (marker == 0xff) {
                ++at;
            } else if (marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01) {
                at += 2;
            } else if (marker == 0xda || marker == 0xd9) {
                return true;
            } else {
                // The segment's length bytes have not arrived yet, so the caller must read on.
                if (at + 4 > n)
                    return false;
                at += 2 + (qsizetype(p[at + 2]) << 8 | p[at + 3]);
            }
        }
        return false;
    }
    // Too short to tell yet, or not an image of either kind.
    return n >= 8 || (n >= 2 && !(p[0] == 0x89 || (p[0] == 0xff && p[1] == 0xd8)));
}

} // namespace framelift
