// The entries every image carries: what they say, how they are laid out in
// PNG and JPEG, and that they read back exactly, also through Qt's readers.
#include "capture/imageencoder.h"
#include "capture/imagemetadata.h"
#include "disc/timecode.h"

#include <QImage>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace framelift;

namespace {

QImage smallFrame()
{
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(qRgb(40, 120, 200));
    return img;
}

// The hostile and the ordinary: every kind of text a label can bring.
const QString kValues[] = {
    QString(),
    QStringLiteral("MOVIE"),
    QString::fromUtf8("Caf\xc3\xa9 Cr\xc3\xa8me"),             // Latin-1: tEXt
    QString::fromUtf8("\xe6\x98\xa0\xe7\x94\xbb \xf0\x9f\x8e\xac"), // not Latin-1: iTXt, with a pair beyond the BMP
    QStringLiteral("two\nlines\rand\ttab"),
    QStringLiteral("a=b=c"),
    QStringLiteral("back\\slash \\x41 \\u0041"),
    QString::fromUtf16(u"nul\u0000inside\u0085C1", 13),
    QString::fromUtf16(u"lone \xd800 half", 11),
    QString(400, QChar(u'x')),
    QString(2, QChar(0xfeff)) + QStringLiteral("label"), // a leading U+FEFF is text, not a byte-order mark
};

} // namespace

TEST(ImageMetadata, EntriesNameTheFrameTheDiscAndTheProgram)
{
    FrameInfo info;
    info.title = 3;
    info.frame = 1234;
    info.chapter = 2;
    info.timecode = FormatTimecode(1234, kPalRate);
    const ImageMetadata m = BuildMetadata(info, QStringLiteral("MOVIE"));
    const ImageMetadata expected = {
        {"Framelift Frame", "1234"}, {"Framelift Title", "3"},      {"Framelift Chapter", "2"},
        {"Framelift Timecode", "00:00:49:09"}, {"Framelift Disc", "MOVIE"}, {"Software", "Framelift " FRAMELIFT_TEST_VERSION},
    };
    EXPECT_EQ(m, expected);
    EXPECT_EQ(SoftwareText(), "Framelift " FRAMELIFT_TEST_VERSION);

    // What is not known is written empty, never as a made-up number.
    const ImageMetadata unknown = BuildMetadata(FrameInfo{}, QString());
    ASSERT_EQ(unknown.size(), 6);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(unknown[i].value, QString()) << unknown[i].key.toStdString();
}

TEST(ImageMetadata, EscapedValuesReadBackExactly)
{
    for (const QString& v : kValues) {
        const QString escaped = EscapeMetadataValue(v);
        EXPECT_EQ(UnescapeMetadataValue(escaped), v) << v.toStdString();
        for (QChar c : escaped)
            EXPECT_FALSE(c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f))
                << "a control character left in " << escaped.toStdString();
        EXPECT_TRUE(escaped.isValidUtf16()) << "no half of a pair left alone";
    }
}

TEST(ImageMetadata, EveryValueRoundTripsThroughBothFormats)
{
    for (const QString& value : kValues) {
        const ImageMetadata m = {{"Framelift Disc", value}, {"Framelift Frame", "7"}};
        for (const bool jpeg : {false, true}) {
            SCOPED_TRACE((jpeg ? "JPEG " : "PNG ") + value.left(20).toStdString());
            const QByteArray bytes = jpeg ? EncodeJpeg(smallFrame(), QSize(), m) : EncodePng(smallFrame(), QSize(), m);
            ASSERT_FALSE(bytes.isEmpty());
            EXPECT_EQ(ReadImageMetadata(bytes), m);
            // The file stays a good image for other programs.
            QImage decoded;
            ASSERT_TRUE(decoded.loadFromData(bytes));
            EXPECT_EQ(decoded.size(), QSize(64, 48));
        }
    }
}

TEST(ImageMetadata, PngUsesTextChunksThatOtherReadersSee)
{
    const ImageMetadata m = {{"Framelift Disc", QString::fromUtf8("Caf\xc3\xa9")},
                             {"Framelift Title", QString::fromUtf8("\xe6\x98\xa0")}};
    const QByteArray bytes = EncodePng(smallFrame(), QSize(), m);
    EXPECT_EQ(bytes.count("tEXtFramelift Disc"), 1) << "Latin-1 goes in tEXt";
    EXPECT_EQ(bytes.count("iTXtFramelift Title"), 1) << "other text in iTXt";
    // Qt's own PNG reader (libpng) finds both.
    QImage img;
    ASSERT_TRUE(img.loadFromData(bytes, "PNG"));
    EXPECT_EQ(img.text("Framelift Disc"), QString::fromUtf8("Caf\xc3\xa9"));
    EXPECT_EQ(img.text("Framelift Title"), QString::fromUtf8("\xe6\x98\xa0"));
}

TEST(ImageMetadata, JpegHasOneCommentOfKeyValueLines)
{
    const ImageMetadata m = BuildMetadata(FrameInfo{1, 42, 1, "00:00:01:17", false}, "A\nB");
    const QByteArray bytes = EncodeJpeg(smallFrame(), QSize(), m);
    EXPECT_EQ(bytes.count("\xff\xfe"), 1) << "one COM segment";
    EXPECT_EQ(JpegCommentText(m),
              "Framelift Frame=42\nFramelift Title=1\nFramelift Chapter=1\nFramelift Timecode=00:00:01:17\n"
              "Framelift Disc=A\\x0aB\nSoftware=Framelift " FRAMELIFT_TEST_VERSION);
    EXPECT_GT(bytes.indexOf("Framelift Frame=42"), 0);
}

// Each format leaves out the keys it cannot hold as they are, and keeps the rest.
TEST(ImageMetadata, KeysAFormatCannotHoldAreLeftOut)
{
    const struct {
        QString key;
        bool png, jpeg;
    } cases[] = {
        {"Framelift Disc", true, true},
        {"", false, false},
        {"a=b", true, false},
        {"line\nbreak", false, false},
        {QString(79, u'k'), true, true},
        {QString(80, u'k'), false, true},
        {" leading space", false, true},
        {QString::fromUtf8("\xe6\x98\xa0"), false, true},        // not Latin-1
        {QString::fromUtf16(u"lone \xd800", 6), false, false},     // no UTF-8 form either
        {QString::fromUtf16(u"pair \xd83c\xdfac", 7), false, true},
        {QChar(0xfeff) + QStringLiteral("key"), false, true}, // first in the comment: still its own text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(EscapeMetadataValue(c.key).toStdString());
        const ImageMetadata given = {{c.key, "value"}, {"Framelift Frame", "1"}};
        for (const bool jpeg : {false, true}) {
            const QByteArray bytes = jpeg ? EncodeJpeg(smallFrame(), QSize(), given) : EncodePng(smallFrame(), QSize(), given);
            const ImageMetadata expected = (jpeg ? c.jpeg : c.png) ? given : ImageMetadata{given[1]};
            EXPECT_EQ(ReadImageMetadata(bytes), expected) << (jpeg ? "JPEG" : "PNG");
        }
    }
}

// A JPEG comment segment holds 65533 bytes: the entries that fit whole are
// kept, and from the first that does not fit on, the rest are left out.
TEST(ImageMetadata, AJpegCommentKeepsTheEntriesThatFitWhole)
{
    const auto entry = [](const char* key, qsizetype size) { return MetadataEntry{key, QString(size, u'v')}; };
    const struct {
        const char* what;
        ImageMetadata given;
        qsizetype kept;
    } cases[] = {
        {"one line of exactly 65533 bytes", {entry("K", 65531)}, 1},
        {"one line a byte longer", {entry("K", 65532)}, 0},
        {"the second does not fit, nor the small third", {entry("A", 40000), entry("B", 30000), entry("C", 5)}, 1},
        {"two lines and the line end between them, 65533 bytes", {entry("A", 40000), entry("B", 25528)}, 2},
        // Escapes count: each control character takes four bytes.
        {"escaped", {MetadataEntry{"K", QString(16383, u'\n')}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray comment = JpegCommentText(c.given);
        EXPECT_LE(comment.size(), 65533);
        const ImageMetadata read = ReadImageMetadata(EncodeJpeg(smallFrame(), QSize(), c.given));
        EXPECT_EQ(read, c.given.first(c.kept));
    }
}

TEST(ImageMetadata, DamagedOrForeignBytesGiveWhatCanBeRead)
{
    const ImageMetadata m = BuildMetadata(FrameInfo{2, 99, 3, "00:00:03:24", false}, "DISC");
    const QByteArray png = EncodePng(smallFrame(), QSize(), m);
    const QByteArray jpeg = EncodeJpeg(smallFrame(), QSize(), m);
    // A chunk whose CRC no longer matches is not believed; the others are.
    QByteArray bent = png;
    const qsizetype at = bent.indexOf("Framelift Frame") + 16;
    bent[at] = '8';
    ImageMetadata withoutFrame = m;
    withoutFrame.removeFirst();
    EXPECT_EQ(ReadImageMetadata(bent), withoutFrame);
    // Cut anywhere, or not an image at all: only whole entries, never a crash.
    for (const QByteArray& bytes : {png, jpeg}) {
        for (qsizetype cut = 0; cut < bytes.size(); cut += 7) {
            const ImageMetadata partial = ReadImageMetadata(bytes.left(cut));
            ASSERT_LE(partial.size(), m.size());
            for (qsizetype i = 0; i < partial.size(); ++i)
                EXPECT_EQ(partial[i], m[i]) << cut;
        }
    }
    QByteArray noise(4096, '\0');
    for (int round = 0; round < 200; ++round) {
        for (char& c : noise)
            c = char(QRandomGenerator::global()->generate());
        noise[0] = round % 2 ? '\xff' : '\x89';
        noise.replace(1, 3, round % 2 ? QByteArray("\xd8\xff\xfe") : QByteArray("PNG"));
        (void)ReadImageMetadata(noise);
    }
    EXPECT_TRUE(ReadImageMetadata("GIF89a").isEmpty());
    EXPECT_TRUE(ReadImageMetadata(QByteArray()).isEmpty());
}

// The manifest reads an image's first bytes only up to where its picture
// begins: every head that stops before there asks for more, and every head
// that reaches it holds all the entries.
TEST(ImageMetadata, TheHeadOfAnImageReachesItsPictureAfterTheEntries)
{
    FrameInfo info;
    info.title = 2;
    info.frame = 1234;
    info.chapter = 3;
    const ImageMetadata metadata = BuildMetadata(info, QStringLiteral("MOVIE"));
    QImage grain(320, 240, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < grain.height(); ++y)
        for (int x = 0; x < grain.width(); ++x)
            grain.setPixel(x, y, random.generate() | 0xff000000u);
    for (const QByteArray& file : {EncodePng(grain, QSize(), metadata), EncodeJpeg(grain, QSize(), metadata)}) {
        // Where the picture begins: the PNG's IDAT chunk type, the JPEG's scan marker.
        const bool png = file.startsWith("\x89PNG");
        const qsizetype picture = png ? file.indexOf("IDAT") + 4 : file.indexOf("\xff\xda") + 2;
        ASSERT_GT(picture, 8);
        ASSERT_LT(picture, file.size() / 2) << "the picture is most of the file";
        for (qsizetype n = 0; n < picture; ++n)
            ASSERT_FALSE(ReachesPictureData(file.left(n))) << (png ? "PNG" : "JPEG") << " head of " << n;
        EXPECT_TRUE(ReachesPictureData(file.left(picture)));
        EXPECT_EQ(ReadImageMetadata(file.left(picture)), ReadImageMetadata(file));
        EXPECT_EQ(MetadataValue(ReadImageMetadata(file.left(picture)), QStringLiteral("Framelift Frame")), "1234");
    }
    // Bytes of no image: more of them would not help.
    EXPECT_TRUE(ReachesPictureData(QByteArray("GIF89a and so on")));
}
