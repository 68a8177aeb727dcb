// The language packs that ship (every Lang/*.ini of the source tree): each has
// exactly the keys of English.ini in its order, the same placeholders, file
// patterns and access-key marks, no two texts of one menu or dialog on the same
// access key, a help page of its base name in its language, and the build puts
// both into the program folder.
#include "settings/firststart.h"
#include "settings/languagereader.h"

#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QRegularExpression>
#include <QStringDecoder>
#include <gtest/gtest.h>

#include <algorithm>

namespace framelift {
namespace {

// Root of the source tree, taken from a compile definition; every pack and help-page path below is
// built on it.
const QString kSource = QStringLiteral(FRAMELIFT_SOURCE_DIR);
// The exact bytes a pack must start with, followed directly by CR LF, so nothing such as a
// byte-order mark may come before them.
const QByteArray kSection = "[Framelift Language Pack]";

// Texts shown together in one menu or one dialog: no two of them may use the
// same access key. A new text with an access key joins the group it is shown
// in (the test below fails until it does).
const struct {
    // Group name used only in the fault text, as in "File: 11 and 12 share the access key Alt+O".
    const char* where;
    // Pack keys compared as exact strings; one key may sit in several groups, as "188" in both
    // Subtitles and Deinterlace and "03"/"04" in three dialogs.
    QStringList keys;
} kAccessKeyGroups[] = {
    {"menu bar", {"10", "20", "180", "195", "30", "40"}},
    {"File", {"11", "123", "12"}},
    {"File > Open", {"035"}},
    {"Edit", {"21", "22", "23", "24", "122", "150", "151", "152", "153"}},
    {"Playback", {"181", "182", "183", "184", "185", "186", "187", "189", "190"}},
    {"Playback > Subtitles", {"188"}},
    {"Playback > Disc Menu", {"191", "192"}},
    {"Video", {"196", "250"}},
    {"Video > Deinterlace", {"188", "197", "198", "199", "200", "201", "202", "203"}},
    {"Tools", {"31"}},
    {"Help", {"41", "43"}},
    {"Options dialog", {"03", "04", "76"}},
    {"timed-snapshot prompt", {"03", "04"}},
    {"Go To dialog", {"03", "04"}},
    {"Save Range progress", {"04"}},
};

// Returns an empty array when the file cannot be opened, so callers treat empty as absent.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList ShippedPacks()
{
    // Only file names, sorted by name, so faults come out in a stable order; English.ini is among
    // them and is checked against itself.
    return QDir(kSource + "/Lang").entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name);
}

struct PackLine {
    QString key;
    QString value;
};

// The key lines of a pack in file order, repeats included (ParsePack keeps
// neither). Lines are split at LF; a CR before it is dropped.
QList<PackLine> KeyLines(const QString& text)
{
    QList<PackLine> lines;
    // Only the first '=' splits, so a value may itself contain '='; "01=Media Actions\r" gives key
    // "01" and value "Media Actions".
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const qsizetype eq = line.indexOf(u'=');
        // Lines without '=' or starting with it (the section line, blank lines) are not key lines.
        if (eq > 0)
            lines.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    return lines;
}

// The number of access-key marks: "&" before any character but another "&"
// ("&&" shows one ampersand).
int AccessMarks(const QString& text)
{
    int marks = 0;
    // Stops one short of the end, so a lone trailing '&' counts as no mark.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            ++marks;
        // Skips the character after every '&', so "&&" is consumed as a pair: "File && Disc" gives
        // 0, "Save &Range" gives 1.
        ++i;
    }
    return marks;
}

QStringList Matches(const QString& text, const QRegularExpression& re)
{
    QStringList found;
    for (const QRegularExpressionMatch& m : re.globalMatch(text))
        found << m.captured();
    // Sorted so order inside the text does not matter ("%2 of %1" equals "%1 of %2"), while a
    // repeated match still counts twice.
    std::sort(found.begin(), found.end());
    return found;
}

QStringList Placeholders(const QString& text)
{
    // \d+ takes all digits, so "%10" is one placeholder, not "%1" followed by "0".
    static const QRegularExpression re(QStringLiteral("%\\d+"));
    return Matches(text, re);
}

// The name patterns of a file-dialog filter, such as "(*.iso)".
QStringList FilePatterns(const QString& text)
{
    // From "(*" to the next ")", so both "(*)" and "(*.iso)" are patterns.
    static const QRegularExpression re(QStringLiteral("\\(\\*[^)]*\\)"));
    return Matches(text, re);
}

// Everything wrong with pack beside english, one line per fault; empty when
// the pack may ship.
QStringList PackFaults(const QByteArray& english, const QByteArray& pack)
{
    QStringList faults;
    // Stateless, so the whole pack is decoded in one call and hasError then reports any invalid
    // byte, such as a lone 0xFC.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(pack);
    if (utf8.hasError())
        faults << "not UTF-8";
    if (!pack.startsWith(kSection + "\r\n"))
        faults << "the first line is not " + QString::fromLatin1(kSection);
    // Three conditions together: every LF belongs to a CR LF, every CR belongs to one, and the
    // file ends with one; a lone CR raises the CR count above the CR LF count.
    if (pack.count('\n') != pack.count("\r\n") || pack.count('\r') != pack.count("\r\n") || !pack.endsWith("\r\n"))
        faults << "not every line ends with CR LF";

    const QList<PackLine> theirs = KeyLines(text);
    const QList<PackLine> ours = KeyLines(QString::fromUtf8(english));
    QStringList keys, englishKeys;
    QHash<QString, QString> values, englishValues;
    for (const PackLine& l : theirs) {
        // Repeats are found without regard to letter case, while missing and extra keys below are
        // compared case-sensitively.
        if (keys.contains(l.key, Qt::CaseInsensitive))
            faults << "key " + l.key + " twice";
        keys << l.key;
        // A repeated key keeps its last value for the checks that follow.
        values.insert(l.key, l.value);
    }
    for (const PackLine& l : ours) {
        englishKeys << l.key;
        englishValues.insert(l.key, l.value);
    }
    for (const QString& key : englishKeys) {
        if (!keys.contains(key))
            faults << "missing key " + key;
    }
    for (const QString& key : keys) {
        if (!englishKeys.contains(key))
            faults << "extra key " + key;
    }
    // Order is compared only over keys both files have, so a missing or extra key does not also
    // report an order fault; swapping 01 and 02 gives [02, 01, ...] against [01, 02, ...].
    QStringList common = keys;
    common.removeIf([&](const QString& k) { return !englishKeys.contains(k); });
    QStringList englishOrder = englishKeys;
    englishOrder.removeIf([&](const QString& k) { return !keys.contains(k); });
    if (common != englishOrder)
        faults << "keys not in the order of English.ini";

    for (const QString& key : englishKeys) {
        // Keys the pack lacks were already reported as missing and are not compared.
        if (!values.contains(key))
            continue;
        const QString mine = values.value(key), theirsEnglish = englishValues.value(key);
        // Fault text starts "key 71: empty where English is not", which the cases below match by
        // prefix.
        if (mine.isEmpty() != theirsEnglish.isEmpty())
            faults << "key " + key + ": empty where English is not, or the other way round";
        if (Placeholders(mine) != Placeholders(theirsEnglish))
            faults << "key " + key + ": placeholders " + Placeholders(mine).join(u' ') + " instead of "
                    + Placeholders(theirsEnglish).join(u' ');
        if (FilePatterns(mine) != FilePatterns(theirsEnglish))
            faults << "key " + key + ": file patterns " + FilePatterns(mine).join(u' ') + " instead of "
                    + FilePatterns(theirsEnglish).join(u' ');
        if (AccessMarks(mine) != AccessMarks(theirsEnglish))
            faults << "key " + key + ": " + QString::number(AccessMarks(mine)) + " access-key marks, English has "
                    + QString::number(AccessMarks(theirsEnglish));
    }

    for (const auto& group : kAccessKeyGroups) {
        // A fresh map per group, so the same letter may be reused in different menus or dialogs.
        QHash<QKeySequence, QString> taken;
        for (const QString& key : group.keys) {
            // mnemonic() gives Alt plus the marked letter regardless of its case, and an empty
            // sequence for text without a mark or a key the pack lacks.
            const QKeySequence access = QKeySequence::mnemonic(values.value(key));
            if (access.isEmpty())
                continue;
            if (taken.contains(access))
                faults << QString::fromLatin1(group.where) + ": " + taken.value(access) + " and " + key
                        + " share the access key " + access.toString();
            taken.insert(access, key);
        }
    }
    return faults;
}

QString Lines(const QStringList& faults)
{
    return faults.join(u'\n');
}

TEST(ShippedPacks, EnglishAndAtLeastGermanFrenchAndSpanishShip)
{
    const QStringList packs = ShippedPacks();
    for (const char* name : {"English.ini", "German.ini", "French.ini", "Spanish.ini"})
        EXPECT_TRUE(packs.contains(QLatin1String(name))) << name;
}

TEST(ShippedPacks, EveryPackMatchesEnglish)
{
    const QByteArray english = ReadFile(kSource + "/Lang/English.ini");
    // Stops here if English.ini cannot be read, since every comparison would then report every key
    // as extra.
    ASSERT_FALSE(english.isEmpty());
    for (const QString& name : ShippedPacks()) {
        const QStringList faults = PackFaults(english, ReadFile(kSource + "/Lang/" + name));
        // EXPECT rather than ASSERT, so every pack's faults are reported in one run.
        EXPECT_TRUE(faults.isEmpty()) << name.toStdString() << ":\n" << Lines(faults).toStdString();
    }
}

TEST(ShippedPacks, EveryTextWithAnAccessKeyBelongsToAGroup)
{
    // Read with the program's own parser, so the check covers the keys and texts the program
    // itself sees.
    const PackEntries english = ParsePack(ReadFile(kSource + "/Lang/English.ini"));
    ASSERT_FALSE(english.isEmpty());
    QStringList grouped;
    for (const auto& group : kAccessKeyGroups)
        grouped += group.keys;
    for (auto it = english.begin(); it != english.end(); ++it) {
        // Any English text with a mark must be listed in a group, or its clashes would go
        // unchecked.
        if (AccessMarks(it.value()) > 0) {
            EXPECT_TRUE(grouped.contains(it.key())) << "key " << it.key().toStdString()
                                                    << " has an access key: add it to its menu's group";
        }
    }
    // Each grouped key must have exactly one mark in English, so a group never holds a text whose
    // access key cannot be compared.
    for (const QString& key : grouped)
        EXPECT_EQ(AccessMarks(english.value(key)), 1) << key.toStdString();
}

// Each fault on its own, made from the English pack, so the check above is
// known to see it.
TEST(ShippedPacks, FaultsAreFound)
{
    const QByteArray english = ReadFile(kSource + "/Lang/English.ini");
    // English must pass against itself; otherwise each case below could match a fault that was
    // there before the change.
    ASSERT_TRUE(PackFaults(english, english).isEmpty()) << Lines(PackFaults(english, english)).toStdString();
    auto replaced = [&](const QByteArray& from, const QByteArray& to) {
        QByteArray pack = english;
        // Fails the case when the text to replace is absent, so a case never tests an unchanged
        // pack.
        EXPECT_TRUE(pack.contains(from)) << from.toStdString();
        // Replaces every occurrence, not only the first.
        return pack.replace(from, to);
    };
    const struct {
        const char* name;
        QByteArray pack;
        QString fault;
    } cases[] = {
        {"a key left out", replaced("021=Single Snapshot\r\n", ""), "missing key 021"},
        {"a key English lacks", english + "999=Extra\r\n", "extra key 999"},
        {"a key twice", english + "01=Again\r\n", "key 01 twice"},
        {"two lines swapped", replaced("01=Media Actions\r\n02=Media Tools\r\n", "02=Media Tools\r\n01=Media Actions\r\n"),
         "keys not in the order of English.ini"},
        {"a placeholder lost", replaced("(%2).", "."), "key 131: placeholders %1 instead of %1 %2"},
        {"placeholders renumbered", replaced("%1 cannot be used (%2)", "%1 cannot be used (%3)"),
         "key 131: placeholders %1 %3 instead of %1 %2"},
        {"another file pattern", replaced("(*.iso)", "(*.img)"), "key 038: file patterns (*) (*.img) instead of (*) (*.iso)"},
        {"an access key lost", replaced("10=&File", "10=File"), "key 10: 0 access-key marks, English has 1"},
        {"a literal ampersand is no mark", replaced("10=&File", "10=File && Disc"),
         "key 10: 0 access-key marks, English has 1"},
        {"a text left empty", replaced("71=Language", "71="), "key 71: empty where English is not"},
        {"a clash in the File menu", replaced("12=E&xit", "12=&Open it"), "File: 11 and 12 share the access key Alt+O"},
        {"a clash in any letter case", replaced("43=&About", "43=&help me"), "Help: 41 and 43 share the access key Alt+H"},
        {"a clash on the menu bar", replaced("30=&Tools", "30=&Extras"), "menu bar: 20 and 30 share the access key Alt+E"},
        {"a clash with a frame command", replaced("153=Save &Range", "153=&Save Range"),
         "Edit: 21 and 153 share the access key Alt+S"},
        {"a clash in the Playback menu", replaced("186=&Audio", "186=&Chapter Audio"),
         "Playback: 183 and 186 share the access key Alt+C"},
        {"a clash with a new menu on the menu bar", replaced("195=&Video", "195=&Help Video"),
         "menu bar: 195 and 40 share the access key Alt+H"},
        {"a clash in a submenu that shares a text", replaced("197=&Automatic", "197=&Only Automatic"),
         "Video > Deinterlace: 188 and 197 share the access key Alt+O"},
        {"a clash in a dialog", replaced("76=&Browse...", "76=&Choose..."),
         "Options dialog: 04 and 76 share the access key Alt+C"},
        {"LF line ends", english.split('\r').join(), "not every line ends with CR LF"},
        {"no line end at the end", english.chopped(2), "not every line ends with CR LF"},
        {"a lone CR", replaced("01=Media Actions", "01=Media\rActions"), "not every line ends with CR LF"},
        {"Windows-1252 bytes", replaced("02=Media Tools", "02=Medien\xfc"), "not UTF-8"},
        {"no section line", english.mid(kSection.size() + 2), "the first line is not [Framelift Language Pack]"},
    };
    // Other faults may come along (an appended repeat also breaks the order); only the expected
    // one must be among them, matched by prefix.
    for (const auto& c : cases) {
        const QStringList faults = PackFaults(english, c.pack);
        EXPECT_TRUE(std::any_of(faults.begin(), faults.end(), [&](const QString& f) { return f.startsWith(c.fault); }))
            << c.name << " gives:\n" << Lines(faults).toStdString();
    }
}

// The lang attribute of a help page's html element, and its ids in order.
QString HelpLanguage(const QString& page)
{
    // lang must be the first attribute after "<html"; only the first match counts.
    static const QRegularExpression re(QStringLiteral("<html\\s+lang=\"([^\"]*)\""));
    return re.match(page).captured(1);
}

QStringList Anchors(const QString& page)
{
    // Needs whitespace before "id", so attributes such as data-id are not taken; ids keep page
    // order, so sections must also appear in the same order.
    static const QRegularExpression re(QStringLiteral("\\sid=\"([^\"]*)\""));
    QStringList ids;
    for (const QRegularExpressionMatch& m : re.globalMatch(page))
        ids << m.captured(1);
    return ids;
}

TEST(ShippedPacks, EveryPackHasAHelpPageInItsLanguage)
{
    const QString english = QString::fromUtf8(ReadFile(kSource + "/help/English.html"));
    const QStringList anchors = Anchors(english);
    // Ensures the English page was read and has enough sections for the comparison to mean
    // something.
    ASSERT_GE(anchors.size(), 10);
    QStringList codes;
    for (const QString& name : ShippedPacks()) {
        SCOPED_TRACE(name.toStdString());
        const QString code = ParsePack(ReadFile(kSource + "/Lang/" + name)).value(QString::fromLatin1(kPackLanguageKey));
        EXPECT_FALSE(code.isEmpty()) << "key 130 names the pack's language";
        // Each language code may be served by only one pack.
        EXPECT_FALSE(codes.contains(code)) << "two packs for " << code.toStdString();
        codes << code;
        // Drops ".ini", so German.ini expects help/German.html.
        const QString base = name.chopped(4);
        const QString page = QString::fromUtf8(ReadFile(kSource + "/help/" + base + ".html"));
        // ASSERT ends this test at the first pack without a page, since the comparisons below
        // would be meaningless.
        ASSERT_FALSE(page.isEmpty()) << "no help/" << base.toStdString() << ".html";
        EXPECT_EQ(HelpLanguage(page), code);
        EXPECT_EQ(Anchors(page).join(u' ').toStdString(), anchors.join(u' ').toStdString())
            << "the same sections as the English page";
    }
}

// An installed first start picks the shipped pack of the desktop's language.
TEST(ShippedPacks, TheDesktopsLanguageChoosesItsPack)
{
    // Paths rooted at the source tree, so the packs consulted are the ones that ship.
    const ProgramPaths source = ProgramPaths::Portable(kSource);
    const struct {
        QStringList codes;
        const char* pack;
    } cases[] = {
        {{"de"}, "German.ini"},
        {{"fr"}, "French.ini"},
        {{"es"}, "Spanish.ini"},
        {{"en"}, "English.ini"},
        {{"it", "pt", "es", "de"}, "Spanish.ini"}, // the first language a pack serves
        {{"pt"}, ""},
        {{}, ""},
    };
    // Codes are tried in order; "it" and "pt" have no pack, so the list settles on "es"; "pt"
    // alone or no code gives an empty name.
    for (const auto& c : cases)
        EXPECT_EQ(PackForLanguages(source, c.codes), QLatin1String(c.pack)) << c.codes.join(u' ').toStdString();
}

TEST(ShippedPacks, TheBuildPutsEachPackAndHelpPageIntoTheProgramFolder)
{
    // Build output folder from a compile definition; packs keep their Lang subfolder there while
    // help pages move up to the folder itself.
    const QString program = QStringLiteral(FRAMELIFT_PROGRAM_DIR);
    for (const QString& name : ShippedPacks()) {
        const QString base = name.chopped(4);
        // Byte-for-byte comparison, so the build must copy the files unchanged.
        EXPECT_TRUE(ReadFile(program + "/Lang/" + name) == ReadFile(kSource + "/Lang/" + name))
            << "Lang/" << name.toStdString() << " is missing from the program folder or differs from the source";
        EXPECT_TRUE(ReadFile(program + "/" + base + ".html") == ReadFile(kSource + "/help/" + base + ".html"))
            << base.toStdString() << ".html is missing from the program folder or differs from the source";
    }
}

} // namespace
} // namespace framelift
