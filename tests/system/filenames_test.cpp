/*
 * Table-driven checks of the name rules: which names may stand for one file inside a folder, the
 * byte limit those names must fit, what makes a language file name, and how outside text becomes a
 * folder name that stays inside its parent.
 */
#include "system/filenames.h"

#include <gtest/gtest.h>

using namespace framelift;

TEST(FileNames, SafeFileNamesNameOneFileInsideTheFolder)
{
    // Dots are allowed anywhere as long as the whole name is not "." or "..". Separators, wildcard
    // and reserved punctuation, and control characters, including the two-byte C1 NEL, are
    // refused.
    const struct { const char* name; bool ok; } cases[] = {
        {"IMG_", true}, {"a", true}, {"snap", true}, {"...a", true}, {"a.b", true}, {"a..b.ini", true},
        {"a b", true}, {"\xc3\xa9t\xc3\xa9", true},
        {"", false}, {".", false}, {"..", false}, {"?", false}, {"a/b", false}, {"../x", false},
        {"a\\b", false}, {"<", false}, {">", false}, {":", false}, {"\"", false}, {"|", false}, {"a*", false},
        {"\n", false}, {"\t", false}, {"\x7f", false}, {"\xc2\x85", false}, // C1 control NEL
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSafeFileName(QString::fromUtf8(c.name)), c.ok) << '"' << c.name << '"';
    // The length 3 is given so the embedded NUL stays in the string instead of ending it, and a
    // name holding it must be refused.
    EXPECT_FALSE(IsSafeFileName(QString::fromUtf16(u"a\u0000b", 3)));
}

TEST(FileNames, ANameFitsTheFileSystemInBytes)
{
    // 255 bytes as the system spells the name: "é" takes two of them.
    const QString e = QString::fromUtf8("\xc3\xa9");
    const struct {
        QString name;
        int moreBytes;
        bool ok;
    } cases[] = {
        {QString(255, u'a'), 0, true},   {QString(256, u'a'), 0, false},  {e.repeated(127) + u'a', 0, true},
        {e.repeated(128), 0, false},     {QString(246, u'a'), 9, true},   {QString(247, u'a'), 9, false},
        {QString(300, u'a'), 9, false},  {"IMG_", 9, true},               {"..", 9, false},
    };
    // Worked numbers: 127 "é" take 254 bytes, and with "a" that makes 255, which fits; 128 take
    // 256, which does not. With 9 more bytes to come, 246 letters reach 255 and 247 reach 256.
    for (const auto& c : cases) {
        EXPECT_EQ(IsSafeNameStart(c.name, c.moreBytes), c.ok) << c.name.size() << " + " << c.moreBytes;
        // IsSafeFileName takes no extra byte count, so it is compared only on rows that reserve
        // none.
        if (c.moreBytes == 0) {
            EXPECT_EQ(IsSafeFileName(c.name), c.ok) << c.name.size();
        }
    }
}

TEST(FileNames, LanguageFileNamesAreSafeIniNames)
{
    // A language file name is a safe name ending in ".ini" whose part before the ending is itself
    // neither empty, "." nor "..". So "..ini" and "...ini" fail while "a..b.ini" passes.
    const struct { const char* name; bool ok; } cases[] = {
        {"English.ini", true}, {"a..b.ini", true}, {"x.ini", true}, {"Deutsch (CH).ini", true},
        {".ini", false}, {"..ini", false}, {"...ini", false}, {"English", false}, {"English.txt", false}, {"../English.ini", false},
        {"Lang/English.ini", false}, {"", false}, {"a?.ini", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsLanguageFileName(QString::fromUtf8(c.name)), c.ok) << '"' << c.name << '"';
}

TEST(FileNames, FolderNamesFromOutsideTextStayInsideTheirParent)
{
    // Unlike IsSafeFileName, the folder name keeps ":" and "<>". Only separators, control
    // characters and NUL become "_", dots around them stay, and ".", ".." and empty text become a
    // single "_".
    const struct { QString text; QString name; } cases[] = {
        {"MOVIE Images", "MOVIE Images"},
        {"a/b", "a_b"},
        {"../../etc", ".._.._etc"},
        {".", "_"},
        {"..", "_"},
        {"", "_"},
        {QString("tab\there\nnl"), "tab_here_nl"},
        {QString(QChar(0)) + "z", "_z"},
        {QString::fromUtf8("caf\xc3\xa9: <1>"), QString::fromUtf8("caf\xc3\xa9: <1>")},
    };
    for (const auto& c : cases) {
        const QString name = SafeFolderName(c.text);
        EXPECT_EQ(name, c.name) << c.text.toStdString();
        EXPECT_FALSE(name.contains(u'/'));
        EXPECT_NE(name, "..");
    }
}
