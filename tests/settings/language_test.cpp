// Language packs: the key table, the shipped English pack, the INI rules of
// the lookup, its cache, the Windows-1252 fallback and the error log.
#include "settings/languagekeys.h"
#include "settings/languagereader.h"
#include "support/ownfiletypes.h"
#include "support/tempfolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSet>
#include <QThread>
#include <gtest/gtest.h>

#include <cerrno>
#include <new>
#include <stdexcept>
#include <system_error>

namespace framelift {
namespace {

using test::TempFolder;

// The section line that must come before any entry the reader takes, ending in CR LF.
const QByteArray kHeader = "[Framelift Language Pack]\r\n";

// A program folder with one pack in Lang/ and settings pointing at it.
struct PackFolder {
    TempFolder dir;
    Settings settings;
    // Builds portable program paths at the temporary folder, writes the pack into its Lang
    // subfolder, and points LanguageFile at it.
    explicit PackFolder(const QByteArray& pack, const QString& name = "Test.ini")
    {
        settings.Paths = ProgramPaths::Portable(dir.path());
        settings.LanguageFile = name;
        dir.write("Lang/" + name, pack);
    }
};

TEST(LanguageKeys, TableHasTheSixtyOneKeysInOrderAndTheExtras)
{
    // The original keys are counted, checked for duplicates through a set, and checked for order.
    // Entries with a leading zero are distinct from those without, and "011" is not a key.
    const QStringList keys = OriginalKeys();
    ASSERT_EQ(keys.size(), 61);
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), 61);
    EXPECT_EQ(keys.first(), "01");
    EXPECT_EQ(keys.mid(8, 3), (QStringList{"09", "010", "012"}));
    EXPECT_EQ(keys.mid(28, 4), (QStringList{"032", "033", "034", "10"}));
    EXPECT_EQ(keys.last(), "92");
    // The extras are checked in their exact listing order, which is not numeric: 255 and 280
    // follow the 260 to 279 run.
    QStringList extra{"035", "036", "037", "038", "101", "102", "103", "130", "131"};
    for (int key = 110; key <= 125; ++key) // what the window says about saved and failed images
        extra << QString::number(key);
    for (int key = 150; key <= 164; ++key) // Each Frame, the marks and Save Range
        extra << QString::number(key);
    extra << "210" << "211" << "212"; // the media applet's titles, the screensaver's reason
    for (int key = 180; key <= 209; ++key) // moving around a disc
        extra << QString::number(key);
    extra << "213" << "214" << "215"; // frame jobs: frames not saved, gaps, a range waiting its turn
    extra << "230" << "231"; // a path that holds no disc, a path that could not be handed over
    extra << "250"; // Video: stills with subtitles
    for (int key = 260; key <= 279; ++key) // stills of shots and chapters, contact sheets
        extra << QString::number(key);
    extra << "255"; // Video > Crop Black Bars
    extra << "280"; // the seek preview: a frame that cannot be read
    EXPECT_EQ(ExtraKeys(), extra);
    // AllKeys is the original list followed by the extras, and every key has a non-empty default.
    EXPECT_EQ(AllKeys(), keys + ExtraKeys());
    for (const QString& key : AllKeys())
        EXPECT_FALSE(DefaultText(key).isEmpty()) << key.toStdString();
}

TEST(LanguageKeys, DefaultsKeepTheirExactText)
{
    const struct {
        const char* key;
        QString text;
    } cases[] = {
        {"01", "Media Actions"},
        {"010", "Error"},
        {"021", "Single Snapshot"},
        {"21", "&Snapshot"},
        {"12", "E&xit"},
        {"019", "Can't find the help file."},
        {"05", "<No DVD drives were found>"},
        {"78", QString("Do not show ") + '"' + "Timed Snapshot" + '"' + "input box again"},
        {"92", "Do not show this again and  use this value as the default."},
        {"035", "Disc &Image or Folder..."},
        {"038", "Disc images (*.iso);;All files (*)"},
        {"101", "This disc is encrypted. Framelift cannot read its frames one by one without a decryption "
                "library installed on this computer."},
        {"1", ""},   // not a key: "01" is
        {"011", ""}, // unused numbers are not keys
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DefaultText(c.key), c.text) << c.key;
    EXPECT_TRUE(DefaultText("53").startsWith("Use this easy-to-use application"));
    EXPECT_TRUE(DefaultText("53").endsWith("movie ad also you can extract a portion of the DVD-Video."));
}

TEST(LanguagePack, ShippedEnglishPackHoldsEveryDefault)
{
    // FRAMELIFT_SOURCE_DIR is the source tree path given to the test, so this reads the pack that
    // ships.
    QFile file(QStringLiteral(FRAMELIFT_SOURCE_DIR "/Lang/English.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith(kHeader));
    // Equal counts of CR LF and of LF mean no LF stands without its CR.
    EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n')); // every line ends with CR LF
    EXPECT_TRUE(bytes.endsWith("\r\n"));

    const PackEntries pack = ParsePack(bytes);
    // The entry count equals the key count, so the pack has no extra keys. Each value then matches
    // its default, so none is missing.
    EXPECT_EQ(pack.size(), AllKeys().size());
    for (const QString& key : AllKeys())
        EXPECT_EQ(pack.value(key), DefaultText(key)) << key.toStdString();

    // Through the lookup too: the shipped file gives back each default.
    PackFolder folder(bytes, "English.ini");
    const LanguageReader reader(folder.settings);
    for (const QString& key : AllKeys())
        EXPECT_EQ(reader.SetCaptionfromINI(key, "-"), DefaultText(key)) << key.toStdString();
}

struct IniCase {
    const char* name;
    QByteArray pack;
    QString key;
    QString expected; // "<default>" is the call's default
};

TEST(LanguagePack, IniRulesTable)
{
    const QString def = "<default>";
    const QByteArray six = QByteArray(600, 'x');
    // Values are trimmed, and quotes are removed only when they balance, which keeps the trailing
    // blanks inside them. Sections match ignoring case and surrounding blanks, and keys ignore
    // case. The first of repeated keys wins. Values are cut to 499 characters. In the quoted case
    // the cut comes first: 3 blanks and 600 x cut to 499 leave 496 x once the blanks go.
    const QList<IniCase> cases = {
        {"plain value", kHeader + "01=Hello\r\n", "01", "Hello"},
        {"empty value is empty, not the default", kHeader + "01=\r\n", "01", ""},
        {"spaces around the value", kHeader + "01=   Spaced out \t \r\n", "01", "Spaced out"},
        {"spaces around the key", kHeader + "  01  =v\r\n", "01", "v"},
        {"quoted value keeps inner trailing spaces", kHeader + "01=\"  In quotes  \"\r\n", "01",
         "In quotes  "},
        {"single quotes", kHeader + "01='x y'\r\n", "01", "x y"},
        {"unbalanced quote stays", kHeader + "01=\"open\r\n", "01", "\"open"},
        {"quotes inside stay", kHeader + "01=say \"hi\"\r\n", "01", "say \"hi\""},
        {"equals sign in the value", kHeader + "01=a=b\r\n", "01", "a=b"},
        {"key 1 does not answer 01", kHeader + "1=One\r\n", "01", def},
        {"key 01 does not answer 010", kHeader + "01=One\r\n", "010", def},
        {"section in other case", "[FRAMELIFT language PACK]\r\n01=X\r\n", "01", "X"},
        {"section name with blanks", "[ Framelift Language Pack ]\r\n01=X\r\n", "01", "X"},
        {"key in other case", kHeader + "AbC=v\r\n", "aBc", "v"},
        {"key in another section", "[Other]\r\n01=X\r\n" + kHeader + "02=Y\r\n", "01", def},
        {"section ends at the next one", kHeader + "02=Y\r\n[Other]\r\n01=X\r\n", "01", def},
        {"no section at all", "01=X\r\n", "01", def},
        {"first of repeated keys", kHeader + "01=first\r\n01=second\r\n", "01", "first"},
        {"comment line", kHeader + ";01=comment\r\n", "01", def},
        {"line without equals sign", kHeader + "01\r\n", "01", def},
        {"LF line ends", "[Framelift Language Pack]\n01=A\n02=B\n", "02", "B"},
        {"CR line ends", "[Framelift Language Pack]\r01=A\r02=B\r", "02", "B"},
        {"value of 600 characters", kHeader + "01=" + six + "\r\n", "01", QString(499, 'x')},
        {"quoted value cut before leading spaces go", kHeader + "01=\"   " + six + "\"\r\n", "01",
         QString(496, 'x')},
        {"empty file", "", "01", def},
        {"binary junk", QByteArray("\0\xff\x80[\0=\n\r=", 10), "01", def},
    };
    for (const IniCase& c : cases) {
        PackFolder folder(c.pack);
        const LanguageReader reader(folder.settings);
        EXPECT_EQ(reader.SetCaptionfromINI(c.key, def), c.expected) << c.name;
    }
    // Only real failures are logged.
    PackFolder folder(kHeader);
    EXPECT_EQ(LanguageReader(folder.settings).SetCaptionfromINI("01", def), def);
    EXPECT_FALSE(folder.dir.exists("errorlog.txt"));
}

TEST(LanguagePack, DefaultsFollowTheSameShaping)
{
    PackFolder folder(kHeader);
    const LanguageReader reader(folder.settings);
    // Defaults are cut and trimmed the same way as pack values: 600 characters become 499, and
    // leading blanks go while trailing ones stay.
    EXPECT_EQ(reader.SetCaptionfromINI("01", QString(600, 'd')), QString(499, 'd'));
    EXPECT_EQ(reader.SetCaptionfromINI("01", "  lead and trail  "), "lead and trail  ");
    EXPECT_EQ(reader.SetCaptionfromINI("01", ""), "");
    // Text takes its default from the key table, so an unknown key gives "".
    EXPECT_EQ(reader.Text("03"), "&OK");
    EXPECT_EQ(reader.Text("nokey"), "");
}

TEST(LanguagePack, PackPathCannotLeaveTheLangFolder)
{
    const QByteArray evil = kHeader + "01=EVIL\r\n";
    TempFolder dir;
    dir.write("evil.ini", evil);
    dir.write("Lang/Good.ini", kHeader + "01=Good\r\n");
    dir.write("Lang/Folder.ini/inner.ini", evil);
    Settings s;
    s.Paths = ProgramPaths::Portable(dir.path());
    const LanguageReader reader(s);
    // Each of these names would reach outside Lang, a folder, a missing file, or a name with an
    // embedded NUL. Every one falls back to the default.
    const QString names[] = {"", ".", "..", "../evil.ini", "Lang/../../evil.ini", dir.file("evil.ini"),
                             "Folder.ini", "Missing.ini", QString("Good.ini") + QChar(0) + "x"};
    for (const QString& name : names) {
        // The reader sees changes to its settings made after it was built, so each lookup uses the
        // current LanguageFile and Paths.
        s.LanguageFile = name;
        EXPECT_EQ(reader.SetCaptionfromINI("01", "Media Actions"), "Media Actions") << name.toStdString();
    }
    s.LanguageFile = "Good.ini";
    EXPECT_EQ(reader.SetCaptionfromINI("01", "Media Actions"), "Good");

    // No Lang folder at all: every text is its default.
    TempFolder empty;
    // Without a Lang folder, lookups still answer with the defaults from the table.
    s.Paths = ProgramPaths::Portable(empty.path());
    EXPECT_EQ(reader.Text("021"), "Single Snapshot");
}

TEST(LanguagePack, ChangedPackIsSeenAtTheNextLookup)
{
    PackFolder folder(kHeader + "01=A\r\n");
    const LanguageReader reader(folder.settings);
    const QString path = folder.dir.file("Lang/Test.ini");
    EXPECT_EQ(reader.SetCaptionfromINI("01", "d"), "A");

    // Rewritten in place with another size.
    folder.dir.write("Lang/Test.ini", kHeader + "01=BB\r\n");
    EXPECT_EQ(reader.SetCaptionfromINI("01", "d"), "BB");

    // Replaced by another file of the same size (a new inode).
    folder.dir.write("Lang/New.ini", kHeader + "01=CC\r\n");
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(folder.dir.file("Lang/New.ini"), path));
    EXPECT_EQ(reader.SetCaptionfromINI("01", "d"), "CC");

    // Same size, same file, only the content and the time differ.
    folder.dir.write("Lang/Test.ini", kHeader + "01=DD\r\n");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Moving the modification time back an hour makes the rewritten file differ from what the
        // cache saw, even though size and file stay the same.
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                  QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(reader.SetCaptionfromINI("01", "d"), "DD");

    // Another LanguageFile, then the pack gone.
    folder.dir.write("Lang/Other.ini", kHeader + "01=Other\r\n");
    folder.settings.LanguageFile = "Other.ini";
    EXPECT_EQ(reader.SetCaptionfromINI("01", "d"), "Other");
    ASSERT_TRUE(QFile::remove(folder.dir.file("Lang/Other.ini")));
    // With the pack gone, the call's default is returned. Switching back to Test.ini reads that
    // pack again.
    EXPECT_EQ(reader.SetCaptionfromINI("01", "d"), "d");
    folder.settings.LanguageFile = "Test.ini";
    EXPECT_EQ(reader.SetCaptionfromINI("01", "d"), "DD");
}

TEST(LanguagePack, WindowsCodePageAndUtf8Packs)
{
    // "Café – “Bild” €" in Windows-1252: not valid UTF-8, so read as 1252.
    PackFolder cp1252(kHeader + "01=Caf\xe9 \x96 \x93" "Bild\x94 \x80\r\n02=\x81\x8d\x9f\r\n");
    const LanguageReader reader1252(cp1252.settings);
    EXPECT_EQ(reader1252.SetCaptionfromINI("01", "d"), QString::fromUtf8("Café – “Bild” €"));
    // Bytes that Windows-1252 leaves unassigned keep their own value as code points, as the
    // expected text shows.
    EXPECT_EQ(reader1252.SetCaptionfromINI("02", "d"), QString::fromUtf8("\u0081\u008d\u0178"));

    // UTF-8 with a byte order mark before the section line.
    PackFolder utf8("\xEF\xBB\xBF" + kHeader + "01=Käse “€”\r\n");
    EXPECT_EQ(LanguageReader(utf8.settings).SetCaptionfromINI("01", "d"), QString::fromUtf8("Käse “€”"));

    // One stray byte makes the whole file Windows-1252.
    EXPECT_EQ(DecodePackText("K\xc3\xa4se \xe9"), QString::fromUtf8("KÃ¤se é"));
    // NUL bytes are kept, so the decoded text is not cut at a zero.
    EXPECT_EQ(DecodePackText(QByteArray("a\0b", 3)), QStringView(u"a\0b", 3).toString());
}

TEST(LanguagePack, JunkPacksNeverBreakALookup)
{
    // Every byte value in many arrangements: lookups give a bounded text and
    // the cache follows each rewrite.
    PackFolder folder(kHeader);
    const LanguageReader reader(folder.settings);
    // A fixed-seed linear congruential generator makes every run see the same bytes. Every seventh
    // piece starts a new "01=" line, so the key keeps turning up amid the junk.
    quint32 seed = 12345;
    for (int round = 0; round < 100; ++round) {
        QByteArray junk = kHeader;
        for (int i = 0; i < 300 + round; ++i) {
            seed = seed * 1103515245 + 12345;
            const char pick = char(seed >> 16);
            junk += (i % 7 == 0) ? QByteArray("\r\n01=") : QByteArray(1, pick);
        }
        folder.dir.write("Lang/Test.ini", junk); // a new size each round
        const QString got = reader.SetCaptionfromINI("01", "d");
        EXPECT_LE(got.size(), 499);
        EXPECT_FALSE(got.startsWith(u' '));
        // The long-lived reader's cache answers as a fresh reader does.
        EXPECT_EQ(got, LanguageReader(folder.settings).SetCaptionfromINI("01", "d")) << round;
    }
    EXPECT_FALSE(folder.dir.exists("errorlog.txt"));
}

TEST(LanguagePack, SpecialFilesInAPacksPlaceGiveTheDefaultsWithoutWaiting)
{
    for (test::SpecialKind kind : test::kSpecialKinds) {
        SCOPED_TRACE(test::KindName(kind));
        TempFolder dir;
        Settings settings;
        settings.Paths = ProgramPaths::Portable(dir.path());
        settings.LanguageFile = "English.ini";
        QDir(dir.path()).mkpath("Lang");
        // Both the pack and the log are special files of the kind under test, and the lookup must
        // return within 5000 ms anyway.
        ASSERT_TRUE(test::MakeSpecial(dir.file("Lang/English.ini"), kind));
        // A folder for the log too: a lookup that failed could not write it.
        ASSERT_TRUE(test::MakeSpecial(dir.file("errorlog.txt"), kind));
        auto text = std::make_shared<QString>();
        // The lambda takes the settings by value and the result through a shared pointer, so it
        // refers to nothing on this loop's stack.
        EXPECT_TRUE(test::FinishesWithin(5000, [settings, text] {
            LanguageReader reader(settings);
            *text = reader.Text("01");
            WriteErrorLog(settings.Paths, "a record that has nowhere to go");
            return true;
        }));
        EXPECT_EQ(*text, "Media Actions");
        // Writing the log must leave a special file of the given kind in place, not replace it.
        EXPECT_EQ(test::TypeOf(dir.file("errorlog.txt")), test::TypeOf(kind)) << "left untouched";
    }
}

TEST(ErrorLog, RecordHasTheQuoteLineThenDateTimeAndMessage)
{
    const QDateTime when(QDate(2024, 3, 9), QTime(7, 5, 4));
    const QLocale locale = QLocale::system();
    // The expected record is a line holding one quote mark, then the date in the system locale's
    // short format, the time in its long format, and the message. The three fields are joined by
    // "," inside quotes and end in CR LF.
    const QByteArray expected = "\"\r\nDate: " + locale.toString(when.date(), QLocale::ShortFormat).toUtf8()
        + "\",\"Time: " + locale.toString(when, locale.timeFormat(QLocale::LongFormat)).toUtf8()
        + "\",\"Error Description: x, Error Number: 5, Method: SetCaptionfromINI\"\r\n";
    const QByteArray record =
        ErrorLogRecord(when, "Error Description: x, Error Number: 5, Method: SetCaptionfromINI");
    EXPECT_EQ(record, expected);
    const QList<QByteArray> lines = record.split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "\"\r");
    EXPECT_TRUE(lines[1].startsWith("Date: "));
    EXPECT_TRUE(lines[1].contains("\",\"Time: "));
    // 7:05:04 shows its minutes and seconds as "05:04" whatever the locale does with the hour.
    EXPECT_TRUE(lines[1].contains("05:04"));
    EXPECT_TRUE(lines[1].endsWith("SetCaptionfromINI\"\r"));
    // The record ends with a line break, so splitting leaves an empty last piece.
    EXPECT_EQ(lines[2], "");
}

// True when log holds exactly the records of messages, each stamped at some
// second between from and to.
::testing::AssertionResult LogHolds(const QByteArray& log, const QStringList& messages,
                                    const QDateTime& from, const QDateTime& to)
{
    // Records are matched in the order of the messages and removed from the front of rest as they
    // are found.
    QByteArray rest = log;
    for (const QString& message : messages) {
        bool found = false;
        // Dropping the milliseconds of from means a record stamped in the same second as from is
        // still tried. Each following whole second up to to is tried in turn.
        for (QDateTime t = from.addMSecs(-from.time().msec()); t <= to && !found; t = t.addSecs(1)) {
            const QByteArray record = ErrorLogRecord(t, message);
            if (rest.startsWith(record)) {
                rest = rest.mid(record.size());
                found = true;
            }
        }
        if (!found)
            return ::testing::AssertionFailure() << "no record for " << message.toStdString() << " in\n"
                                                 << log.toStdString();
    }
    // Any bytes left over mean the log holds more than the expected records.
    if (!rest.isEmpty())
        return ::testing::AssertionFailure() << "extra bytes: " << rest.toStdString();
    return ::testing::AssertionSuccess();
}

TEST(ErrorLog, WriteErrorLogAppendsAndNeverFails)
{
    TempFolder dir;
    dir.write("errorlog.txt", "older entries\r\n");
    const QDateTime from = QDateTime::currentDateTime();
    WriteErrorLog(ProgramPaths::Portable(dir.path()), "first");
    WriteErrorLog(ProgramPaths::Portable(dir.path()), "second, with \"quotes\"");
    const QDateTime to = QDateTime::currentDateTime();
    const QByteArray log = dir.read("errorlog.txt");
    ASSERT_TRUE(log.startsWith("older entries\r\n"));
    // The old content is 15 bytes, 13 characters plus CR LF, so the new records start right after
    // it.
    EXPECT_TRUE(LogHolds(log.mid(15), {"first", "second, with \"quotes\""}, from, to));

    dir.write("plain-file", "x");
    WriteErrorLog(ProgramPaths::Portable(dir.file("plain-file/below")), "lost"); // cannot be written: silently lost
    // The failed write must leave the blocking file as it was.
    EXPECT_EQ(dir.read("plain-file"), "x");
}

TEST(ErrorLog, FailureInsideTheLookupIsLoggedAndGivesEmptyText)
{
    PackFolder folder(kHeader + "01=Hello\r\n");
    const LanguageReader reader(folder.settings);
    EXPECT_EQ(reader.SetCaptionfromINI("01", "d"), "Hello"); // fills the cache

    const struct {
        std::function<void()> failure;
        QString message;
    } cases[] = {
        {[] { throw std::system_error(EIO, std::generic_category()); },
         "Error Description: Input/output error, Error Number: 5, Method: SetCaptionfromINI"},
        {[] { throw std::bad_alloc(); },
         "Error Description: Out of memory, Error Number: 12, Method: SetCaptionfromINI"},
        {[] { throw std::runtime_error("pack unreadable"); },
         "Error Description: pack unreadable, Error Number: 1, Method: SetCaptionfromINI"},
        {[] { throw 42; }, "Error Description: Unknown failure, Error Number: 1, Method: SetCaptionfromINI"},
    };
    QStringList messages;
    const QDateTime from = QDateTime::currentDateTime();
    for (const auto& c : cases) {
        // The probe runs inside every lookup, even one answered from the cache. Each exception
        // type must give an empty text and one log record. The number and description come from
        // the system error, a fixed "Out of memory" with 12, or the exception's own text with 1,
        // and "Unknown failure" with 1 for anything that is not a standard exception.
        LanguageReader::SetLookupProbe(c.failure);
        EXPECT_EQ(reader.SetCaptionfromINI("01", "d"), "") << c.message.toStdString();
        // Clearing the probe keeps the next case and the later lookups free of the failure.
        LanguageReader::SetLookupProbe({});
        messages << c.message;
    }
    const QDateTime to = QDateTime::currentDateTime();
    EXPECT_TRUE(LogHolds(folder.dir.read("errorlog.txt"), messages, from, to));

    // Without the failure, lookups work again.
    EXPECT_EQ(reader.SetCaptionfromINI("01", "d"), "Hello");
    // The pack has no key 02, so its default from the table is returned.
    EXPECT_EQ(reader.Text("02"), "Media Tools");
}

} // namespace
} // namespace framelift
