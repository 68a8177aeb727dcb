// The one image format type: what each way of naming a format reads as, and
// what it is written back as.
#include "system/imageformat.h"

#include <QString>

#include <gtest/gtest.h>

using namespace framelift;

TEST(ImageFormat, NamesReadAsTheirFormat)
{
    // The strict reading accepts only png, jpg and jpeg in any letter case, with no trimming and
    // no leading dot. The player's reading takes the same names and turns every other text into
    // PNG.
    const struct {
        const char16_t* text;
        std::optional<ImageFormat> parsed; // the command line's strict reading
        ImageFormat player;                // the player's option, where anything else is PNG
    } cases[] = {
        {u"png", ImageFormat::Png, ImageFormat::Png},   {u"PNG", ImageFormat::Png, ImageFormat::Png},
        {u"jpg", ImageFormat::Jpeg, ImageFormat::Jpeg}, {u"Jpg", ImageFormat::Jpeg, ImageFormat::Jpeg},
        {u"JPEG", ImageFormat::Jpeg, ImageFormat::Jpeg}, {u"jpeg", ImageFormat::Jpeg, ImageFormat::Jpeg},
        {u"bmp", std::nullopt, ImageFormat::Png},       {u"", std::nullopt, ImageFormat::Png},
        {u" jpg", std::nullopt, ImageFormat::Png},      {u"jpgx", std::nullopt, ImageFormat::Png},
        {u".jpg", std::nullopt, ImageFormat::Png},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        // Both readings are checked on every row, so one table shows where they differ.
        EXPECT_EQ(ParseImageFormat(text), c.parsed) << text.toStdString();
        EXPECT_EQ(ImageFormatFromText(text), c.player) << text.toStdString();
    }
}

TEST(ImageFormat, SettingsNumberIsZeroForPngAndAnythingElseForJpeg)
{
    // Only 0 reads as PNG. Any other stored number reads as JPEG and is written back as 1, so 7 or
    // 255 come back as 1, not as themselves.
    const struct { std::uint8_t number; ImageFormat format; std::uint8_t written; } cases[] = {
        {0, ImageFormat::Png, 0}, {1, ImageFormat::Jpeg, 1}, {7, ImageFormat::Jpeg, 1}, {255, ImageFormat::Jpeg, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ImageFormatFromNumber(c.number), c.format) << int(c.number);
        EXPECT_EQ(ImageFormatNumber(ImageFormatFromNumber(c.number)), c.written) << int(c.number);
    }
}

TEST(ImageFormat, NamesAndEndingsWrittenForEachFormat)
{
    EXPECT_EQ(ImageFormatName(ImageFormat::Png), "PNG");
    EXPECT_EQ(ImageFormatName(ImageFormat::Jpeg), "JPG");
    EXPECT_EQ(ImageExtension(ImageFormat::Png), ".png");
    EXPECT_EQ(ImageExtension(ImageFormat::Jpeg), ".jpg");
    // The written name and the file ending of each format read back as that same format, so
    // whatever is written can be parsed again.
    for (ImageFormat f : {ImageFormat::Png, ImageFormat::Jpeg}) {
        EXPECT_EQ(ParseImageFormat(ImageFormatName(f)), f);
        EXPECT_EQ(ImageFormatOfFile(QStringLiteral("a") + ImageExtension(f)), f);
    }
}

TEST(ImageFormat, FileNameEndingNamesTheFormat)
{
    // Only the part after the last dot of the last path part counts, in any letter case.
    // "sheet.png.tmp" and "folder.png/sheet" name no format, and neither does a bare trailing dot.
    // "/x/.png", a name that is all ending, reads as PNG.
    const struct { const char16_t* path; std::optional<ImageFormat> format; } cases[] = {
        {u"sheet.png", ImageFormat::Png},          {u"/x/sheet.PNG", ImageFormat::Png},
        {u"sheet.jpg", ImageFormat::Jpeg},         {u"dir/sheet.JPEG", ImageFormat::Jpeg},
        {u"a.b.jpg", ImageFormat::Jpeg},           {u"/x/.png", ImageFormat::Png},
        {u"sheet", std::nullopt},                  {u"sheet.gif", std::nullopt},
        {u"folder.png/sheet", std::nullopt},       {u"sheet.png.tmp", std::nullopt},
        {u"", std::nullopt},                       {u"sheet.", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImageFormatOfFile(QString::fromUtf16(c.path)), c.format) << QString::fromUtf16(c.path).toStdString();
}
