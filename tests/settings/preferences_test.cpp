// Preferences.ini: defaults for what is missing or damaged, the values each
// key takes, unknown keys and comments kept through a write, a damaged file
// kept aside, and a FIFO in its place left alone.
#include "settings/preferencekeys.h"
#include "settings/preferences.h"
#include "support/ownfiletypes.h"
#include "support/tempfolder.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace framelift {
namespace {

using test::TempFolder;

// A program folder whose Preferences.ini holds bytes (none when null).
struct PrefsFolder {
    // The folder is declared before paths so that it already exists when paths is built from its
    // path, because members are initialised in declaration order.
    TempFolder dir;
    ProgramPaths paths = ProgramPaths::Portable(dir.path());
    explicit PrefsFolder(const QByteArray& bytes = {})
    {
        // A default argument is a null QByteArray, which leaves Preferences.ini absent. A ""
        // literal converts to an empty but non-null array, which writes an empty file, so the two
        // give Missing and Read respectively.
        if (!bytes.isNull())
            dir.write("Preferences.ini", bytes);
    }
    // Reads the file's current bytes, so each expectation sees exactly what Save left on disk.
    QByteArray file() const { return dir.read("Preferences.ini"); }
};

// A missing file is reported as Missing and yields Deinterlace auto and HistoryMB 256. Only Save
// creates the file, with each key in its own section, CR LF after every line and a blank line
// between sections.
TEST(Preferences, AMissingFileGivesTheDefaultsAndASaveWritesSectionsWithCrLf)
{
    PrefsFolder folder;
    Preferences prefs;
    EXPECT_EQ(prefs.Load(folder.paths), PreferencesStatus::Missing);
    EXPECT_EQ(prefs.Get(kDeinterlacePreference), DeinterlaceMode::Auto);
    EXPECT_EQ(prefs.Get(kHistoryMBPreference), 256);
    EXPECT_FALSE(folder.dir.exists("Preferences.ini")) << "reading writes nothing";

    prefs.Set(kDeinterlacePreference, DeinterlaceMode::Yadif2x);
    prefs.Set(kHistoryMBPreference, 64);
    QString error;
    ASSERT_TRUE(prefs.Save(&error)) << error.toStdString();
    EXPECT_EQ(folder.file(), "[Video]\r\nDeinterlace=yadif2x\r\n\r\n[Playback]\r\nHistoryMB=64\r\n");

    // A fresh object shows that the values come from the written bytes rather than from anything
    // kept in prefs.
    Preferences again;
    EXPECT_EQ(again.Load(folder.paths), PreferencesStatus::Read);
    EXPECT_EQ(again.Get(kDeinterlacePreference), DeinterlaceMode::Yadif2x);
    EXPECT_EQ(again.Get(kHistoryMBPreference), 64);
}

// Each case holds a whole file and the two values it must give. A value that does not parse falls
// back to its own default without disturbing the other key.
TEST(Preferences, EachValueReadsOrFallsBackToItsDefault)
{
    struct Case {
        const char* file;
        DeinterlaceMode deinterlace;
        int historyMB;
    };
    // Section and key names match without regard to case, and spaces around a value and one pair
    // of quotes are dropped. A lone CR ends a line. HistoryMB takes whole numbers from 0 through
    // 4096, so 4097, -1, 12.5 and 64MB all give 256. Unknown modes give auto, a key outside its
    // section is ignored, and the first of a repeated key wins. A ; line is skipped, "[Video"
    // without its bracket still lets linear be read, and one or two UTF-8 byte-order marks before
    // the first line are skipped.
    const Case cases[] = {
        {"[Video]\r\nDeinterlace=yadif\r\n[Playback]\r\nHistoryMB=512\r\n", DeinterlaceMode::Yadif, 512},
        {"[video]\ndeinterlace = FILM \n[PLAYBACK]\nhistorymb=\"0\"\n", DeinterlaceMode::Film, 0},
        {"[Video]\rDeinterlace='off'\r", DeinterlaceMode::Off, 256},
        {"[Video]\r\nDeinterlace=weave\r\n[Playback]\r\nHistoryMB=-1\r\n", DeinterlaceMode::Auto, 256},
        {"[Video]\r\nDeinterlace=\r\n[Playback]\r\nHistoryMB=\r\n", DeinterlaceMode::Auto, 256},
        {"[Playback]\r\nHistoryMB=12.5\r\n", DeinterlaceMode::Auto, 256},
        {"[Playback]\r\nHistoryMB=4097\r\n", DeinterlaceMode::Auto, 256},
        {"[Playback]\r\nHistoryMB=64MB\r\n", DeinterlaceMode::Auto, 256},
        {"[Playback]\r\nHistoryMB=4096\r\n", DeinterlaceMode::Auto, 4096},
        // The key outside its section, and the first of a repeated key.
        {"Deinterlace=bob\r\n[Other]\r\nDeinterlace=bob\r\n", DeinterlaceMode::Auto, 256},
        {"[Video]\r\nDeinterlace=blend\r\nDeinterlace=bob\r\n", DeinterlaceMode::Blend, 256},
        {"; Deinterlace=bob\r\n[Video\r\nDeinterlace=linear\r\n", DeinterlaceMode::Linear, 256},
        {"\xEF\xBB\xBF[Video]\r\nDeinterlace=bob\r\n", DeinterlaceMode::Bob, 256},
        {"\xEF\xBB\xBF\xEF\xBB\xBF[Video]\r\nDeinterlace=bob\r\n", DeinterlaceMode::Bob, 256},
        {"", DeinterlaceMode::Auto, 256},
    };
    // SCOPED_TRACE prints the file being read beside any failed expectation in the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        PrefsFolder folder(c.file);
        Preferences prefs;
        // Every case loads as Read rather than Damaged, even the empty file and the ones whose
        // values fall back.
        EXPECT_EQ(prefs.Load(folder.paths), PreferencesStatus::Read);
        EXPECT_EQ(prefs.Get(kDeinterlacePreference), c.deinterlace);
        EXPECT_EQ(prefs.Get(kHistoryMBPreference), c.historyMB);
    }
}

// Crop is Auto only for the word auto in [Video], in any case and with spaces trimmed. On, off, an
// empty value or the key in another section all give Off.
TEST(Preferences, CropIsOffUnlessTheFileSaysAuto)
{
    const struct {
        const char* file;
        CropMode crop;
    } cases[] = {
        {"", CropMode::Off},
        {"[Video]\r\nCrop=auto\r\n", CropMode::Auto},
        {"[video]\ncrop = AUTO \n", CropMode::Auto},
        {"[Video]\r\nCrop=off\r\n", CropMode::Off},
        {"[Video]\r\nCrop=on\r\n", CropMode::Off},
        {"[Video]\r\nCrop=\r\n", CropMode::Off},
        {"[Playback]\r\nCrop=auto\r\n", CropMode::Off},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        PrefsFolder folder(c.file);
        Preferences prefs;
        prefs.Load(folder.paths);
        EXPECT_EQ(prefs.Get(kCropPreference), c.crop);
    }
    // A save after setting only Crop writes just that key, so untouched preferences keep their
    // defaults without being written.
    PrefsFolder folder;
    Preferences prefs;
    prefs.Load(folder.paths);
    prefs.Set(kCropPreference, CropMode::Auto);
    ASSERT_TRUE(prefs.Save());
    EXPECT_EQ(folder.file(), "[Video]\r\nCrop=auto\r\n");
}

// SeekPreview turns off only for a value of exactly 0 in [Window] after trimming. The values -0,
// 2, off and an empty value all leave it on, as does a 0 under [Video].
TEST(Preferences, TheSeekPreviewIsOnUnlessTheFileSaysZero)
{
    const struct {
        const char* file;
        bool on;
    } cases[] = {
        {"", true},
        {"[Window]\r\nSeekPreview=0\r\n", false},
        {"[window]\nseekpreview = 0 \n", false},
        {"[Window]\r\nSeekPreview=1\r\n", true},
        {"[Window]\r\nSeekPreview=2\r\n", true},
        {"[Window]\r\nSeekPreview=off\r\n", true},
        {"[Window]\r\nSeekPreview=-0\r\n", true},
        {"[Window]\r\nSeekPreview=\r\n", true},
        {"[Video]\r\nSeekPreview=0\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        PrefsFolder folder(c.file);
        Preferences prefs;
        prefs.Load(folder.paths);
        EXPECT_EQ(prefs.Get(kSeekPreviewPreference), c.on);
    }
    // Turning it off writes 0, the one value that reads back as off.
    PrefsFolder folder;
    Preferences prefs;
    prefs.Load(folder.paths);
    prefs.Set(kSeekPreviewPreference, false);
    ASSERT_TRUE(prefs.Save());
    EXPECT_EQ(folder.file(), "[Window]\r\nSeekPreview=0\r\n");
}

// What was written reads back as the same bytes, whatever stood before the
// first line: the marks are not written again, so none is lost on each save.
TEST(Preferences, WhatWasWrittenReadsBackAsTheSameBytes)
{
    // The second case has three marks followed by a first line with no equals sign, and the third
    // holds the mark inside a line rather than before it.
    const QByteArray cases[] = {
        "\xEF\xBB\xBF[Video]\r\nDeinterlace=bob\r\n",
        "\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBFion\r\n[Playback]\r\nHistoryMB=12\r\n",
        "x\xEF\xBB\xBF=1\n",
    };
    for (const QByteArray& file : cases) {
        SCOPED_TRACE(file.toStdString());
        Preferences first;
        // LoadBytes and Bytes read and produce the file's contents in memory, with no folder
        // involved.
        ASSERT_EQ(first.LoadBytes(file), PreferencesStatus::Read);
        first.Set(kHistoryMBPreference, 64);
        const QByteArray written = first.Bytes();
        // The written bytes never begin with a mark, whatever the input had.
        EXPECT_FALSE(written.startsWith("\xEF\xBB\xBF"));
        Preferences again;
        ASSERT_EQ(again.LoadBytes(written), PreferencesStatus::Read);
        // A second load and write must reproduce the first output exactly, so repeated saves
        // settle on one form.
        EXPECT_EQ(again.Bytes(), written);
        EXPECT_EQ(again.Get(kHistoryMBPreference), 64);
    }
}

// Lines the reader does not use survive a save: a comment, an unknown key, another section and a
// line with no equals sign, with LF endings turned into CR LF.
TEST(Preferences, AWriteKeepsWhatItDoesNotKnow)
{
    const QByteArray before = "; written by hand\r\n"
                              "[Video]\r\n"
                              "Sharpen=3\r\n"
                              "deinterlace = off ; old\r\n"
                              "\r\n"
                              "[Capture]\r\n"
                              "Quality=90\r\n"
                              "odd line without equals\r\n"
                              "[Video]\n"
                              "Deinterlace=bob\n";
    PrefsFolder folder(before);
    Preferences prefs;
    ASSERT_EQ(prefs.Load(folder.paths), PreferencesStatus::Read);
    // The first Deinterlace line is the one read, not the later bob. Its whole value "off ; old"
    // names no mode, so auto results.
    EXPECT_EQ(DeinterlaceName(prefs.Get(kDeinterlacePreference)), "auto") << "\"off ; old\" is no mode";
    prefs.Set(kDeinterlacePreference, DeinterlaceMode::Yadif);
    prefs.Set(kHistoryMBPreference, 128);
    ASSERT_TRUE(prefs.Save());
    // The key's first line is rewritten in place, the new key gets its own
    // section, and every other line stays as it was (now with CR LF).
    EXPECT_EQ(folder.file(), "; written by hand\r\n"
                             "[Video]\r\n"
                             "Sharpen=3\r\n"
                             "Deinterlace=yadif\r\n"
                             "\r\n"
                             "[Capture]\r\n"
                             "Quality=90\r\n"
                             "odd line without equals\r\n"
                             "[Video]\r\n"
                             "Deinterlace=bob\r\n"
                             "\r\n"
                             "[Playback]\r\n"
                             "HistoryMB=128\r\n");
    // On reload the rewritten first line gives yadif, and the later Deinterlace=bob is still
    // ignored as a repeat.
    Preferences again;
    again.Load(folder.paths);
    EXPECT_EQ(again.Get(kDeinterlacePreference), DeinterlaceMode::Yadif);
    EXPECT_EQ(again.Get(kHistoryMBPreference), 128);
}

// Each case is rejected as a whole: Load gives Damaged and all defaults, even where a readable
// Deinterlace=bob came before the bad bytes.
TEST(Preferences, ADamagedFileMeansDefaultsAndIsKeptAsideWhenReplaced)
{
    const QByteArray damaged[] = {
        QByteArray("[Video]\r\nDeinterlace=bob\r\n\0\x01\x02", 29),
        QByteArray("\xFF\xFE[\0V\0i\0d\0e\0o\0]\0", 16), // UTF-16
        QByteArray("[Video]\r\nDeinterlace=b\xF6\x62\r\n"),  // not UTF-8
    };
    for (const QByteArray& bytes : damaged) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        PrefsFolder folder(bytes);
        Preferences prefs;
        EXPECT_EQ(prefs.Load(folder.paths), PreferencesStatus::Damaged);
        EXPECT_EQ(prefs.Get(kDeinterlacePreference), DeinterlaceMode::Auto);
        EXPECT_EQ(prefs.Get(kHistoryMBPreference), 256);
        // Load leaves the damaged file untouched; it moves only when Save replaces it.
        EXPECT_EQ(folder.file(), bytes) << "reading changes nothing";

        prefs.Set(kDeinterlacePreference, DeinterlaceMode::Off);
        ASSERT_TRUE(prefs.Save());
        // Save keeps the old bytes as Preferences.ini.bak and writes a new file holding only the
        // set key, so bob from the damaged file is not carried over.
        EXPECT_EQ(folder.dir.read("Preferences.ini.bak"), bytes);
        EXPECT_EQ(folder.file(), "[Video]\r\nDeinterlace=off\r\n");
    }
}

// A FIFO at the file's path loads as Unreadable with defaults. Save then fails with a message
// naming the file and FIFO, and the FIFO is still there afterwards.
TEST(Preferences, SomethingElseInItsPlaceIsLeftAloneAndTheSaveSaysWhy)
{
    PrefsFolder folder;
    ASSERT_TRUE(test::MakeSpecial(folder.dir.file("Preferences.ini"), test::SpecialKind::Fifo));
    Preferences prefs;
    EXPECT_EQ(prefs.Load(folder.paths), PreferencesStatus::Unreadable);
    EXPECT_EQ(prefs.Get(kHistoryMBPreference), 256);
    prefs.Set(kHistoryMBPreference, 32);
    QString error;
    EXPECT_FALSE(prefs.Save(&error));
    EXPECT_TRUE(error.contains("Preferences.ini")) << error.toStdString();
    EXPECT_TRUE(error.contains("FIFO")) << error.toStdString();
    // S_IFIFO confirms that the path's type is unchanged, so Save neither removed nor replaced it.
    EXPECT_EQ(test::TypeOf(folder.dir.file("Preferences.ini")), mode_t(S_IFIFO));
}

// For an installed layout the file lives under env.configHome in a framelift folder that does not
// exist until the first Save creates it.
TEST(Preferences, InstalledTheFolderIsMadeOnTheFirstSave)
{
    TempFolder dir;
    PathEnvironment env;
    env.home = dir.file("home");
    env.configHome = dir.file("home/.config");
    // Only home and configHome are set in env; the expected path below shows which one Save uses.
    const ProgramPaths paths = ProgramPaths::Installed(dir.file("usr/bin"), dir.file("usr/share/framelift"), env);
    Preferences prefs;
    EXPECT_EQ(prefs.Load(paths), PreferencesStatus::Missing);
    prefs.Set(kDeinterlacePreference, DeinterlaceMode::Bob);
    QString error;
    ASSERT_TRUE(prefs.Save(&error)) << error.toStdString();
    EXPECT_EQ(dir.read("home/.config/framelift/Preferences.ini"), "[Video]\r\nDeinterlace=bob\r\n");
}

} // namespace
} // namespace framelift
