#include "app/commandline.h"

#include "capture/foldernumbering.h"
#include "disc/frameinfo.h"
#include "disc/timecode.h"
#include "system/filenames.h"
#include "system/pathbytes.h"
#include "system/version.h"

#include <QDir>

#include <climits>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace framelift {
namespace {

const QStringList kSaveRangeOptions = {QStringLiteral("--title"),  QStringLiteral("--from"),
                                       QStringLiteral("--to"),     QStringLiteral("--out"),
                                       QStringLiteral("--format"), QStringLiteral("--prefix")};

// Text from the command line as an error message quotes it: every control
// character written as \xHH, so what the user typed stays on the message's
// one line and cannot add lines of its own to the output.
QString Shown(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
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
    return QDir::cleanPath(path.startsWith(u'/') ? path : workingFolder + u'/' + path);
}

CommandLine Error(const QString& text)
{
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
    if (const ParsedPosition at = ParsePosition(text, kPalRate); at.ok())
        p.pal = at.frame;
    if (const ParsedPosition at = ParsePosition(text, kNtscRate); at.ok())
        p.ntsc = at.frame;
    return p;
}

// True when from comes after to at every rate both are read at.
bool StartsAfterEnd(const PositionAtRates& from, const PositionAtRates& to)
{
    bool compared = false;
    for (const auto& [a, b] : {std::pair{from.pal, to.pal}, std::pair{from.ntsc, to.ntsc}}) {
        if (a && b) {
            if (*a <= *b)
                return false;
            compared = true;
        }
    }
    return compared;
}

CommandLine ParseSaveRange(const QMap<QString, QString>& options, const std::function<bool(const QString&)>& exists,
                           const QString& workingFolder)
{
    for (const char* required : {"--save-range", "--title", "--from", "--to", "--out"}) {
        if (!options.contains(QLatin1String(required)))
            return Error(QStringLiteral("--save-range needs %1").arg(QLatin1String(required)));
    }
    CommandLine c;
    c.kind = CommandKind::SaveRange;
    SaveRangeCommand& r = c.saveRange;

    const QString source = options.value(QStringLiteral("--save-range"));
    if (source.isEmpty() || !exists(Absolute(source, workingFolder)))
        return Error(QStringLiteral("the source '%1' does not exist").arg(Shown(source)));
    r.source = Absolute(source, workingFolder);

    const QString title = options.value(QStringLiteral("--title"));
    bool ok = false;
    r.title = title.toInt(&ok);
    if (!ok || title.startsWith(u'+') || r.title < 1 || r.title > 99)
        return Error(QStringLiteral("the title '%1' is not a title number from 1 to 99").arg(Shown(title)));

    r.from = options.value(QStringLiteral("--from")).trimmed();
    r.to = options.value(QStringLiteral("--to")).trimmed();
    const PositionAtRates from = ReadPosition(r.from);
    const PositionAtRates to = ReadPosition(r.to);
    for (const auto& [name, text, at] : {std::tuple{"--from", r.from, from}, std::tuple{"--to", r.to, to}}) {
        if (!at.any())
            return Error(QStringLiteral("%1 '%2' is not a position (HH:MM:SS[.mmm], HH:MM:SS:FF or a frame number)")
                             .arg(QLatin1String(name), Shown(text)));
    }
    if (StartsAfterEnd(from, to))
        return Error(QStringLiteral("--from '%1' comes after --to '%2'").arg(Shown(r.from), Shown(r.to)));

    const QString out = options.value(QStringLiteral("--out"));
    if (out.isEmpty())
        return Error(QStringLiteral("--out needs a folder"));
    r.outFolder = Absolute(out, workingFolder);

    const QString format = options.value(QStringLiteral("--format"), QStringLiteral("png")).toLower();
    if (format == u"png")
        r.format = RangeImageFormat::Png;
    else if (format == u"jpg" || format == u"jpeg")
        r.format = RangeImageFormat::Jpg;
    else
        return Error(QStringLiteral("the format '%1' is not png or jpg")
                         .arg(Shown(options.value(QStringLiteral("--format")))));

    if (options.contains(QStringLiteral("--prefix"))) {
        r.prefix = options.value(QStringLiteral("--prefix"));
        // The images are named prefix + number: the prefix names one file in the folder.
        const NameProblem problem = PrefixProblem(r.prefix);
        if (problem != NameProblem::None) {
            if (problem == NameProblem::TooLong)
                return Error(QStringLiteral("the prefix is too long: with the number and the extension an "
                                            "image's name would pass %1 bytes")
                                 .arg(kMaxNameBytes));
            return Error(QStringLiteral("the prefix '%1' cannot begin a file name").arg(Shown(r.prefix)));
        }
    }
    return c;
}

} // namespace

CommandLine ParseCommandLine(const QStringList& args, const std::function<bool(const QString&)>& exists,
                             const QString& workingFolder)
{
    // --help and --version win wherever they stand, as people expect of them.
    for (const QString& a : args) {
        if (a == u"--")
            break;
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

    QMap<QString, QString> options; // the save-range options given, with their values
    QStringList paths;
    bool onlyPaths = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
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
        if (const qsizetype eq = a.indexOf(u'='); eq > 0 && a.startsWith(u"--")) {
            name = a.left(eq);
            value = a.mid(eq + 1);
        }
        if (name != u"--save-range" && !kSaveRangeOptions.contains(name))
            return Error(QStringLiteral("unknown option '%1'").arg(Shown(a)));
        if (!value) {
            if (i + 1 >= args.size())
                return Error(QStringLiteral("%1 needs a value").arg(name));
            value = args[++i];
        }
        if (options.contains(name))
            return Error(QStringLiteral("%1 is given more than once").arg(name));
        options.insert(name, *value);
    }

    if (!options.isEmpty()) {
        if (!options.contains(QStringLiteral("--save-range")))
            return Error(QStringLiteral("%1 is used only with --save-range").arg(options.firstKey()));
        if (!paths.isEmpty())
            return Error(QStringLiteral("unexpected argument '%1' with --save-range").arg(Shown(paths.first())));
        return ParseSaveRange(options, exists, workingFolder);
    }

    CommandLine c;
    if (paths.size() > 1)
        return Error(QStringLiteral("only one PATH can be opened, not %1").arg(paths.size()));
    if (paths.size() == 1) {
        const QString& path = paths.first();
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
    const QString working = ::getcwd(cwd, sizeof cwd) ? PathFromBytes(cwd) : QDir::currentPath();
    return ParseCommandLine(
        args,
        [](const QString& path) {
            struct stat st {};
            return ::stat(PathBytes(path).constData(), &st) == 0;
        },
        working);
}

QString UsageText()
{
    return QStringLiteral(
        "Usage: framelift [PATH]\n"
        "       framelift --save-range SOURCE --title N --from POS --to POS --out DIR\n"
        "                 [--format png|jpg] [--prefix P]\n"
        "       framelift --version | --help\n"
        "\n"
        "Plays a DVD-Video disc and saves still images of its frames.\n"
        "\n"
        "  PATH                an ISO file, a VIDEO_TS folder (or a file inside it) or a\n"
        "                      drive device such as /dev/sr0: it is opened and played.\n"
        "                      While Framelift runs, PATH is handed to its window.\n"
        "  --save-range SOURCE saves every frame from --from to --to of title N of\n"
        "                      SOURCE into the folder DIR, without a window.\n"
        "  --title N           the title, 1 to 99\n"
        "  --from, --to POS    HH:MM:SS[.mmm], a time code HH:MM:SS:FF or a frame number\n"
        "  --out DIR           the folder the images go to (made when missing, with\n"
        "                      its parent)\n"
        "  --format png|jpg    the image format (png when not given)\n"
        "  --prefix P          the start of the images' names (the settings' prefix\n"
        "                      when not given)\n"
        "  --version           prints the version\n"
        "  --help              prints this text\n"
        "\n"
        "Exit status: 0 when done (every frame of the range saved); 1 when the range\n"
        "could not be saved (the disc cannot be read, frames of it could not be read,\n"
        "an image cannot be written, or it was interrupted); 2 for a command line\n"
        "that cannot be run, also a title the disc does not have or a position\n"
        "outside the title.\n");
}

std::optional<CommandReply> ReplyOf(const CommandLine& command)
{
    switch (command.kind) {
    case CommandKind::Error:
        return CommandReply{true, QStringLiteral("framelift: %1\n\n").arg(command.error) + UsageText(), kUsageExitStatus};
    case CommandKind::Version:
        return CommandReply{false, VersionLine() + u'\n', 0};
    case CommandKind::Help:
        return CommandReply{false, UsageText(), 0};
    case CommandKind::SaveRange:
    case CommandKind::Run:
        break;
    }
    return std::nullopt;
}

} // namespace framelift
