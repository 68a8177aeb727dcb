/*
 * Builds what the program says back without a window or a disc: the usage text, and for Error,
 * Version and Help a reply carrying the text, whether it goes to standard error, and the exit
 * status. ReplyOf is asked with a parsed CommandLine. An empty answer tells the caller the command
 * must be run, either by opening the window or by saving images, and the exit status then comes
 * from that run.
 */
#include "app/commandreply.h"

#include "system/version.h"

namespace framelift {

// The text is one literal, so every line ends in its own \n and the whole ends in one. The forms
// at its top follow the grammar in commandline.h, so an option added to the parser needs its line
// here as well.
QString UsageText()
{
    // The exit-status paragraph names 2, the value of kUsageExitStatus that ReplyOf returns for
    // Error; keep the two in step if either changes.
    return QStringLiteral(
        "Usage: framelift [PATH]\n"
        "       framelift --save-range SOURCE... --title N|--all-titles --from POS --to POS\n"
        "                 --out DIR [--format png|jpg] [--prefix P] [--subtitles off|N]\n"
        "                 [--crop off|auto]\n"
        "       framelift --save-stills SOURCE... --title N|--all-titles --per shot|chapter\n"
        "                 --out DIR\n"
        "                 [--format png|jpg] [--prefix P] [--subtitles off|N]\n"
        "                 [--crop off|auto]\n"
        "       framelift --contact-sheet SOURCE --title N --out FILE.png|.jpg\n"
        "                 [--columns C] [--rows R] [--per even|shot|chapter]\n"
        "                 [--crop off|auto]\n"
        "       framelift --contact-sheet SOURCE... --title N|--all-titles --out DIR\n"
        "                 [--format png|jpg] [--columns C] [--rows R]\n"
        "                 [--per even|shot|chapter] [--crop off|auto]\n"
        "       framelift --version | --help\n"
        "\n"
        "Plays a DVD-Video disc and saves still images of its frames.\n"
        "\n"
        "  PATH                an ISO file, a VIDEO_TS folder (or a file inside it) or a\n"
        "                      drive device such as /dev/sr0: it is opened and played.\n"
        "                      While Framelift runs, PATH is handed to its window.\n"
        "  --save-range SOURCE saves every frame from --from to --to of title N of\n"
        "                      SOURCE into the folder DIR, without a window.\n"
        "  --save-stills SOURCE saves one still of each shot or chapter of title N\n"
        "                      (--per shot|chapter): its steadiest, sharpest frame,\n"
        "                      never a black or fading one.\n"
        "  --contact-sheet SOURCE saves one image of C x R tiles (4 x 5 when not\n"
        "                      given) spread evenly over title N (--per even), or one\n"
        "                      tile per shot or chapter, each with its time code.\n"
        "                      With one SOURCE and --title N, --out is the sheet's\n"
        "                      file (.png or .jpg); with several SOURCEs or\n"
        "                      --all-titles, --out is a folder and each title's sheet\n"
        "                      goes into its folder there (as its images would) as\n"
        "                      \"Contact sheet 00001.png\" (.jpg with --format jpg),\n"
        "                      the next number when that name is taken; a title\n"
        "                      whose sheet is already there (every tile read) is\n"
        "                      skipped.\n"
        "  --title N           the title, 1 to 99\n"
        "  --all-titles        every title of each SOURCE, each into a folder \"Title NN\"\n"
        "                      of its own (--save-range: --to past a title's end is\n"
        "                      its last frame)\n"
        "  SOURCE...           with several, each disc's images go into a folder of\n"
        "                      its own inside DIR, named after its volume label\n"
        "  --from, --to POS    HH:MM:SS[.mmm], a time code HH:MM:SS:FF or a frame number\n"
        "  --out DIR           the folder the images go to (made when missing, with\n"
        "                      its parent); for --contact-sheet the image file.\n"
        "                      DIR/manifest.csv gains a line for each image saved\n"
        "                      (for a sheet, its frame field lists the tiles' frames);\n"
        "                      frames whose images are already there are skipped\n"
        "  --columns, --rows   the contact sheet's tiles across and down\n"
        "  --format png|jpg    the image format (png when not given)\n"
        "  --prefix P          the start of the images' names (the settings' prefix\n"
        "                      when not given)\n"
        "  --subtitles off|N   burns subtitle stream N (1-based, as the Playback menu\n"
        "                      lists it) into the images; off when not given\n"
        "  --crop off|auto     auto: every image (every tile of a sheet) shows the\n"
        "                      picture without the title's black bars, found once for\n"
        "                      the title (off when not given)\n"
        "  --version           prints the version\n"
        "  --help              prints this text\n"
        "\n"
        "Exit status: 0 when done (every frame of the range, every still or every\n"
        "sheet saved or already there); 1 when they could not be saved (the disc\n"
        "cannot be read, frames of it could not be read, an image cannot be\n"
        "written, or it was interrupted); 2 for a command line that cannot be\n"
        "run, also a title the disc does not have or a position outside the title.\n");
}

std::optional<CommandReply> ReplyOf(const CommandLine& command)
{
    // Each CommandKind has its own case and there is no default, so a compiler warning for
    // unhandled enumerators points at this switch when a kind is added.
    switch (command.kind) {
    case CommandKind::Error:
        // An error reads as the prefix, its one line and a blank line before the usage. For the
        // error unknown option --x, the text starts framelift: unknown option --x followed by two
        // newlines, all on standard error with exit status 2.
        return CommandReply{true, QStringLiteral("framelift: %1\n\n").arg(command.error) + UsageText(), kUsageExitStatus};
    case CommandKind::Version:
        // A newline is appended to VersionLine's text. Version and Help both go to standard output
        // with status 0.
        return CommandReply{false, VersionLine() + u'\n', 0};
    case CommandKind::Help:
        return CommandReply{false, UsageText(), 0};
    case CommandKind::SaveRange:
    // Run and the commands that save images fall through to the empty reply: their exit status is
    // decided by their run, not here.
    case CommandKind::SaveStills:
    case CommandKind::ContactSheet:
    case CommandKind::Run:
        break;
    }
    // Reached by the kinds that break out above, and by a value outside the enumeration.
    return std::nullopt;
}

} // namespace framelift
