// Config.cfg: the item reader, the two writers, the recovery at start-up and
// the atomic save.
#include "settings/configfile.h"
#include "support/ownfiletypes.h"
#include "support/tempfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "envvar.h"

#include <gtest/gtest.h>

#include <csignal>
#include <limits>
#include <sys/resource.h>

namespace framelift {
namespace {

using test::FileSizeLimit;
using test::TempFolder;

// The six settings that Config.cfg stores, in the order of its lines, with the image format kept
// as its number so the expected values in a case can be written as plain literals.
struct Values {
    int imageFormat;
    QString path;
    QString prefix;
    int skip;
    qint64 interval;
    QString language;
};

// Turns Settings into Values, with the format as ImageFormatNumber gives it; applied to Sentinel()
// it expresses "nothing changed", and applied to the saved Settings it is the target of a
// read-back.
Values ValuesOf(const Settings& s)
{
    return {ImageFormatNumber(s.ImageFormat), s.SnapshotPath, s.SnapshotPrefix, s.SkipTimedPrompt, s.TimedInterval,
            s.LanguageFile};
}

// Compares the six stored fields and nothing else; Paths is checked separately by the callers that
// care about it.
void ExpectValues(const Settings& s, const Values& v, const char* name)
{
    // Labels every failure in this call with the case name, since one table drives many reads.
    SCOPED_TRACE(name);
    EXPECT_EQ(s.ImageFormat, ImageFormatFromNumber(std::uint8_t(v.imageFormat)));
    EXPECT_EQ(s.SnapshotPath, v.path);
    EXPECT_EQ(s.SnapshotPrefix, v.prefix);
    EXPECT_EQ(s.SkipTimedPrompt, v.skip);
    EXPECT_EQ(s.TimedInterval, v.interval);
    EXPECT_EQ(s.LanguageFile, v.language);
}

// Settings whose persisted fields are set to values no file case produces,
// so an unchanged result is visible.
Settings Sentinel()
{
    // Settings made this way act as a marker: any field the code under test skips keeps a value no
    // case expects.
    Settings s;
    // A portable path that is never a real folder, so the tests can show the reader and
    // ApplyDefaults never touch Paths.
    s.Paths = ProgramPaths::Portable("/keep/me");
    s.ImageFormat = ImageFormat::Jpeg;
    s.SnapshotPath = "sentinel path";
    s.SnapshotPrefix = "SENT";
    s.SkipTimedPrompt = 66;
    s.TimedInterval = 4242;
    s.LanguageFile = "Sentinel.ini";
    return s;
}

const QByteArray kTail = "\r\nIMG_\r\n0\r\n5000\r\nEnglish.ini\r\n";

// One reader case: the raw file bytes, whether ReadConfigBytes should succeed, and the values
// expected when it does.
struct ReadCase {
    const char* name;
    QByteArray bytes;
    bool ok;
    Values expected; // ignored when !ok
};

// Drives ReadConfigBytes through a table of byte inputs; each case starts from the sentinel, so a
// failed read that changed any field would show.
TEST(ConfigRead, ItemRulesTable)
{
    // These are the values the recovery bytes read as. Cases with letters, a lone point or a lone
    // minus in a number line expect them too, because a number item that does not read wholly as a
    // number counts as 0 instead of failing the read; "12abc" and " 1 x" give 0.
    const Values defaults{0, "C:\\", "IMG_", 0, 5000, "English.ini"};
    // These are the bytes recovery writes when the default folder is C:\. The ten lines case
    // appends four lines to them and still reads the defaults, showing that items after the sixth
    // are ignored.
    const QByteArray recovery = "0\r\nC:\\\r\nIMG_\r\n0\r\n5000\r\nEnglish.ini\r\n";
    // Five bytes with no comma, CR, LF or quote among them; repeated, they form one item that
    // never ends, so the read finds fewer than six items and fails.
    const QByteArray junk("\x01\xff\xfe\x1b\x7f", 5);
    // A UTF-16 little-endian mark followed by characters that each carry a NUL byte; the length is
    // passed explicitly because the literal holds NULs, which would end a plain C-string copy.
    const QByteArray utf16 = QByteArray("\xff\xfe", 2) + QByteArray("0\0\r\0\n\0/\0\r\0\n\0I\0\r\0\n\0" "0\0\r\0\n\0" "5\0\r\0\n\0E\0\r\0\n\0", 36);
    const QList<ReadCase> cases = {
        {"recovery form", recovery, true, defaults},
        {"saved form", " 1 \r\n/home/u/Pics\r\nABCD\r\n 1 \r\n 60000 \r\nDeutsch.ini\r\n", true,
         {1, "/home/u/Pics", "ABCD", 1, 60000, "Deutsch.ini"}},
        {"LF only", "0\nC:\\\nIMG_\n0\n5000\nEnglish.ini\n", true, defaults},
        {"CR only", "0\rC:\\\rIMG_\r0\r5000\rEnglish.ini\r", true, defaults},
        {"mixed line ends", "0\rC:\\\nIMG_\r\n0\r\r5000\nEnglish.ini", true,
         {0, "C:\\", "IMG_", 0, 0, "5000"}},
        {"no final line end", "0\r\nC:\\\r\nIMG_\r\n0\r\n5000\r\nEnglish.ini", true, defaults},
        {"byte order mark", "\xEF\xBB\xBF" "1\r\nC:\\" + kTail, true,
         {1, "C:\\", "IMG_", 0, 5000, "English.ini"}},
        {"empty file", "", false, {}},
        {"five lines", "0\r\nC:\\\r\nIMG_\r\n0\r\n5000\r\n", false, {}},
        {"five lines, no final line end", "0\r\nC:\\\r\nIMG_\r\n0\r\n5000", false, {}},
        {"truncated in a quoted item", "0\r\nC:\\\r\n\"IMG_", false, {}},
        {"unclosed quote in the sixth item", "0\r\nC:\\\r\nIMG_\r\n0\r\n5000\r\n\"English.ini\r\n",
         false, {}},
        {"300 in line 1", "300\r\nC:\\" + kTail, false, {}},
        {"256 in line 1", "256\r\nC:\\" + kTail, false, {}},
        {"255 in line 1", "255\r\nC:\\" + kTail, true, {255, "C:\\", "IMG_", 0, 5000, "English.ini"}},
        {"-1 in line 1", "-1\r\nC:\\" + kTail, false, {}},
        {"-1 in line 4", "0\r\nC:\\\r\nIMG_\r\n-1\r\n5000\r\nEnglish.ini\r\n", false, {}},
        {"300 in line 4", "0\r\nC:\\\r\nIMG_\r\n 300 \r\n5000\r\nEnglish.ini\r\n", false, {}},
        {"letters in line 1", "PNG\r\nC:\\" + kTail, true, defaults},
        {"digits then letters", "12abc\r\nC:\\" + kTail, true, defaults},
        {"number then a word", " 1 x\r\nC:\\" + kTail, true, defaults},
        {"decimal fraction, half to even", "0\r\nC:\\\r\nIMG_\r\n0\r\n2500.5\r\nEnglish.ini\r\n", true,
         {0, "C:\\", "IMG_", 0, 2500, "English.ini"}},
        {"decimal fraction rounds up", "0\r\nC:\\\r\nIMG_\r\n0\r\n 2501.5 \r\nEnglish.ini\r\n", true,
         {0, "C:\\", "IMG_", 0, 2502, "English.ini"}},
        {"fraction and exponent", "1.0\r\nC:\\\r\nIMG_\r\n.6\r\n1e3\r\nEnglish.ini\r\n", true,
         {1, "C:\\", "IMG_", 1, 1000, "English.ini"}},
        {"300.0 in line 1", "300.0\r\nC:\\" + kTail, false, {}},
        {"255.4 in line 1", "255.4\r\nC:\\" + kTail, true, {255, "C:\\", "IMG_", 0, 5000, "English.ini"}},
        {"huge exponent", "0\r\nC:\\\r\nIMG_\r\n0\r\n1e400\r\nEnglish.ini\r\n", false, {}},
        {"a lone point or exponent", ".\r\nC:\\\r\nIMG_\r\ne5\r\n5000\r\nEnglish.ini\r\n", true, defaults},
        {"sign and leading zeros", "+1\r\nC:\\\r\nIMG_\r\n007\r\n-0\r\nEnglish.ini\r\n", true,
         {1, "C:\\", "IMG_", 7, 0, "English.ini"}},
        {"lone minus", "-\r\nC:\\" + kTail, true, defaults},
        {"negative interval", "0\r\nC:\\\r\nIMG_\r\n0\r\n-5 \r\nEnglish.ini\r\n", true,
         {0, "C:\\", "IMG_", 0, -5, "English.ini"}},
        {"2147483647", "0\r\nC:\\\r\nIMG_\r\n0\r\n 2147483647 \r\nEnglish.ini\r\n", true,
         {0, "C:\\", "IMG_", 0, 2147483647, "English.ini"}},
        {"-2147483648", "0\r\nC:\\\r\nIMG_\r\n0\r\n-2147483648\r\nEnglish.ini\r\n", true,
         {0, "C:\\", "IMG_", 0, -2147483648LL, "English.ini"}},
        {"2147483648", "0\r\nC:\\\r\nIMG_\r\n0\r\n2147483648\r\nEnglish.ini\r\n", false, {}},
        {"-2147483649", "0\r\nC:\\\r\nIMG_\r\n0\r\n-2147483649\r\nEnglish.ini\r\n", false, {}},
        {"forty digits", "0\r\nC:\\\r\nIMG_\r\n0\r\n" + QByteArray(40, '9') + "\r\nEnglish.ini\r\n",
         false, {}},
        {"ten lines", recovery + "a\r\nb\r\nc\r\n1000\r\n", true, defaults},
        {"sixth line spaces", "0\r\nC:\\\r\nIMG_\r\n0\r\n5000\r\n     \r\n", true, defaults},
        {"sixth line a tab is not blank", "0\r\nC:\\\r\nIMG_\r\n0\r\n5000\r\n\t\r\n", true,
         {0, "C:\\", "IMG_", 0, 5000, "\t"}},
        {"sixth line empty", "0\r\nC:\\\r\nIMG_\r\n0\r\n5000\r\n\r\n", true, defaults},
        {"sixth item spaces at end of file", "0\r\nC:\\\r\nIMG_\r\n0\r\n5000\r\n  ", true, defaults},
        {"quoted item with comma", "0\r\n\"C:\\a, b\"" + kTail, true,
         {0, "C:\\a, b", "IMG_", 0, 5000, "English.ini"}},
        {"text after a closing quote", "0\r\n\"C:\\x\" and more, still\r\nIMG_\r\n0\r\n5000\r\nEnglish.ini\r\n",
         true, {0, "C:\\x", "still", 0, 0, "5000"}},
        {"quoted item across a line end", "0\r\n\"a\r\nb\"\r\nIMG_\r\n0\r\n5000\r\nEnglish.ini\r\n",
         true, {0, "a\r\nb", "IMG_", 0, 5000, "English.ini"}},
        {"quoted number", "\"1\"\r\nC:\\" + kTail, true, {1, "C:\\", "IMG_", 0, 5000, "English.ini"}},
        {"unquoted comma shifts the items", "0\r\nC:\\a,b\r\nIMG_\r\n0\r\n5000\r\nEnglish.ini\r\n", true,
         {0, "C:\\a", "b", 0, 0, "5000"}},
        {"empty items between commas", "0,,,0,5000,English.ini\r\n", true,
         {0, "", "", 0, 5000, "English.ini"}},
        {"one line with commas", "1, /p ,  P ,1, 1000 ,x.ini", true, {1, "/p ", "P ", 1, 1000, "x.ini"}},
        {"leading spaces skipped, trailing kept", "0\r\n   /srv/img  \r\nIMG_\r\n0\r\n5000\r\nEnglish.ini\r\n",
         true, {0, "/srv/img  ", "IMG_", 0, 5000, "English.ini"}},
        {"UTF-8 text", "0\r\n/home/jürgen/Bilder €\r\nBILD\r\n0\r\n5000\r\nDeutsch.ini\r\n", true,
         {0, QString::fromUtf8("/home/jürgen/Bilder €"), "BILD", 0, 5000, "Deutsch.ini"}},
        {"byte order mark inside the file is text", "0\r\n\xEF\xBB\xBFpath" + kTail, true,
         {0, QString(QChar(0xFEFF)) + "path", "IMG_", 0, 5000, "English.ini"}},
        {"binary junk without separators", junk + junk + junk, false, {}},
        // Damaged: text of another encoding, or NUL bytes, never reads as settings.
        {"UTF-16 with a byte order mark", utf16, false, {}},
        {"UTF-16 big endian mark", "\xfe\xff" + recovery, false, {}},
        {"UTF-16 without a mark", utf16.mid(2), false, {}},
        {"a NUL in the prefix", "0\r\nC:\\\r\nIM" + QByteArray(1, '\0') + "G\r\n0\r\n5000\r\nEnglish.ini\r\n", false, {}},
        {"a NUL after the six items, in the part read", recovery + QByteArray(1, '\0'), false, {}},
        {"binary junk in every line", junk + "\r\n" + junk + "\r\n" + junk + "\r\n" + junk + "\r\n"
                                          + junk + "\r\n" + junk + "\r\n",
         true, {0, QString::fromUtf8(junk), QString::fromUtf8(junk), 0, 0, QString::fromUtf8(junk)}},
    };
    // Each case gets a fresh sentinel, so a failed case shows that a failed read leaves the fields
    // as they were.
    for (const ReadCase& c : cases) {
        Settings s = Sentinel();
        // A quoted item may hold commas and line ends. Text between a closing quote and the next
        // separator is dropped: in the text after a closing quote case, " and more" vanishes, "
        // still" becomes the prefix, and the remaining items move one place along.
        const bool ok = ReadConfigBytes(c.bytes, s);
        EXPECT_EQ(ok, c.ok) << c.name;
        if (c.ok) {
            // Only a successful read is compared with the case's values; the expected values of
            // failing cases are empty and go unused.
            ExpectValues(s, c.expected, c.name);
        } else {
            ExpectValues(s, ValuesOf(Sentinel()), c.name); // a failed read changes nothing
        }
        // Success or failure, the reader leaves Paths as the sentinel set it.
        EXPECT_EQ(s.Paths.ProgramFolder(), "/keep/me") << c.name;
    }
}

// Checks that the default snapshot folder is $HOME/Pictures when that folder exists and $HOME
// itself when it does not, using a temporary home.
TEST(ConfigDefaults, SnapshotPathIsPicturesWhenItExistsElseHome)
{
    TempFolder home;
    // Both variables are saved here and restored before any expectation runs, so the rest of the
    // test binary sees the environment it started with.
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    // Points the configuration folder into the temporary home as well, so the lookup sees nothing
    // from the real account.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.file(".config")));
    const QString withoutPictures = ProgramPaths::DefaultSnapshotFolder();
    QDir(home.path()).mkdir("Pictures");
    // Called again after Pictures has been created, so the same function gives both answers in one
    // test.
    const QString withPictures = ProgramPaths::DefaultSnapshotFolder();
    qputenv("HOME", oldHome);
    // An unset variable is restored as unset, not as an empty value; qgetenv returns an empty
    // array in both cases.
    if (oldConfig.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);

    // Canonical paths are compared, so links in the temporary folder's path or differences in
    // spelling do not decide the result.
    EXPECT_EQ(QFileInfo(withoutPictures).canonicalFilePath(), QFileInfo(home.path()).canonicalFilePath());
    EXPECT_EQ(QFileInfo(withPictures).canonicalFilePath(),
              QFileInfo(home.file("Pictures")).canonicalFilePath());
}

// ApplyDefaults resets only the six stored fields: Paths keeps the sentinel's folder.
TEST(ConfigDefaults, ApplyDefaultsSetsTheSixFieldsOnly)
{
    Settings s = Sentinel();
    ApplyDefaults(s);
    ExpectValues(s, {0, ProgramPaths::DefaultSnapshotFolder(), "IMG_", 0, 5000, "English.ini"}, "defaults");
    EXPECT_EQ(s.Paths.ProgramFolder(), "/keep/me");
}

// The bytes a recovery should write, built from the live default folder in UTF-8 with a CRLF after
// each of the six lines.
QByteArray ExpectedRecoveryFile()
{
    return "0\r\n" + ProgramPaths::DefaultSnapshotFolder().toUtf8() + "\r\nIMG_\r\n0\r\n5000\r\nEnglish.ini\r\n";
}

TEST(ConfigLoad, MissingFileIsRecreatedWithExactlySixLines)
{
    // A comma in the folder would make the writer quote that line, as the save test with
    // "/srv/a,b" shows, and the plain concatenation here would no longer match.
    ASSERT_FALSE(ProgramPaths::DefaultSnapshotFolder().contains(',')); // keeps the expected bytes plain
    TempFolder dir;
    Settings s = Sentinel();
    s.Paths = ProgramPaths::Portable(dir.path());
    // A missing file counts as damaged in a portable folder: the outcome is Recovered and the
    // defaults are written.
    EXPECT_EQ(LoadSettings(s), LoadOutcome::Recovered);
    EXPECT_EQ(dir.read("Config.cfg"), ExpectedRecoveryFile());
    // RecoveryConfigBytes gives the same bytes that were just written to disk.
    EXPECT_EQ(RecoveryConfigBytes(), ExpectedRecoveryFile());
    ExpectValues(s, {0, ProgramPaths::DefaultSnapshotFolder(), "IMG_", 0, 5000, "English.ini"}, "after recovery");
    // The save leaves Config.cfg as the only visible file, so no temporary or backup copy stays
    // behind after a missing file is replaced.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Config.cfg"});

    // The recovered file reads back without another recovery.
    Settings again = Sentinel();
    again.Paths = ProgramPaths::Portable(dir.path());
    // The second start reads the rewritten file as it stands, so recovery does not repeat once it
    // has worked.
    EXPECT_EQ(LoadSettings(again), LoadOutcome::Read);
    ExpectValues(again, ValuesOf(s), "second start");
}

TEST(ConfigLoad, ShortOrBadFileIsReplacedAndItsValuesDiscarded)
{
    // One case each for too few items, a value out of range and no bytes at all; every one must
    // end in the same recovery file and the same defaults.
    const QList<QByteArray> bad = {
        " 1 \r\n/srv/x\r\nABCD\r\n 1 \r\n 9000 \r\n",     // five lines
        "300\r\n/srv/x\r\nABCD\r\n1\r\n9000\r\nDeutsch.ini\r\n", // out of range
        QByteArray(),                                    // empty
    };
    for (const QByteArray& bytes : bad) {
        TempFolder dir;
        dir.write("Config.cfg", bytes);
        Settings s = Sentinel();
        s.Paths = ProgramPaths::Portable(dir.path());
        EXPECT_EQ(LoadSettings(s), LoadOutcome::Recovered) << bytes.constData();
        EXPECT_EQ(dir.read("Config.cfg"), ExpectedRecoveryFile());
        ExpectValues(s, {0, ProgramPaths::DefaultSnapshotFolder(), "IMG_", 0, 5000, "English.ini"}, bytes.constData());
    }
}

// A file that reads is never rewritten on load, so extra lines and a sixth line of spaces, which
// reads as the default language, stay byte for byte.
TEST(ConfigLoad, ExtraLinesAndBlankLanguageLineStayInTheFile)
{
    const QList<QByteArray> kept = {
        "1\r\n/srv/x\r\nABCD\r\n1\r\n9000\r\nDeutsch.ini\r\nseven\r\n8\r\n9\r\n10\r\n",
        "1\r\n/srv/x\r\nABCD\r\n1\r\n9000\r\n    \r\n",
    };
    for (const QByteArray& bytes : kept) {
        TempFolder dir;
        dir.write("Config.cfg", bytes);
        Settings s;
        s.Paths = ProgramPaths::Portable(dir.path());
        EXPECT_EQ(LoadSettings(s), LoadOutcome::Read);
        EXPECT_EQ(s.TimedInterval, 9000);
        EXPECT_EQ(dir.read("Config.cfg"), bytes);
    }
}

// Only the first kMaxConfigBytes of the file count: complete items inside that limit read, and an
// item still open at the limit makes the file incomplete.
TEST(ConfigLoad, HugeFileCountsOnlyItsFirstMebibyte)
{
    const QByteArray six = "1\r\n/srv/x\r\nABCD\r\n1\r\n9000\r\nDeutsch.ini\r\n";
    {
        // Six good lines and megabytes of trailing text: read, like any text after the sixth item.
        TempFolder dir;
        // The six items end well inside the limit, so the trailing run of x characters is ignored
        // like any text after the sixth item.
        dir.write("Config.cfg", six + QByteArray(2 * kMaxConfigBytes, 'x'));
        Settings s;
        s.Paths = ProgramPaths::Portable(dir.path());
        EXPECT_EQ(LoadSettings(s), LoadOutcome::Read);
        ExpectValues(s, {1, "/srv/x", "ABCD", 1, 9000, "Deutsch.ini"}, "trailing text");
    }
    {
        // A sixth item that runs past the limit is not complete: recovery.
        TempFolder dir;
        // The sixth item begins inside the limit but has no end before it, so the read fails and
        // recovery replaces the file.
        dir.write("Config.cfg", "1\r\n/srv/x\r\nABCD\r\n1\r\n9000\r\n" + QByteArray(2 * kMaxConfigBytes, 'L'));
        Settings s;
        s.Paths = ProgramPaths::Portable(dir.path());
        EXPECT_EQ(LoadSettings(s), LoadOutcome::Recovered);
        EXPECT_EQ(dir.read("Config.cfg"), ExpectedRecoveryFile());
    }
    {
        // Exactly at the limit, the file's end is its real end.
        const QByteArray five = "1\r\n/srv/x\r\nABCD\r\n1\r\n9000\r\n";
        // The five lines are 26 bytes, so the run of L characters fills the file to exactly
        // kMaxConfigBytes, and the language item is the whole run, kMaxConfigBytes minus 26
        // characters long.
        const QByteArray bytes = five + QByteArray(kMaxConfigBytes - five.size(), 'L');
        TempFolder dir;
        dir.write("Config.cfg", bytes);
        Settings s;
        s.Paths = ProgramPaths::Portable(dir.path());
        EXPECT_EQ(LoadSettings(s), LoadOutcome::Read);
        EXPECT_EQ(s.LanguageFile, QString(kMaxConfigBytes - five.size(), u'L'));
    }
}

// Even when the file can neither be read nor written, the caller gets the defaults, and the
// outcome reports that the recovery failed.
TEST(ConfigLoad, UnwritableFolderStillGivesTheDefaults)
{
    TempFolder dir;
    dir.write("plain-file", "not a folder");
    Settings s = Sentinel();
    s.Paths = ProgramPaths::Portable(dir.file("plain-file/program")); // cannot exist
    EXPECT_EQ(LoadSettings(s), LoadOutcome::RecoveryFailed);
    ExpectValues(s, {0, ProgramPaths::DefaultSnapshotFolder(), "IMG_", 0, 5000, "English.ini"}, "defaults");
}

// The writer puts a space on both sides of each number, except that a minus takes the leading
// space's place: -5 is written as "-5 ". Texts are written bare, and an empty path becomes an
// empty line.
TEST(ConfigSave, WritesTheSpacedNumbersAndTextsAsTheyStand)
{
    Settings s;
    s.ImageFormat = ImageFormat::Jpeg;
    s.SnapshotPath = "/media/pics";
    s.SnapshotPrefix = "DVD_";
    s.SkipTimedPrompt = 1;
    s.TimedInterval = 5000;
    s.LanguageFile = "English.ini";
    EXPECT_EQ(SavedConfigBytes(s), " 1 \r\n/media/pics\r\nDVD_\r\n 1 \r\n 5000 \r\nEnglish.ini\r\n");
    s.ImageFormat = ImageFormat::Png;
    s.TimedInterval = -5;
    s.SnapshotPath = "";
    EXPECT_EQ(SavedConfigBytes(s), " 0 \r\n\r\nDVD_\r\n 1 \r\n-5 \r\nEnglish.ini\r\n");
}

// Only texts the reader would change are quoted: a comma, a line end, a leading space (which the
// reader skips) or a leading quote. A quote inside the text and trailing spaces read back
// unchanged, so they are written bare.
TEST(ConfigSave, TextsThatWouldNotReadBackAreQuoted)
{
    struct Case {
        QString text;
        QByteArray line;
    } cases[] = {
        {"/a,b", "\"/a,b\"\r\n"},
        {" lead", "\" lead\"\r\n"},
        {"\"x", "\"x\"\r\n"},           // a leading quote cannot be kept (see round trips)
        {"a\nb", "\"a\nb\"\r\n"},
        {"mid\"quote", "mid\"quote\r\n"}, // reads back as it stands, so written bare
        {"trail  ", "trail  \r\n"},
    };
    for (const Case& c : cases) {
        Settings s;
        s.SnapshotPath = c.text;
        s.LanguageFile = "English.ini";
        // A default-constructed Settings saves as format 0 with an empty prefix and zeros, so only
        // the path line differs between cases.
        EXPECT_EQ(SavedConfigBytes(s), " 0 \r\n" + c.line + "\r\n 0 \r\n 0 \r\nEnglish.ini\r\n")
            << c.text.toStdString();
    }
}

// Saves and reads back 36 settings built from 18 texts. Every one must come back equal, including
// texts with commas, line ends, tabs, leading spaces and a byte order mark.
TEST(ConfigSave, EveryStorableValueReadsBackEqual)
{
    const QStringList texts = {"", "C:\\", "/home/u/My Pictures", "IMG_", "a,b", ",", " lead",
                               "  ", "trail ", "mid\"quote", "it's", "'single'", "Käse €",
                               "line\r\nbreak", "x,y,z", "semi;colon", "tab\there", QChar(0xFEFF) + QString("mark")};
    const QStringList languages = {"English.ini", "Deutsch.ini", "My Lang, v2.ini", " x.ini"};
    const int formats[] = {0, 1, 255};
    const std::int32_t intervals[] = {1000, 5000, 60000, 0, -5,
                                      std::numeric_limits<std::int32_t>::min(),
                                      std::numeric_limits<std::int32_t>::max()};
    int n = 0;
    for (const QString& path : texts) {
        // Each text is tried in the prefix slot as well as the path slot, to show that quoting
        // works the same in both.
        for (const QString& prefix : {QString("IMG_"), path}) {
            Settings s;
            s.SnapshotPath = path;
            s.SnapshotPrefix = prefix;
            // n advances once per settings object, and its remainders by 3, 2, 7 and 4 vary the
            // other fields. For example, n = 10 gives format 1, skip 0, interval 0 and the
            // language "My Lang, v2.ini".
            s.ImageFormat = ImageFormatFromNumber(std::uint8_t(formats[n % 3]));
            s.SkipTimedPrompt = std::uint8_t(n % 2);
            s.TimedInterval = intervals[n % 7];
            s.LanguageFile = languages[n % 4];
            ++n;
            // The read-back starts from the sentinel, so any field the reader failed to set would
            // show as a mismatch.
            Settings back = Sentinel();
            ASSERT_TRUE(ReadConfigBytes(SavedConfigBytes(s), back)) << path.toStdString();
            ExpectValues(back, ValuesOf(s), path.toUtf8().constData());
        }
    }
}

// Shows that a text holding quotes and a comma loses only its quotes, and that the values after it
// stay in their own lines.
TEST(ConfigSave, QuoteAndCommaTogetherLoseOnlyTheQuotes)
{
    // The reader knows no escape for a quote inside a quoted item: the value
    // comes back without its quotes, and the values after it are not shifted.
    const struct {
        QString text;
        QString back;
    } cases[] = {
        {"/home/u/My \"best\", pics", "/home/u/My best, pics"},
        {"\"quoted\"", "quoted"},
        {" a\"b", " ab"},
    };
    for (const auto& c : cases) {
        Settings s;
        s.ImageFormat = ImageFormat::Jpeg;
        s.SnapshotPath = c.text;
        // The same text goes in both the path and the prefix, so a shift caused by the first would
        // show in the second.
        s.SnapshotPrefix = c.text;
        s.SkipTimedPrompt = 1;
        s.TimedInterval = 7000;
        s.LanguageFile = "Deutsch.ini";
        Settings back;
        ASSERT_TRUE(ReadConfigBytes(SavedConfigBytes(s), back));
        ExpectValues(back, {1, c.back, c.back, 1, 7000, "Deutsch.ini"}, c.text.toUtf8().constData());
    }
}

// SaveSettings writes all six lines anew: the old extra line is gone, the path with a comma is
// quoted, and no other visible file remains.
TEST(ConfigSave, SaveSettingsReplacesTheFileWhole)
{
    TempFolder dir;
    dir.write("Config.cfg", "0\r\nC:\\\r\nIMG_\r\n0\r\n5000\r\nEnglish.ini\r\nold extra line\r\n");
    Settings s;
    s.Paths = ProgramPaths::Portable(dir.path());
    s.ImageFormat = ImageFormat::Jpeg;
    s.SnapshotPath = "/srv/a,b";
    s.SnapshotPrefix = "PIC";
    s.SkipTimedPrompt = 1;
    s.TimedInterval = 1500;
    s.LanguageFile = "Deutsch.ini";
    QString error = "untouched";
    ASSERT_TRUE(SaveSettings(s, &error));
    EXPECT_EQ(dir.read("Config.cfg"), " 1 \r\n\"/srv/a,b\"\r\nPIC\r\n 1 \r\n 1500 \r\nDeutsch.ini\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Config.cfg"});

    Settings back;
    back.Paths = ProgramPaths::Portable(dir.path());
    // The file written by the save reads as it stands on the next load.
    EXPECT_EQ(LoadSettings(back), LoadOutcome::Read);
    ExpectValues(back, ValuesOf(s), "loaded");
}

// A folder below a plain file cannot be made, so the save fails, and the error text names
// Config.cfg.
TEST(ConfigSave, FolderThatCannotExistGivesAnError)
{
    TempFolder dir;
    dir.write("plain-file", "not a folder");
    Settings s;
    s.Paths = ProgramPaths::Portable(dir.file("plain-file/program"));
    QString error;
    EXPECT_FALSE(SaveSettings(s, &error));
    EXPECT_TRUE(error.contains("Config.cfg")) << error.toStdString();
    // The error argument can be left out; the save then only reports failure through its return
    // value.
    EXPECT_FALSE(SaveSettings(s)); // no error text wanted: still no crash
    // The failed attempt writes nothing to the plain file that blocks the path.
    EXPECT_EQ(dir.read("plain-file"), "not a folder");
}

// When writing fails partway, the old Config.cfg stays byte for byte, and no other file is left
// behind, hidden files included.
TEST(ConfigSave, FailedWriteLeavesTheOldFileWhole)
{
    TempFolder dir;
    const QByteArray old = " 1 \r\n/srv/old\r\nOLD_\r\n 0 \r\n 2000 \r\nEnglish.ini\r\n";
    dir.write("Config.cfg", old);
    Settings s;
    s.Paths = ProgramPaths::Portable(dir.path());
    s.SnapshotPath = "/srv/new";
    s.SnapshotPrefix = "NEW_";
    s.TimedInterval = 9000;
    s.LanguageFile = "English.ini";
    bool saved = true;
    QString error;
    {
        // The limit lives in its own block, so it no longer applies when the checks below read
        // files back.
        FileSizeLimit limit(16); // the new file needs more
        saved = SaveSettings(s, &error);
    }
    EXPECT_FALSE(saved);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(dir.read("Config.cfg"), old);
    // Hidden files are listed too, so a leftover temporary file of any name would make this check
    // fail.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Config.cfg"});
}

// When writing the recovery file fails, the settings still hold the defaults, and the damaged file
// and the backup made before the attempt stay as they were.
TEST(ConfigLoad, FailedRecoveryLeavesTheOldFileWhole)
{
    TempFolder dir;
    dir.write("Config.cfg", "300\r\n");
    Settings s;
    s.Paths = ProgramPaths::Portable(dir.path());
    // Starts from Read so the check below shows that LoadSettings itself set RecoveryFailed.
    LoadOutcome outcome = LoadOutcome::Read;
    {
        FileSizeLimit limit(16); // the default file needs more
        outcome = LoadSettings(s);
    }
    EXPECT_EQ(outcome, LoadOutcome::RecoveryFailed);
    EXPECT_EQ(s.SnapshotPrefix, "IMG_");
    EXPECT_EQ(dir.read("Config.cfg"), "300\r\n");
    // The copy kept before the attempt stays; no temporary file does.
    EXPECT_EQ(dir.read("Config.cfg.bak"), "300\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"Config.cfg", "Config.cfg.bak"}));
}

} // namespace
} // namespace framelift

namespace framelift {
namespace {

using test::FinishesWithin;
using test::SpecialKind;
using test::EnvVar;

// For every kind of special file, reached directly or through a link, loading must finish in time,
// report that Config.cfg could not be created, leave the special file and the link as they were,
// and make no backup.
TEST(ConfigLoad, SpecialFilesAreLeftAloneAndNeverHangTheStart)
{
    for (SpecialKind kind : test::kSpecialKinds) {
        for (bool throughLink : {false, true}) {
            SCOPED_TRACE(std::string(test::KindName(kind)) + (throughLink ? " through a link" : ""));
            TempFolder dir;
            const QString special = dir.file(throughLink ? "elsewhere" : "Config.cfg");
            ASSERT_TRUE(test::MakeSpecial(special, kind));
            if (throughLink) {
                ASSERT_TRUE(QFile::link(special, dir.file("Config.cfg")));
            }
            Settings s = Sentinel();
            s.Paths = ProgramPaths::Portable(dir.path());
            // The outcome and error text sit in shared pointers, and the lambda captures copies of
            // the pointers along with its own copy of the settings, so everything it writes to
            // stays alive even if FinishesWithin returns before the call does.
            auto outcome = std::make_shared<LoadOutcome>(LoadOutcome::Read);
            auto error = std::make_shared<QString>();
            EXPECT_TRUE(FinishesWithin(10000, [s, outcome, error]() mutable {
                *outcome = LoadSettings(s, error.get());
                return true;
            }));
            EXPECT_EQ(*outcome, LoadOutcome::RecoveryFailed);
            EXPECT_TRUE(error->contains("Config.cfg could not be created")) << error->toStdString();
            EXPECT_EQ(test::TypeOf(special), test::TypeOf(kind)) << "left untouched";
            // The name stays a link exactly when it was one, so recovery did not replace the link
            // with a regular file.
            EXPECT_EQ(QFileInfo(dir.file("Config.cfg")).isSymLink(), throughLink);
            EXPECT_FALSE(dir.exists("Config.cfg.bak"));
        }
    }
}

// A damaged file is copied to Config.cfg.bak, replacing any older backup, before recovery writes
// the defaults.
TEST(ConfigLoad, DamagedFilesAreKeptAsBakBeforeTheRecovery)
{
    // The lengths are given explicitly because both literals hold NUL bytes.
    const QByteArray utf16("\xff\xfe" "0\0\r\0\n\0C\0:\0\\\0\r\0\n\0", 18);
    const QByteArray withNul = QByteArray("1\r\n/srv/pics\r\nAB\0\0\r\n1\r\n9000\r\nEnglish.ini\r\n", 40);
    for (const QByteArray& bytes : {utf16, withNul}) {
        TempFolder dir;
        dir.write("Config.cfg", bytes);
        dir.write("Config.cfg.bak", "an older backup");
        Settings s = Sentinel();
        s.Paths = ProgramPaths::Portable(dir.path());
        EXPECT_EQ(LoadSettings(s), LoadOutcome::Recovered);
        EXPECT_EQ(dir.read("Config.cfg.bak"), bytes) << "the damaged file is kept";
        EXPECT_EQ(dir.read("Config.cfg"), ExpectedRecoveryFile());
        ExpectValues(s, {0, ProgramPaths::DefaultSnapshotFolder(), "IMG_", 0, 5000, "English.ini"}, "defaults");
    }
}

// Through a link, the read, the save and the recovery all act on the link's target, the link stays
// a link, and the backup is made beside the link.
TEST(ConfigLoad, ALinkedConfigIsReadSavedAndRecoveredThroughItsLink)
{
    TempFolder dir;
    dir.write("dotfiles/framelift.cfg", " 1 \r\n/srv/x\r\nABCD\r\n 1 \r\n 9000 \r\nEnglish.ini\r\n");
    ASSERT_TRUE(QFile::link(dir.file("dotfiles/framelift.cfg"), dir.file("Config.cfg")));
    Settings s;
    s.Paths = ProgramPaths::Portable(dir.path());
    ASSERT_EQ(LoadSettings(s), LoadOutcome::Read);
    EXPECT_EQ(s.TimedInterval, 9000);

    s.TimedInterval = 2000;
    ASSERT_TRUE(SaveSettings(s));
    EXPECT_TRUE(QFileInfo(dir.file("Config.cfg")).isSymLink());
    EXPECT_EQ(dir.read("dotfiles/framelift.cfg"), " 1 \r\n/srv/x\r\nABCD\r\n 1 \r\n 2000 \r\nEnglish.ini\r\n");

    dir.write("dotfiles/framelift.cfg", "300\r\n");
    ASSERT_EQ(LoadSettings(s), LoadOutcome::Recovered);
    EXPECT_TRUE(QFileInfo(dir.file("Config.cfg")).isSymLink());
    EXPECT_EQ(dir.read("dotfiles/framelift.cfg"), ExpectedRecoveryFile());
    // The backup sits next to Config.cfg in the program folder, not next to the target in
    // dotfiles.
    EXPECT_EQ(dir.read("Config.cfg.bak"), "300\r\n");
}

// An installed program's folders: the data under usr/share, the user's under home.
struct Installed {
    // Owns the temporary tree that env and paths point into; it is removed when this object goes
    // away.
    TempFolder t;
    PathEnvironment env;
    ProgramPaths paths;
    Installed()
    {
        // The user's home lies inside the temporary tree, so the user's Config.cfg is written
        // there.
        env.home = t.file("home");
        // The English pack carries key 130 with the code en; the test cases add their own packs
        // beside it.
        t.write("usr/share/framelift/Lang/English.ini", "[Framelift Language Pack]\r\n130=en\r\n");
        paths = ProgramPaths::Installed(t.file("usr/bin"), t.file("usr/share/framelift"), env);
    }
};

// On an installed program's first start, the language pack is picked from LANG, using each pack's
// key 130 or, when a pack has no such key, its file name. English.ini is used when nothing
// matches, as for C.
TEST(ConfigLoad, AnInstalledFirstStartChoosesThePackOfTheDesktopsLanguage)
{
    // LANGUAGE, LC_ALL and LC_MESSAGES are emptied so that LANG, set for each case, is what
    // decides.
    EnvVar language("LANGUAGE", "");
    EnvVar all("LC_ALL", "");
    EnvVar messages("LC_MESSAGES", "");
    const struct {
        const char* lang;
        QList<QPair<QString, QByteArray>> packs; // besides English.ini
        QString chosen;
    } cases[] = {
        {"de_DE.UTF-8", {{"Deutsch.ini", "130=de\r\n"}, {"Francais.ini", "130=fr\r\n"}}, "Deutsch.ini"},
        {"fr_CH.UTF-8", {{"Deutsch.ini", "130=de\r\n"}, {"Francais.ini", "130=fr\r\n"}}, "Francais.ini"},
        {"es_ES.UTF-8", {{"Deutsch.ini", "130=de\r\n"}}, "English.ini"},
        {"de_AT.UTF-8", {{"German.ini", "01=Medien\r\n"}}, "German.ini"}, // no key: the name tells
        {"es_MX.UTF-8", {{"Espanol.ini", "130=es, ca\r\n"}}, "Espanol.ini"},
        {"C", {{"Deutsch.ini", "130=de\r\n"}}, "English.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        EnvVar lang("LANG", QString::fromLatin1(c.lang));
        // A fresh tree for each case, so every case starts without a Config.cfg.
        Installed in;
        for (const auto& [name, lines] : c.packs)
            in.t.write("usr/share/framelift/Lang/" + name, "[Framelift Language Pack]\r\n" + lines);
        Settings s;
        s.Paths = in.paths;
        // A new user of an installed program is no damaged file: nothing to say.
        ASSERT_EQ(LoadSettings(s), LoadOutcome::FirstStart);
        EXPECT_EQ(s.LanguageFile, c.chosen);
        const QByteArray written = in.t.read("home/.config/framelift/Config.cfg");
        EXPECT_TRUE(written.endsWith("\r\nIMG_\r\n0\r\n5000\r\n" + c.chosen.toUtf8() + "\r\n")) << written.toStdString();
        EXPECT_FALSE(in.t.exists("usr/bin/Config.cfg"));

        // Only the first start chooses: an existing file is read as it stands.
        Settings again;
        again.Paths = in.paths;
        // The second start reads the chosen language from the file without choosing again.
        EXPECT_EQ(LoadSettings(again), LoadOutcome::Read);
        EXPECT_EQ(again.LanguageFile, c.chosen);
    }

    // The portable folder keeps the defaults byte for byte, whatever the desktop speaks.
    EnvVar lang("LANG", "de_DE.UTF-8");
    // A portable folder with a German pack and a German LANG still recovers with the English
    // defaults, byte for byte.
    TempFolder portable;
    portable.write("Lang/Deutsch.ini", "[Framelift Language Pack]\r\n130=de\r\n");
    Settings s;
    s.Paths = ProgramPaths::Portable(portable.path());
    ASSERT_EQ(LoadSettings(s), LoadOutcome::Recovered);
    EXPECT_EQ(portable.read("Config.cfg"), ExpectedRecoveryFile());

    // Installed, a damaged file is a recovery, not a first start: English.
    Installed in;
    in.t.write("usr/share/framelift/Lang/Deutsch.ini", "[Framelift Language Pack]\r\n130=de\r\n");
    in.t.write("home/.config/framelift/Config.cfg", "300\r\n");
    Settings damaged;
    damaged.Paths = in.paths;
    ASSERT_EQ(LoadSettings(damaged), LoadOutcome::Recovered);
    EXPECT_EQ(damaged.LanguageFile, "English.ini");
}

} // namespace
} // namespace framelift
