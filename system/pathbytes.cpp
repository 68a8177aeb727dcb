#include "system/pathbytes.h"

#include <QByteArrayView>

namespace framelift {

namespace {

constexpr char16_t kEscapeBase = 0xdc00; // + the byte, for 0x80 to 0xff

// The length of the valid UTF-8 sequence at p (at most left bytes), with its
// code point; 0 when the bytes there are not valid UTF-8 (overlong forms,
// encoded surrogates and code points past U+10FFFF are not).
int ValidSequence(const uchar* p, qsizetype left, char32_t& code)
{
    const uchar b = p[0];
    int length;
    char32_t min;
    if (b < 0x80) {
        code = b;
        return 1;
    } else if ((b & 0xe0) == 0xc0) {
        length = 2, code = b & 0x1f, min = 0x80;
    } else if ((b & 0xf0) == 0xe0) {
        length = 3, code = b & 0x0f, min = 0x800;
    } else if ((b & 0xf8) == 0xf0) {
        length = 4, code = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (left < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xc0) != 0x80)
            return 0;
        code = code << 6 | (p[i] & 0x3f);
    }
    if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    return length;
}

} // namespace

QString PathFromBytes(const QByteArray& bytes)
{
    if (QByteArrayView(bytes).isValidUtf8())
        return QString::fromUtf8(bytes);
    QString path;
    path.reserve(bytes.size());
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        char32_t code = 0;
        const int length = ValidSequence(p + i, size - i, code);
        if (length == 0) {
            path += QChar(char16_t(kEscapeBase + p[i]));
            ++i;
            continue;
        }
        if (QChar::requiresSurrogates(code)) {
            path += QChar(QChar::highSurrogate(code));
            path += QChar(QChar::lowSurrogate(code));
        } else {
            path += QChar(char16_t(code));
        }
        i += length;
    }
    return path;
}

QByteArray PathBytes(const QString& path)
{
    bool escaped = false;
    for (const QChar c : path) {
        if (c.unicode() >= kEscapeBase + 0x80 && c.unicode() <= kEscapeBase + 0xff) {
            escaped = true;
            break;
        }
    }
    if (!escaped)
        return path.toUtf8();
    QByteArray bytes;
    bytes.reserve(path.size() * 3);
    const qsizetype size = path.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = path[i].unicode();
        // A valid pair is one character; a lone low surrogate of the
        // escape range is the byte it stands for.
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(path[i + 1].unicode())) {
            bytes += QStringView(path).mid(i, 2).toUtf8();
            ++i;
        } else if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xff) {
            bytes += char(c - kEscapeBase);
        } else {
            bytes += QStringView(path).mid(i, 1).toUtf8();
        }
    }
    return bytes;
}

} // namespace framelift
