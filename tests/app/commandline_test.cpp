// The command line as a table of cases: what each argument list becomes.
#include "app/commandline.h"
#include "app/commandreply.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace framelift;

namespace {

// What exists on the pretend disk the cases run against.
const QSet<QString> kExisting = {"/work/movie.iso", "/work/disc/VIDEO_TS", "/work/disc/VIDEO_TS/VIDEO_TS.IFO",
                                 "/dev/sr0", "/work/-odd.iso", "/work/:colon.iso"};

// Existence is checked against kExisting and not the real disk, and relative paths resolve against
// "/work", so "movie.iso" becomes "/work/movie.iso".
CommandLine Parse(const QStringList& args)
{
    return ParseCommandLine(args, [](const QString& p) { return kExisting.contains(p); }, "/work");
}

} // namespace

TEST(CommandLine, RunVersionHelpAndErrorsTable)
{
    const struct {
        QStringList args;
        CommandKind kind;
        QString pathOrError; // the path for Run, a part of the message for Error
    } cases[] = {
        {{}, CommandKind::Run, ""},
        {{"movie.iso"}, CommandKind::Run, "/work/movie.iso"},
        {{"/work/movie.iso"}, CommandKind::Run, "/work/movie.iso"},
        {{"disc/VIDEO_TS/"}, CommandKind::Run, "/work/disc/VIDEO_TS"},
        {{"./disc/VIDEO_TS/VIDEO_TS.IFO"}, CommandKind::Run, "/work/disc/VIDEO_TS/VIDEO_TS.IFO"},
        {{"/dev/sr0"}, CommandKind::Run, "/dev/sr0"},
        {{"--", "-odd.iso"}, CommandKind::Run, "/work/-odd.iso"},
        {{":colon.iso"}, CommandKind::Run, "/work/:colon.iso"}, // a file name, never a path into Qt's resources
        {{":/qt-project.org"}, CommandKind::Error, "':/qt-project.org' does not exist"},
        {{"--version"}, CommandKind::Version, ""},
        {{"--help"}, CommandKind::Help, ""},
        {{"-h"}, CommandKind::Help, ""},
        {{"movie.iso", "--help"}, CommandKind::Help, ""},
        {{"--bogus", "--version"}, CommandKind::Version, ""},
        {{"--", "--help"}, CommandKind::Error, "'--help' does not exist"},
        {{"--bogus"}, CommandKind::Error, "unknown option '--bogus'"},
        {{"-x", "movie.iso"}, CommandKind::Error, "unknown option '-x'"},
        {{"missing.iso"}, CommandKind::Error, "'missing.iso' does not exist"},
        {{""}, CommandKind::Error, "the PATH is empty"},
        {{"movie.iso", "/dev/sr0"}, CommandKind::Error, "only one PATH"},
        {{"-odd.iso"}, CommandKind::Error, "unknown option '-odd.iso'"},
        {{"--title", "1"}, CommandKind::Error, "--title is used only with --save-range"},
        // What the user typed is quoted on one line: its control characters as escapes.
        {{"--x\nfake"}, CommandKind::Error, "unknown option '--x\\x0afake'"},
        {{"two\r\nlines.iso"}, CommandKind::Error, "'two\\x0d\\x0alines.iso' does not exist"},
    };
    // For Run the path must be absolute and cleaned: "disc/VIDEO_TS/" loses its trailing slash,
    // and "./" is dropped.
    for (const auto& c : cases) {
        const CommandLine line = Parse(c.args);
        const std::string name = c.args.join(' ').toStdString();
        EXPECT_EQ(line.kind, c.kind) << name << ": " << line.error.toStdString();
        if (c.kind == CommandKind::Run) {
            EXPECT_EQ(line.path, c.pathOrError) << name;
        } else if (c.kind == CommandKind::Error) {
            EXPECT_TRUE(line.error.contains(c.pathOrError)) << name << ": " << line.error.toStdString();
            // Every error fits on one line; typed control characters appear as escapes such as
            // \x0a.
            EXPECT_FALSE(line.error.contains(u'\n') || line.error.contains(u'\r')) << name;
        }
    }
}

TEST(CommandLine, SaveRangeTable)
{
    // --from is given as a timecode and --to as a frame number. Both are kept as typed strings.
    const QStringList base = {"--save-range", "movie.iso", "--title", "1", "--from", "00:00:01", "--to", "250",
                              "--out", "shots"};
    const CommandLine plain = Parse(base);
    ASSERT_EQ(plain.kind, CommandKind::SaveRange) << plain.error.toStdString();
    EXPECT_EQ(plain.saveRange.sources, QStringList{"/work/movie.iso"});
    EXPECT_EQ(plain.saveRange.title, 1);
    EXPECT_EQ(plain.saveRange.from, "00:00:01");
    EXPECT_EQ(plain.saveRange.to, "250");
    // A relative --out resolves against the working folder, like the source.
    EXPECT_EQ(plain.saveRange.outFolder, "/work/shots");
    EXPECT_EQ(plain.saveRange.format, ImageFormat::Png);
    EXPECT_EQ(plain.saveRange.prefix, "");
    EXPECT_EQ(plain.saveRange.crop, CropMode::Off);

    // Options come in any order and in both "--name value" and "--name=value" forms, and the
    // format is matched without regard to case.
    const CommandLine full = Parse({"--out=/tmp/x", "--format", "JPG", "--prefix", "T1_", "--to", "00:00:02:29",
                                    "--from", "00:00:00.500", "--title=99", "--save-range", "/dev/sr0"});
    ASSERT_EQ(full.kind, CommandKind::SaveRange) << full.error.toStdString();
    EXPECT_EQ(full.saveRange.sources, QStringList{"/dev/sr0"});
    EXPECT_EQ(full.saveRange.title, 99);
    EXPECT_EQ(full.saveRange.outFolder, "/tmp/x");
    EXPECT_EQ(full.saveRange.format, ImageFormat::Jpeg);
    EXPECT_EQ(full.saveRange.prefix, "T1_");
    for (const char* crop : {"auto", "AUTO", "off"}) {
        QStringList cropped = base;
        cropped << "--crop" << crop;
        const CommandLine c = Parse(cropped);
        ASSERT_EQ(c.kind, CommandKind::SaveRange) << c.error.toStdString();
        // --crop is matched without regard to case: "AUTO" gives Auto just as "auto" does.
        EXPECT_EQ(c.saveRange.crop, QByteArray(crop).toLower() == "auto" ? CropMode::Auto : CropMode::Off) << crop;
    }
    // The longest prefix that leaves room for the number and the extension.
    QStringList longest = base;
    // 246 p's plus "00001.png" (9 bytes) make 255 bytes. 247 p's, or 124 two-byte é (248 bytes),
    // are refused in the table below, so the limit counts UTF-8 bytes, not characters.
    longest << "--prefix" << QString(246, u'p');
    EXPECT_EQ(Parse(longest).kind, CommandKind::SaveRange) << Parse(longest).error.toStdString();

    // Each case changes one option of the base command.
    const struct {
        QString option, value; // value "" removes the option
        // Titles run from 1 to 99: 0 and 100 are refused here, and 99 is accepted above. "+1" is
        // refused, so only plain digits count.
        const char* error;
    } bad[] = {
        {"--title", "", "needs --title"},
        {"--from", "", "needs --from"},
        {"--to", "", "needs --to"},
        {"--out", "", "needs --out"},
        {"--save-range", "missing.iso", "does not exist"},
        {"--title", "0", "not a title number"},
        {"--title", "100", "not a title number"},
        {"--title", "one", "not a title number"},
        {"--title", "+1", "not a title number"},
        {"--from", "1:2", "not a position"},
        {"--from", "00:61:00", "not a position"},
        {"--from", "00:00:01:30", "not a position"}, // frames below 30 even on an NTSC disc
        {"--from", "-5", "not a position"},
        {"--to", "soon", "not a position"},
        {"--from", "300", "comes after --to"},
        {"--format", "gif", "not png or jpg"},
        {"--crop", "on", "--crop 'on' is not off or auto"},
        {"--prefix", "../x", "cannot begin a file name"},
        {"--prefix", "..", "cannot begin a file name"},
        {"--prefix", "a\tb", "the prefix 'a\\x09b'"},
        // With "00001.png" a name of 256 bytes: longer than a file name can be.
        {"--prefix", QString(247, u'p'), "the prefix is too long"},
        {"--prefix", QString(300, u'p'), "the prefix is too long"},
        {"--prefix", QString::fromUtf8("\xc3\xa9").repeated(124), "the prefix is too long"},
        {"--title", "1\n2", "the title '1\\x0a2'"},
        {"--to", "\x7f", "--to '\\x7f' is not a position"},
    };
    // An option present with an empty value is removed with its value (2 entries). An option
    // present with a value gets that value. An absent option is appended with its value.
    for (const auto& c : bad) {
        QStringList args = base;
        const qsizetype at = args.indexOf(c.option);
        if (at >= 0 && c.value.isEmpty())
            args.remove(at, 2);
        else if (at >= 0)
            args[at + 1] = c.value;
        else
            args << c.option << c.value;
        const CommandLine line = Parse(args);
        const std::string name = (c.option + " " + c.value).toStdString();
        EXPECT_EQ(line.kind, CommandKind::Error) << name;
        EXPECT_TRUE(line.error.contains(QLatin1String(c.error))) << name << ": " << line.error.toStdString();
        // Escaped control characters keep the message free of line breaks and tabs, as in
        // "a\x09b".
        EXPECT_FALSE(line.error.contains(u'\n') || line.error.contains(u'\t')) << name;
    }

    // Repeated options, a missing value and a stray path.
    const struct {
        QStringList extra;
        const char* error;
    } shape[] = {
        {{"--title", "2"}, "--title is given more than once"},
        {{"--format", "png", "--format=jpg"}, "--format is given more than once"},
        {{"--prefix"}, "--prefix needs a value"},
        {{"gone.iso"}, "the source 'gone.iso' does not exist"}, // a second SOURCE must exist too
        {{"--bogus"}, "unknown option '--bogus'"},
    };
    for (const auto& c : shape) {
        // The extra arguments are appended to the base command, so "--title 2" repeats an option
        // and "gone.iso" becomes a second source.
        const CommandLine line = Parse(base + c.extra);
        EXPECT_EQ(line.kind, CommandKind::Error) << c.error;
        EXPECT_TRUE(line.error.contains(QLatin1String(c.error))) << line.error.toStdString();
    }
}

// What each kind of command line prints before any window, where, and its exit status.
TEST(CommandLine, RepliesAndExitStatuses)
{
    // Help goes to standard output with status 0.
    const std::optional<CommandReply> help = ReplyOf(Parse({"--help"}));
    ASSERT_TRUE(help);
    EXPECT_FALSE(help->toStandardError);
    EXPECT_EQ(help->text, UsageText());
    EXPECT_EQ(help->exitStatus, 0);

    const std::optional<CommandReply> version = ReplyOf(Parse({"--version"}));
    ASSERT_TRUE(version);
    EXPECT_FALSE(version->toStandardError);
    // Only the first two dot-separated parts of the version are printed: "1.4.2" would give
    // "Framelift 1.4".
    EXPECT_EQ(version->text, "Framelift " + QString(FRAMELIFT_TEST_VERSION).section(u'.', 0, 1) + "\n");
    EXPECT_EQ(version->exitStatus, 0);

    const CommandLine bad = Parse({"--bogus"});
    const std::optional<CommandReply> error = ReplyOf(bad);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->toStandardError);
    // An error reply goes to standard error: the message, a blank line, then the usage, with exit
    // status 2.
    EXPECT_EQ(error->text, "framelift: " + bad.error + "\n\n" + UsageText());
    EXPECT_EQ(error->exitStatus, 2);

    // A run and a save-range end as their run does.
    EXPECT_FALSE(ReplyOf(Parse({"movie.iso"})));
    EXPECT_FALSE(ReplyOf(Parse({"--save-range", "movie.iso", "--title", "1", "--from", "0", "--to", "5", "--out", "o"})));
}

TEST(CommandLine, UsageNamesEveryOption)
{
    const QString usage = UsageText();
    for (const char* word : {"framelift [PATH]", "--save-range SOURCE", "--title N", "--from", "--to", "--out DIR",
                             "--format png|jpg", "--prefix P", "--crop off|auto", "--version", "--help"})
        EXPECT_TRUE(usage.contains(QLatin1String(word))) << word;
}

TEST(CommandLine, SaveStillsAndContactSheetTable)
{
    const CommandLine stills
        = Parse({"--save-stills", "movie.iso", "--title", "2", "--per", "chapter", "--out", "stills", "--format", "jpg",
                 "--prefix", "S_"});
    ASSERT_EQ(stills.kind, CommandKind::SaveStills) << stills.error.toStdString();
    EXPECT_EQ(stills.saveStills.sources, QStringList{"/work/movie.iso"});
    EXPECT_EQ(stills.saveStills.title, 2);
    EXPECT_EQ(stills.saveStills.per, StillsPer::Chapter);
    EXPECT_EQ(stills.saveStills.outFolder, "/work/stills");
    EXPECT_EQ(stills.saveStills.format, ImageFormat::Jpeg);
    EXPECT_EQ(stills.saveStills.prefix, "S_");
    EXPECT_EQ(Parse({"--save-stills", "movie.iso", "--title", "1", "--per", "shot", "--out", "o"}).saveStills.per,
              StillsPer::Shot);

    // A sheet given only a file gets 4 columns, 5 rows, rowsGiven false, and tiles spread evenly.
    const CommandLine plainSheet = Parse({"--contact-sheet", "movie.iso", "--title", "1", "--out", "sheet.png"});
    ASSERT_EQ(plainSheet.kind, CommandKind::ContactSheet) << plainSheet.error.toStdString();
    const ContactSheetCommand& s = plainSheet.contactSheet;
    EXPECT_EQ(s.outFile, "/work/sheet.png");
    EXPECT_EQ(s.format, ImageFormat::Png);
    EXPECT_EQ(s.columns, 4);
    EXPECT_EQ(s.rows, 5);
    EXPECT_FALSE(s.rowsGiven);
    EXPECT_EQ(s.per, SheetTiles::Even);
    // The format follows the extension of --out, without regard to case, so ".JPG" gives Jpeg.
    const CommandLine fullSheet = Parse({"--contact-sheet", "/dev/sr0", "--title=3", "--out", "/tmp/a.JPG",
                                         "--columns", "6", "--rows=2", "--per", "shot"});
    ASSERT_EQ(fullSheet.kind, CommandKind::ContactSheet) << fullSheet.error.toStdString();
    EXPECT_EQ(fullSheet.contactSheet.format, ImageFormat::Jpeg);
    EXPECT_EQ(fullSheet.contactSheet.columns, 6);
    EXPECT_EQ(fullSheet.contactSheet.rows, 2);
    EXPECT_TRUE(fullSheet.contactSheet.rowsGiven);
    EXPECT_EQ(fullSheet.contactSheet.per, SheetTiles::Shot);
    EXPECT_EQ(Parse({"--contact-sheet", "movie.iso", "--title", "1", "--out", "s.jpeg", "--per", "chapter"})
                  .contactSheet.per,
              SheetTiles::Chapter);

    // Several SOURCEs or --all-titles: each title's sheet into a folder inside --out, in --format.
    const struct {
        QStringList args;
        QStringList sources;
        int title;
        ImageFormat format;
    } intoFolder[] = {
        {{"--contact-sheet", "movie.iso", "/dev/sr0", "--title", "2", "--out", "sheets"}, {"/work/movie.iso", "/dev/sr0"}, 2,
         ImageFormat::Png},
        {{"--contact-sheet", "movie.iso", "--all-titles", "--out", "sheets", "--format", "jpg", "--per", "chapter"},
         {"/work/movie.iso"}, 0, ImageFormat::Jpeg},
        {{"--contact-sheet", "movie.iso", "--all-titles", "--out", "sheets/", "--columns", "2"}, {"/work/movie.iso"}, 0,
         ImageFormat::Png},
    };
    // Into a folder: the file is empty, the trailing slash of "sheets/" is dropped, and title 0
    // goes with allTitles.
    for (const auto& c : intoFolder) {
        const CommandLine line = Parse(c.args);
        const std::string name = c.args.join(' ').toStdString();
        ASSERT_EQ(line.kind, CommandKind::ContactSheet) << name << ": " << line.error.toStdString();
        const ContactSheetCommand& sheet = line.contactSheet;
        EXPECT_TRUE(sheet.IntoFolder()) << name;
        EXPECT_EQ(sheet.sources, c.sources) << name;
        EXPECT_EQ(sheet.title, c.title) << name;
        EXPECT_EQ(sheet.allTitles, c.title == 0) << name;
        EXPECT_EQ(sheet.outFolder, "/work/sheets") << name;
        EXPECT_TRUE(sheet.outFile.isEmpty()) << name;
        EXPECT_EQ(sheet.format, c.format) << name;
    }
    EXPECT_FALSE(plainSheet.contactSheet.IntoFolder());
    EXPECT_EQ(plainSheet.contactSheet.sources, QStringList{"/work/movie.iso"});

    const struct {
        QStringList args;
        const char* error;
    } bad[] = {
        {{"--save-stills", "movie.iso", "--per", "shot", "--out", "o"}, "--save-stills needs --title"},
        {{"--save-stills", "movie.iso", "--title", "1", "--out", "o"}, "--save-stills needs --per"},
        {{"--save-stills", "movie.iso", "--title", "1", "--per", "shot"}, "--save-stills needs --out"},
        {{"--save-stills", "movie.iso", "--title", "1", "--per", "scene", "--out", "o"}, "--per 'scene' is not shot or chapter"},
        {{"--save-stills", "movie.iso", "--title", "1", "--per", "even", "--out", "o"}, "--per 'even' is not shot or chapter"},
        {{"--save-stills", "gone.iso", "--title", "1", "--per", "shot", "--out", "o"}, "does not exist"},
        {{"--save-stills", "movie.iso", "--title", "0", "--per", "shot", "--out", "o"}, "not a title number"},
        {{"--save-stills", "movie.iso", "--title", "1", "--per", "shot", "--out", "o", "--from", "0"},
         "--from is not used with --save-stills"},
        {{"--save-stills", "movie.iso", "--title", "1", "--per", "shot", "--out", "o", "--prefix", "../x"},
         "cannot begin a file name"},
        {{"--contact-sheet", "movie.iso", "--out", "s.png"}, "--contact-sheet needs --title"},
        {{"--contact-sheet", "movie.iso", "--title", "1"}, "--contact-sheet needs --out"},
        {{"--contact-sheet", "movie.iso", "--title", "1", "--out", "s.gif"}, "does not end in .png or .jpg"},
        {{"--contact-sheet", "movie.iso", "--title", "1", "--out", "sheets/"}, "needs a file ending in .png or .jpg"},
        {{"--contact-sheet", "movie.iso", "--title", "1", "--out", "s.png", "--columns", "0"}, "not a whole number from 1 to 20"},
        {{"--contact-sheet", "movie.iso", "--title", "1", "--out", "s.png", "--columns", "2.5"}, "not a whole number"},
        {{"--contact-sheet", "movie.iso", "--title", "1", "--out", "s.png", "--rows", "many"}, "--rows 'many' is not a whole number"},
        {{"--contact-sheet", "movie.iso", "--title", "1", "--out", "s.png", "--rows", "101"}, "from 1 to 100"},
        {{"--contact-sheet", "movie.iso", "--title", "1", "--out", "s.png", "--per", "frame"}, "not even, shot or chapter"},
        {{"--contact-sheet", "movie.iso", "--title", "1", "--out", "s.png", "--format", "jpg"}, "--format is not used with --contact-sheet"},
        {{"--contact-sheet", "movie.iso", "--save-stills", "movie.iso"}, "cannot be given together"},
        // Several SOURCEs or --all-titles: --out is a folder.
        {{"--contact-sheet", "movie.iso", "/dev/sr0", "--title", "1", "--out", "s.png"}, "--out is the folder the sheets go into, not the image 's.png'"},
        {{"--contact-sheet", "movie.iso", "--all-titles", "--out", "s.JPG"}, "--out is the folder the sheets go into"},
        {{"--contact-sheet", "movie.iso", "--all-titles", "--title", "1", "--out", "o"}, "--all-titles and --title cannot be given together"},
        {{"--contact-sheet", "movie.iso", "/dev/sr0", "--out", "o"}, "--contact-sheet needs --title or --all-titles"},
        {{"--contact-sheet", "movie.iso", "gone.iso", "--title", "1", "--out", "o"}, "the source 'gone.iso' does not exist"},
        {{"--contact-sheet", "movie.iso", "--all-titles", "--out", "o", "--format", "gif"}, "the format 'gif' is not png or jpg"},
        {{"--contact-sheet", "movie.iso", "--all-titles", "--out", ""}, "--out needs a folder"},
        {{"--contact-sheet", "movie.iso", "--all-titles", "--out", "o", "--prefix", "P_"}, "--prefix is not used with --contact-sheet"},
        {{"--per", "shot"}, "--per is used only with --save-range, --save-stills or --contact-sheet"},
        {{"--save-range", "movie.iso", "--title", "1", "--from", "0", "--to", "5", "--out", "o", "--per", "shot"},
         "--per is not used with --save-range"},
    };
    for (const auto& c : bad) {
        const CommandLine line = Parse(c.args);
        const std::string name = c.args.join(' ').toStdString();
        EXPECT_EQ(line.kind, CommandKind::Error) << name;
        EXPECT_TRUE(line.error.contains(QLatin1String(c.error))) << name << ": " << line.error.toStdString();
        // Every error here gets a reply, with exit status 2.
        const std::optional<CommandReply> reply = ReplyOf(line);
        ASSERT_TRUE(reply) << name;
        EXPECT_EQ(reply->exitStatus, 2) << name;
    }
    // They end as their run does.
    EXPECT_FALSE(ReplyOf(stills));
    EXPECT_FALSE(ReplyOf(plainSheet));
    for (const char* word : {"--save-stills SOURCE", "--per shot|chapter", "--contact-sheet SOURCE", "--columns C",
                             "--rows R", "--per even|shot|chapter"})
        EXPECT_TRUE(UsageText().contains(QLatin1String(word))) << word;
}

TEST(CommandLine, SubtitlesOption)
{
    const QStringList base = {"--save-range", "movie.iso", "--title", "1", "--from", "0", "--to", "5", "--out", "o"};
    const struct {
        QString value;
        int subtitles; // -1: a bad command line
    } cases[] = {
        {"off", 0}, {"OFF", 0}, {"1", 1}, {"32", 32}, {"07", 7},
        {"0", -1},  {"33", -1}, {"-1", -1}, {"+1", -1}, {"1.5", -1}, {"on", -1}, {"", -1}, {"1x", -1},
    };
    for (const auto& c : cases) {
        const CommandLine line = Parse(base + QStringList{"--subtitles", c.value});
        if (c.subtitles < 0) {
            EXPECT_EQ(line.kind, CommandKind::Error) << c.value.toStdString();
            EXPECT_TRUE(line.error.contains("is not off or a subtitle stream number")) << line.error.toStdString();
        } else {
            ASSERT_EQ(line.kind, CommandKind::SaveRange) << c.value.toStdString() << ": " << line.error.toStdString();
            EXPECT_EQ(line.saveRange.subtitles, c.subtitles) << c.value.toStdString();
        }
    }
    // Leaving the option out is the same as "off".
    EXPECT_EQ(Parse(base).saveRange.subtitles, 0) << "off when not given";
    // One option for every command that saves frames.
    const CommandLine stills = Parse({"--save-stills", "movie.iso", "--title", "1", "--per", "shot", "--out", "o",
                                      "--subtitles", "2"});
    ASSERT_EQ(stills.kind, CommandKind::SaveStills) << stills.error.toStdString();
    EXPECT_EQ(stills.saveStills.subtitles, 2);
    EXPECT_TRUE(UsageText().contains("--subtitles off|N"));
}

// Several SOURCEs and --all-titles, for both commands that save into a folder.
TEST(CommandLine, SeveralSourcesAndAllTitlesTable)
{
    const struct {
        QStringList args; // after the command
        QString error;    // "" when it parses
        QStringList sources;
        int title;
        bool all;
    } cases[] = {
        {{"movie.iso", "--title", "2"}, "", {"/work/movie.iso"}, 2, false},
        {{"movie.iso", "--all-titles"}, "", {"/work/movie.iso"}, 0, true},
        {{"movie.iso", "disc/VIDEO_TS", "/dev/sr0", "--all-titles"}, "",
         {"/work/movie.iso", "/work/disc/VIDEO_TS", "/dev/sr0"}, 0, true},
        {{"movie.iso", "--title", "1", "/dev/sr0"}, "", {"/work/movie.iso", "/dev/sr0"}, 1, false},
        {{"movie.iso", "--all-titles", "--title", "1"}, "--all-titles and --title cannot be given together", {}, 0, false},
        {{"movie.iso"}, "needs --title or --all-titles", {}, 0, false},
        {{"movie.iso", "--all-titles=yes"}, "--all-titles takes no value", {}, 0, false},
        {{"movie.iso", "--all-titles", "--all-titles"}, "--all-titles is given more than once", {}, 0, false},
        {{"movie.iso", "gone.iso", "--all-titles"}, "the source 'gone.iso' does not exist", {}, 0, false},
        {{"movie.iso", "", "--title", "1"}, "the source '' does not exist", {}, 0, false},
    };
    // Each case runs under both commands, with each command's required options appended after the
    // case's arguments.
    for (const bool stills : {false, true}) {
        for (const auto& c : cases) {
            QStringList args{stills ? "--save-stills" : "--save-range"};
            args << c.args << "--out" << "o";
            args << (stills ? QStringList{"--per", "shot"} : QStringList{"--from", "0", "--to", "5"});
            const CommandLine line = Parse(args);
            const std::string name = args.join(' ').toStdString();
            if (!c.error.isEmpty()) {
                EXPECT_EQ(line.kind, CommandKind::Error) << name;
                EXPECT_TRUE(line.error.contains(c.error)) << name << ": " << line.error.toStdString();
                ASSERT_TRUE(ReplyOf(line)) << name;
                // The same usage status the other tables check as 2.
                EXPECT_EQ(ReplyOf(line)->exitStatus, kUsageExitStatus) << name;
                continue;
            }
            ASSERT_EQ(line.kind, stills ? CommandKind::SaveStills : CommandKind::SaveRange)
                << name << ": " << line.error.toStdString();
            // The sources keep their given order, each resolved against "/work", with "/dev/sr0"
            // unchanged.
            const QStringList sources = stills ? line.saveStills.sources : line.saveRange.sources;
            EXPECT_EQ(sources, c.sources) << name;
            EXPECT_EQ(stills ? line.saveStills.title : line.saveRange.title, c.title) << name;
            EXPECT_EQ(stills ? line.saveStills.allTitles : line.saveRange.allTitles, c.all) << name;
        }
    }
}
