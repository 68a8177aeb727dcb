/*
 * Turns the program's arguments into a CommandLine: help, version, an error message, one of three
 * commands that save images without a window, or one optional path to open. Help and version are
 * looked for first. The rest is split into options with values and plain paths. If any option is
 * present, exactly one command must be among them, every other option must belong to it, and that
 * command's parser checks the values through shared readers that return the first problem as text.
 * Paths are made absolute against a working folder and checked through an exists callback that the
 * short overload builds from stat.
 */
#include "app/commandline.h"

#include "app/subtitleoption.h"

#include "capture/foldernumbering.h"
#include "disc/frameinfo.h"
#include "disc/timecode.h"
#include "system/decimalnumber.h"
#include "system/filenames.h"
#include "system/pathbytes.h"

#include <QDir>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace framelift {
namespace {

// The commands that save images without a window, and the options each takes.
const QString kSaveRange = QStringLiteral("--save-range");
const QString kSaveStills = QStringLiteral("--save-stills");
const QString kContactSheet = QStringLiteral("--contact-sheet");
// A command is read like an option whose value is the first SOURCE, so "--save-range disc.iso"
// stores the source under the command's own name.
const QStringList kCommands = {kSaveRange, kSaveStills, kContactSheet};

// Options every command that saves frames as images takes; an option of how
// a frame is saved (what is burnt in, what is cut off) belongs here.
const QStringList kFrameOptions = {QStringLiteral("--title"), QStringLiteral("--out"), QStringLiteral("--format"),
                                   QStringLiteral("--prefix"), QStringLiteral("--subtitles"),
                                   QStringLiteral("--crop"), QStringLiteral("--all-titles")};

// An option that stands alone, without a value.
const QString kAllTitles = QStringLiteral("--all-titles");

// Any command other than the first two gets the contact-sheet list, which lacks --prefix and
// --subtitles and adds --columns and --rows.
QStringList OptionsOf(const QString& command)
{
    if (command == kSaveRange)
        return kFrameOptions + QStringList{QStringLiteral("--from"), QStringLiteral("--to")};
    if (command == kSaveStills)
        return kFrameOptions + QStringList{QStringLiteral("--per")};
    return {QStringLiteral("--title"), QStringLiteral("--out"), QStringLiteral("--columns"), QStringLiteral("--rows"),
            QStringLiteral("--per"), QStringLiteral("--crop"), kAllTitles, QStringLiteral("--format")};
}

// The union of every command's options, without duplicates; it lets the parser tell an unknown
// option apart from one given with the wrong command.
QStringList AllOptions()
{
    QStringList all;
    for (const QString& command : kCommands) {
        for (const QString& option : OptionsOf(command)) {
            if (!all.contains(option))
                all << option;
        }
    }
    return all;
}

// Text from the command line as an error message quotes it: every control
// character written as \xHH, so what the user typed stays on the message's
// one line and cannot add lines of its own to the output.
QString Shown(const QString& text)
{
    // The reserve covers the case with no control characters; each one found grows the text by
    // three characters.
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        // Control characters are all below 0x100, so two hex digits always suffice: a newline
        // shows as \x0a and a tab as \x09.
        if (c.category() == QChar::Other_Control)
            shown += QStringLiteral("\\x%1").arg(unsigned(c.unicode()), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

// A path from the command line made absolute against the working folder,
// and clean. Only a leading "/" makes a path absolute here: QDir takes a
// leading ":" for a path into Qt's resources, while to the user ":x" is the
// file of that name in the working folder.
QString Absolute(const QString& path, const QString& workingFolder)
{
    // With working folder "/work", "a/../b.iso" becomes "/work/b.iso" and ":x" becomes "/work/:x".
    return QDir::cleanPath(path.startsWith(u'/') ? path : workingFolder + u'/' + path);
}

CommandLine Error(const QString& text)
{
    // Only the kind and the message are set; every other field keeps its default.
    CommandLine c;
    c.kind = CommandKind::Error;
    c.error = text;
    return c;
}

// The frame a position names at each of the two disc frame rates; nothing
// where it is not a position at that rate (a time code's frames must be
// below 25 on a PAL disc, below 30 on an NTSC one).
struct PositionAtRates {
    std::optional<qint64> pal, ntsc;
    bool any() const { return pal || ntsc; }
};

PositionAtRates ReadPosition(const QString& text)
{
    PositionAtRates p;
    // A text is tried at both rates on its own, so "00:00:01:27" reads only at the NTSC rate,
    // because 27 frames is not below 25.
    if (const ParsedPosition at = ParsePosition(text, kPalRate); at.ok())
        p.pal = at.frame;
    if (const ParsedPosition at = ParsePosition(text, kNtscRate); at.ok())
        p.ntsc = at.frame;
    return p;
}

// True when from comes after to at every rate both are read at.
bool StartsAfterEnd(const PositionAtRates& from, const PositionAtRates& to)
{
    // compared stays false when no rate reads both positions; then the range is not refused here.
    bool compared = false;
    for (const auto& [a, b] : {std::pair{from.pal, to.pal}, std::pair{from.ntsc, to.ntsc}}) {
        if (a && b) {
            // Equal positions do not count as starting after the end, so a range of one frame is
            // allowed.
            if (*a <= *b)
                return false;
            compared = true;
        }
    }
    return compared;
}

using Options = QMap<QString, QString>;

// The pieces the commands share; each returns what is wrong, or nothing.
std::optional<QString> ReadSource(const QString& command, const Options& options,
                                  const std::function<bool(const QString&)>& exists, const QString& workingFolder,
                                  QString& source)
{
    const QString given = options.value(command);
    // An empty value is refused before Absolute, which would turn it into the working folder, a
    // path that always exists.
    if (given.isEmpty() || !exists(Absolute(given, workingFolder)))
        return QStringLiteral("the source '%1' does not exist").arg(Shown(given));
    source = Absolute(given, workingFolder);
    return std::nullopt;
}

// Declared ahead because ReadTitles calls it before its definition.
std::optional<QString> ReadTitle(const Options& options, int& number);

// The command's SOURCE and the ones that follow it.
std::optional<QString> ReadSources(const QString& command, const Options& options, const QStringList& more,
                                   const std::function<bool(const QString&)>& exists, const QString& workingFolder,
                                   QStringList& sources)
{
    QString first;
    if (const auto problem = ReadSource(command, options, exists, workingFolder, first))
        return problem;
    sources = {first};
    // The extra SOURCEs keep the order they were given in, and the first one that does not exist
    // ends the reading.
    for (const QString& given : more) {
        if (given.isEmpty() || !exists(Absolute(given, workingFolder)))
            return QStringLiteral("the source '%1' does not exist").arg(Shown(given));
        sources << Absolute(given, workingFolder);
    }
    return std::nullopt;
}

// --title N, or --all-titles (number 0), one of them.
std::optional<QString> ReadTitles(const QString& command, const Options& options, int& number, bool& all)
{
    // The parser stores --all-titles with an empty value, so only its presence counts.
    all = options.contains(kAllTitles);
    const bool one = options.contains(QStringLiteral("--title"));
    if (all && one)
        return QStringLiteral("--all-titles and --title cannot be given together");
    if (!all && !one)
        return QStringLiteral("%1 needs --title or --all-titles").arg(command);
    // 0 stands for every title; it is overwritten only when --title is read.
    number = 0;
    return all ? std::nullopt : ReadTitle(options, number);
}

std::optional<QString> ReadTitle(const Options& options, int& number)
{
    const QString title = options.value(QStringLiteral("--title"));
    // The value is capped at 100 before it becomes an int, so a huge number cannot wrap into
    // range: "5000000000" becomes 100 and is refused, text that is not a number gives 0 and is
    // refused, and " 7 " is trimmed to 7.
    number = int(std::min<qint64>(WholeNumber(QStringView(title).trimmed()).value_or(0), 100));
    if (number < 1 || number > 99)
        return QStringLiteral("the title '%1' is not a title number from 1 to 99").arg(Shown(title));
    return std::nullopt;
}

std::optional<QString> ReadFormat(const Options& options, ImageFormat& format)
{
    // With no --format, png is used.
    const std::optional<ImageFormat> given = ParseImageFormat(options.value(QStringLiteral("--format"), QStringLiteral("png")));
    if (given)
        format = *given;
    else
        return QStringLiteral("the format '%1' is not png or jpg").arg(Shown(options.value(QStringLiteral("--format"))));
    return std::nullopt;
}

std::optional<QString> ReadPrefix(const Options& options, QString& prefix)
{
    // Without --prefix the command's default prefix stays as it is.
    if (!options.contains(QStringLiteral("--prefix")))
        return std::nullopt;
    prefix = options.value(QStringLiteral("--prefix"));
    // The images are named prefix + number: the prefix names one file in the folder.
    const NameProblem problem = PrefixProblem(prefix);
    if (problem == NameProblem::None)
        return std::nullopt;
    if (problem == NameProblem::TooLong)
        return QStringLiteral("the prefix is too long: with the number and the extension an "
                              "image's name would pass %1 bytes")
            .arg(kMaxNameBytes);
    return QStringLiteral("the prefix '%1' cannot begin a file name").arg(Shown(prefix));
}

std::optional<QString> ReadSubtitles(const Options& options, int& subtitles)
{
    // Without --subtitles the command's default stays as it is.
    if (!options.contains(QStringLiteral("--subtitles")))
        return std::nullopt;
    const QString text = options.value(QStringLiteral("--subtitles"));
    const std::optional<int> choice = ParseSubtitleOption(text);
    if (!choice)
        return QStringLiteral("--subtitles '%1' is not off or a subtitle stream number").arg(Shown(text));
    subtitles = *choice;
    return std::nullopt;
}

std::optional<QString> ReadOutFolder(const Options& options, const QString& workingFolder, QString& folder)
{
    const QString out = options.value(QStringLiteral("--out"));
    // Catches "--out=" with nothing after it, as well as a missing --out.
    if (out.isEmpty())
        return QStringLiteral("--out needs a folder");
    folder = Absolute(out, workingFolder);
    return std::nullopt;
}

// A whole number from low to high, as the option gives it.
std::optional<QString> ReadCount(const Options& options, const QString& name, int low, int high, int& count)
{
    if (!options.contains(name))
        return std::nullopt;
    const QString text = options.value(name);
    const DecimalNumber n = ScanDecimal(text);
    // The number must make up the whole text and carry no '+' and no fraction: "4" passes, while
    // "+4", "4x" and "2.5" are refused, as is anything outside low to high.
    if (n.length == 0 || n.length != text.size() || text.startsWith(u'+') || n.value != std::floor(n.value)
        || n.value < low || n.value > high)
        return QStringLiteral("%1 '%2' is not a whole number from %3 to %4").arg(name, Shown(text)).arg(low).arg(high);
    count = int(n.value);
    return std::nullopt;
}

// --crop off|auto: Off when not given.
std::optional<QString> ReadCrop(const Options& options, CropMode& crop)
{
    // Unlike prefix and subtitles, crop is reset to Off first, so a missing option always means
    // Off.
    crop = CropMode::Off;
    if (!options.contains(QStringLiteral("--crop")))
        return std::nullopt;
    const QString text = options.value(QStringLiteral("--crop"));
    const std::optional<CropMode> mode = CropModeFromText(text);
    if (!mode)
        return QStringLiteral("--crop '%1' is not off or auto").arg(Shown(text));
    crop = *mode;
    return std::nullopt;
}

// The choices of where and how images are saved, alike for every command
// that saves them: the first problem, if any.
template <typename Command>
std::optional<QString> ReadSavingOptions(const Options& options, const QString& workingFolder, Command& r)
{
    // Every reader in the list runs, in order, before the loop looks at them, so all valid values
    // are stored even when an earlier one failed; the problem reported is the first in list order.
    for (const auto& problem : {ReadOutFolder(options, workingFolder, r.outFolder), ReadFormat(options, r.format),
                                ReadPrefix(options, r.prefix), ReadSubtitles(options, r.subtitles),
                                ReadCrop(options, r.crop)}) {
        if (problem)
            return problem;
    }
    return std::nullopt;
}

// Checks run as titles, required options, sources, positions, then saving options, and the first
// failure is the one reported.
CommandLine ParseSaveRange(const Options& options, const QStringList& more,
                           const std::function<bool(const QString&)>& exists, const QString& workingFolder)
{
    CommandLine c;
    c.kind = CommandKind::SaveRange;
    SaveRangeCommand& r = c.saveRange;
    if (const auto problem = ReadTitles(kSaveRange, options, r.title, r.allTitles))
        return Error(*problem);
    for (const char* required : {"--from", "--to", "--out"}) {
        if (!options.contains(QLatin1String(required)))
            return Error(QStringLiteral("--save-range needs %1").arg(QLatin1String(required)));
    }
    if (const auto problem = ReadSources(kSaveRange, options, more, exists, workingFolder, r.sources))
        return Error(*problem);

    // The trimmed texts are kept as the command's range; their frame numbers are read here only to
    // check them.
    r.from = options.value(QStringLiteral("--from")).trimmed();
    r.to = options.value(QStringLiteral("--to")).trimmed();
    const PositionAtRates from = ReadPosition(r.from);
    const PositionAtRates to = ReadPosition(r.to);
    // Each position must read at one rate at least; a text that reads at neither is refused with
    // the forms a position may take.
    for (const auto& [name, text, at] : {std::tuple{"--from", r.from, from}, std::tuple{"--to", r.to, to}}) {
        if (!at.any())
            return Error(QStringLiteral("%1 '%2' is not a position (HH:MM:SS[.mmm], HH:MM:SS:FF or a frame number)")
                             .arg(QLatin1String(name), Shown(text)));
    }
    if (StartsAfterEnd(from, to))
        return Error(QStringLiteral("--from '%1' comes after --to '%2'").arg(Shown(r.from), Shown(r.to)));

    if (const auto problem = ReadSavingOptions(options, workingFolder, r))
        return Error(*problem);
    return c;
}

CommandLine ParseSaveStills(const Options& options, const QStringList& more,
                            const std::function<bool(const QString&)>& exists, const QString& workingFolder)
{
    CommandLine c;
    c.kind = CommandKind::SaveStills;
    SaveStillsCommand& r = c.saveStills;
    if (const auto problem = ReadTitles(kSaveStills, options, r.title, r.allTitles))
        return Error(*problem);
    for (const char* required : {"--per", "--out"}) {
        if (!options.contains(QLatin1String(required)))
            return Error(QStringLiteral("--save-stills needs %1").arg(QLatin1String(required)));
    }
    if (const auto problem = ReadSources(kSaveStills, options, more, exists, workingFolder, r.sources))
        return Error(*problem);
    const QString per = options.value(QStringLiteral("--per"));
    // The value must be exactly "shot" or "chapter"; any other spelling or case is refused.
    if (per == u"shot")
        r.per = StillsPer::Shot;
    else if (per == u"chapter")
        r.per = StillsPer::Chapter;
    else
        return Error(QStringLiteral("--per '%1' is not shot or chapter").arg(Shown(per)));
    if (const auto problem = ReadSavingOptions(options, workingFolder, r))
        return Error(*problem);
    return c;
}

CommandLine ParseContactSheet(const Options& options, const QStringList& more,
                              const std::function<bool(const QString&)>& exists, const QString& workingFolder)
{
    CommandLine c;
    c.kind = CommandKind::ContactSheet;
    ContactSheetCommand& r = c.contactSheet;
    if (const auto problem = ReadTitles(kContactSheet, options, r.title, r.allTitles))
        return Error(*problem);
    if (!options.contains(QStringLiteral("--out")))
        return Error(QStringLiteral("--contact-sheet needs --out"));
    if (const auto problem = ReadSources(kContactSheet, options, more, exists, workingFolder, r.sources))
        return Error(*problem);
    const QString out = options.value(QStringLiteral("--out"));
    // Into a folder, an --out that ends like an image file is refused, so a mistyped sheet name
    // does not become a folder name.
    if (r.IntoFolder()) {
        // Each title's sheet goes into a folder of its own inside --out.
        if (ImageFormatOfFile(out))
            return Error(QStringLiteral("with several SOURCEs or --all-titles, --out is the folder the sheets go "
                                        "into, not the image '%1'")
                             .arg(Shown(out)));
        if (const auto problem = ReadOutFolder(options, workingFolder, r.outFolder))
            return Error(*problem);
        if (const auto problem = ReadFormat(options, r.format))
            return Error(*problem);
    } else {
        // Into one file the extension of --out alone chooses the format, so a --format beside it
        // is refused rather than weighed against it.
        if (options.contains(QStringLiteral("--format")))
            return Error(QStringLiteral("--format is not used with --contact-sheet into one file: the extension "
                                        "of --out names the format"));
        // "sheet" (no dot) and "out/" (a folder) are both refused here, before the extension is
        // checked.
        if (out.isEmpty() || out.endsWith(u'/') || !out.contains(u'.'))
            return Error(QStringLiteral("--out needs a file ending in .png or .jpg"));
        if (const std::optional<ImageFormat> format = ImageFormatOfFile(out))
            r.format = *format;
        else
            return Error(QStringLiteral("the sheet '%1' does not end in .png or .jpg").arg(Shown(out)));
        r.outFile = Absolute(out, workingFolder);
    }
    // A missing --columns or --rows leaves the command's default; rowsGiven records whether rows
    // were asked for at all.
    if (const auto problem = ReadCount(options, QStringLiteral("--columns"), 1, ContactSheetCommand::kMaxColumns, r.columns))
        return Error(*problem);
    if (const auto problem = ReadCount(options, QStringLiteral("--rows"), 1, ContactSheetCommand::kMaxRows, r.rows))
        return Error(*problem);
    r.rowsGiven = options.contains(QStringLiteral("--rows"));
    // Without --per, tiles are spread evenly.
    const QString per = options.value(QStringLiteral("--per"), QStringLiteral("even"));
    if (per == u"even")
        r.per = SheetTiles::Even;
    else if (per == u"shot")
        r.per = SheetTiles::Shot;
    else if (per == u"chapter")
        r.per = SheetTiles::Chapter;
    else
        return Error(QStringLiteral("--per '%1' is not even, shot or chapter").arg(Shown(per)));
    // The contact sheet reads only --crop from the shared saving options; it takes no prefix or
    // subtitles.
    if (const auto problem = ReadCrop(options, r.crop))
        return Error(*problem);
    return c;
}

} // namespace

// exists and workingFolder come in as parameters, so this overload itself touches no file system.
CommandLine ParseCommandLine(const QStringList& args, const std::function<bool(const QString&)>& exists,
                             const QString& workingFolder)
{
    // --help and --version win wherever they stand, as people expect of them.
    for (const QString& a : args) {
        // Anything after "--" is a path, so a file named "--help" given after it is opened instead
        // of asking for help.
        if (a == u"--")
            break;
        // Help is scanned in a pass of its own, so with both --help and --version given, help
        // wins.
        if (a == u"--help" || a == u"-h") {
            CommandLine c;
            c.kind = CommandKind::Help;
            return c;
        }
    }
    for (const QString& a : args) {
        if (a == u"--")
            break;
        if (a == u"--version") {
            CommandLine c;
            c.kind = CommandKind::Version;
            return c;
        }
    }

    Options options; // the options given, with their values
    QStringList paths;
    bool onlyPaths = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // A lone "-", any argument not starting with '-', and everything after "--" count as
        // paths.
        if (onlyPaths || !a.startsWith(u'-') || a == u"-") {
            paths << a;
            continue;
        }
        if (a == u"--") {
            onlyPaths = true;
            continue;
        }
        // --name=value or --name value
        QString name = a;
        std::optional<QString> value;
        // "--out=/a=b" splits at the first '=' into "--out" and "/a=b"; a single-dash argument is
        // never split.
        if (const qsizetype eq = a.indexOf(u'='); eq > 0 && a.startsWith(u"--")) {
            name = a.left(eq);
            value = a.mid(eq + 1);
        }
        if (!kCommands.contains(name) && !AllOptions().contains(name))
            return Error(QStringLiteral("unknown option '%1'").arg(Shown(a)));
        // The empty value stops the next argument from being taken as this option's value.
        if (name == kAllTitles) {
            if (value)
                return Error(QStringLiteral("%1 takes no value").arg(name));
            value = QString();
        }
        if (!value) {
            if (i + 1 >= args.size())
                return Error(QStringLiteral("%1 needs a value").arg(name));
            // The next argument becomes the value even when it starts with '-', so "--prefix -a"
            // gives the prefix "-a".
            value = args[++i];
        }
        // A repeated option, the command itself included, is refused instead of letting the last
        // value win.
        if (options.contains(name))
            return Error(QStringLiteral("%1 is given more than once").arg(name));
        options.insert(name, *value);
    }

    if (!options.isEmpty()) {
        QStringList commands;
        for (const QString& command : kCommands) {
            if (options.contains(command))
                commands << command;
        }
        // With no command, the option named is the map's first key, which is the alphabetically
        // first option given.
        if (commands.isEmpty())
            return Error(QStringLiteral("%1 is used only with %2, %3 or %4")
                             .arg(options.firstKey(), kSaveRange, kSaveStills, kContactSheet));
        // The clash names the first two commands in the order they are listed above, not the order
        // they were given.
        if (commands.size() > 1)
            return Error(QStringLiteral("%1 and %2 cannot be given together").arg(commands[0], commands[1]));
        const QString& command = commands.first();
        for (auto it = options.cbegin(); it != options.cend(); ++it) {
            // An option that is known but belongs to another command is refused here, so
            // "--columns" beside --save-range fails.
            if (it.key() != command && !OptionsOf(command).contains(it.key()))
                return Error(QStringLiteral("%1 is not used with %2").arg(it.key(), command));
        }
        // More SOURCEs follow the first.
        if (command == kSaveStills)
            return ParseSaveStills(options, paths, exists, workingFolder);
        if (command == kContactSheet)
            return ParseContactSheet(options, paths, exists, workingFolder);
        // Save-range is the only command left at this point.
        return ParseSaveRange(options, paths, exists, workingFolder);
    }

    CommandLine c;
    // Without a command at most one path is taken; with none, the default CommandLine is returned
    // with an empty path.
    if (paths.size() > 1)
        return Error(QStringLiteral("only one PATH can be opened, not %1").arg(paths.size()));
    if (paths.size() == 1) {
        const QString& path = paths.first();
        // An empty path is refused before Absolute would turn it into the working folder.
        if (path.isEmpty())
            return Error(QStringLiteral("the PATH is empty"));
        const QString absolute = Absolute(path, workingFolder);
        if (!exists(absolute))
            return Error(QStringLiteral("'%1' does not exist").arg(Shown(path)));
        c.path = absolute;
    }
    return c;
}

CommandLine ParseCommandLine(const QStringList& args)
{
    // The working folder and the paths asked about keep their own bytes,
    // also where they are not UTF-8.
    char cwd[PATH_MAX];
    // When getcwd fails, for instance for a folder longer than the buffer, Qt's own idea of the
    // current folder is used.
    const QString working = ::getcwd(cwd, sizeof cwd) ? PathFromBytes(cwd) : QDir::currentPath();
    return ParseCommandLine(
        args,
        [](const QString& path) {
            struct stat st {};
            // Any entry that stat can reach counts as existing, a folder as well as a file.
            return ::stat(PathBytes(path).constData(), &st) == 0;
        },
        working);
}

} // namespace framelift
