// Paths as the system gives them, bytes that need not be UTF-8: every byte
// string comes back whole, and UTF-8 reads as Qt reads it.
#include "system/pathbytes.h"

#include <gtest/gtest.h>

using namespace framelift;

TEST(PathBytes, EveryByteStringComesBackWhole)
{
    const struct {
        QByteArray bytes;
        bool utf8;
    } cases[] = {
        {"", true},
        {"/tmp/out", true},
        {"/tmp/\xc3\xa9t\xc3\xa9", true},          // "été"
        {"\xf0\x9f\x98\x80.iso", true},             // a character beyond the first plane
        {"/tmp/d\xe9", false},                       // Latin-1 "é"
        {"d\xe9\xe9/x\xff", false},
        {"\xed\xb2\x80", false},                     // an encoded surrogate is not UTF-8
        {"\xc0\xaf", false},                         // an overlong "/"
        {"a\xe2\x82", false},                        // a sequence cut short
        {"\xf4\x90\x80\x80", false},                 // past U+10FFFF
        {"\xe9\xc3\xa9", false},                     // a stray byte before a valid "é"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        const QString path = PathFromBytes(c.bytes);
        EXPECT_EQ(PathBytes(path), c.bytes);
        if (c.utf8)
            EXPECT_EQ(path, QString::fromUtf8(c.bytes));
        else
            EXPECT_FALSE(path.contains(QChar(0xfffd))) << "no byte is replaced";
    }
    // Two different byte strings never read as the same path.
    EXPECT_NE(PathFromBytes("d\xe9"), PathFromBytes("d\xef\xbf\xbd"));
    EXPECT_EQ(PathFromBytes("x\xe9y").size(), 3);
}

TEST(PathBytes, TextThatCameFromNoPathIsUtf8)
{
    for (const QString& text : {QStringLiteral("MOVIE Images"), QString::fromUtf8("\xc3\xa9t\xc3\xa9"),
                                QString(QChar(0xfffd))})
        EXPECT_EQ(PathBytes(text), text.toUtf8());
}
