#include "settings/languagekeys.h"

namespace framelift {
namespace {

struct KeyText {
    const char* key;
    const char* text;
};

// The 61 keys every pack carries, in table order. Texts are kept byte for byte as the
// packs expect them, oddities included: "78" has no blank between the closing
// double quote and "input", "92" has two blanks before "use".
constexpr KeyText kOriginal[] = {
    {"01", "Media Actions"},
    {"02", "Media Tools"},
    {"03", "&OK"},
    {"04", "&Cancel"},
    {"05", "<No DVD drives were found>"},
    {"06", "<Please insert a DVD>"},
    {"07", "Please insert a valid DVD."},
    {"08", "Error in the configuration file."},
    {"09", "A new one was created with the defaults."},
    {"010", "Error"},
    {"012", "Some changes need the video to be reloaded. Do you want to reload the video?"},
    {"013", "Warning"},
    {"014", "Please enter a valid numeric time ranging from 1000 - 60000."},
    {"015", "Please enter a valid snapshot prefix."},
    {"016", "Value should be numeric and between 1000 - 60000."},
    {"019", "Can't find the help file."},
    {"020", "LOADING..."},
    {"021", "Single Snapshot"},
    {"022", "Continuous Snapshots"},
    {"023", "Timed Snapshots"},
    {"024", "Full Screen"},
    {"025", "Rewind"},
    {"026", "Play"},
    {"027", "Pause"},
    {"028", "Stop"},
    {"029", "Fast Forward"},
    {"030", "Mute"},
    {"031", "Sound"},
    {"032", "Volume"},
    {"033", "Prefix should not be greater than 4 characters."},
    {"034", "The application is already running."},
    {"10", "&File"},
    {"11", "&Open"},
    {"12", "E&xit"},
    {"20", "&Edit"},
    {"21", "&Snapshot"},
    {"22", "&Continuous Snapshots"},
    {"23", "&Timed Snapshots"},
    {"24", "&Full Screen"},
    {"30", "&Tools"},
    {"31", "&Options"},
    {"40", "&Help"},
    {"41", "&How To Use?"},
    {"43", "&About"},
    {"51", "About"},
    {"52", "Version"},
    {"53",
     "Use this easy-to-use application to easily and effectively extract or "
     "capture images from your favorite DVD-Video discs. You can extract one "
     "image while playing your favorite movie ad also you can extract a "
     "portion of the DVD-Video."},
    {"70", "Options"},
    {"71", "Language"},
    {"72", "Select Language:"},
    {"73", "Snapshots"},
    {"74", "Image Format:"},
    {"75", "Snapshots Path:"},
    {"76", "&Browse..."},
    {"77", "Snapshot Prefix:"},
    {"78", "Do not show \"Timed Snapshot\"input box again"},
    {"79", "Use this value instead:"},
    {"80", "milliseconds."},
    {"90", "Timed Snapshots"},
    {"91", "Capture a snapshot every"},
    {"92", "Do not show this again and  use this value as the default."},
};

// Texts of this Linux build's own: opening an image or folder instead of a
// drive, the two messages for a Config.cfg that cannot be written, why a
// disc cannot be read frame by frame, the pack's language, the lock that
// cannot be used, what the window says about saved and failed images, and
// the frame-exact commands (Each Frame, the marks, Save Range), what the
// desktop's media applet and screensaver are told, the texts of moving
// around a disc, and the refusals of a path that holds no disc.
constexpr KeyText kExtra[] = {
    {"035", "Disc &Image or Folder..."},
    {"036", "The settings could not be saved."},
    {"037", "The settings file could not be created. Framelift runs with the default settings."},
    {"038", "Disc images (*.iso);;All files (*)"},
    // The frame-exact reader's failures (disc/discerror.h names the key).
    {"101", "This disc is encrypted. Framelift cannot read its frames one by one without a decryption library installed on this computer."},
    {"102", "The disc's structure cannot be read: an IFO file is missing or damaged."},
    {"103", "The disc cannot be read at this point: its data is damaged or the drive failed."},
    // The language a pack is written in, as ISO 639 codes: an installed first
    // start chooses the pack of the desktop's language by it. Not shown.
    {"130", "en"},
    {"131", "Framelift cannot start: the lock file %1 cannot be used (%2)."},
    {"110", "Capture stopped: the image could not be saved."},
    {"111", "Folder:"},
    {"112", "The disk is full."},
    {"113", "There is no permission to write into this folder."},
    {"114", "The folder does not exist and could not be made."},
    {"115", "A file is in the way where the folder should be."},
    {"116", "The folder was moved or removed while the image was being saved."},
    {"117", "The numbers 00001 to 99999 are all taken for this prefix. Choose another prefix or folder."},
    {"118", "The snapshot prefix does not make a valid file name."},
    {"119", "The picture could not be encoded."},
    {"120", "Saved"},
    {"121", "Waiting"},
    {"122", "Cop&y Frame"},
    {"123", "Open Image &Folder"},
    {"124", "No disc has been opened yet, so there is no image folder."},
    {"125", "The image folder could not be opened."},
    // Each Frame, the marks and Save Range.
    {"150", "&Each Frame"},
    {"151", "Mark &In"},
    {"152", "Mark &Out"},
    {"153", "Save &Range"},
    {"154", "Each Frame"},
    {"155", "Save Range"},
    {"156", "Frames %1 to %2 of title %3"},
    {"157", "%1 of %2 frames saved"},
    {"158", "about %1 left"},
    {"159", "Set Mark In (I) and Mark Out (O) first, then save the range. Nothing was saved."},
    {"160", "Mark Out comes before Mark In. Nothing was saved."},
    {"161", "Mark In and Mark Out are in different titles. Nothing was saved."},
    {"162", "No frame of a title is shown here. Play a title, then try again."},
    {"163", "Mark In %1"},
    {"164", "Mark Out %1"},
    // The media applet's title of what plays (disc label, title number) and
    // the reason the desktop shows for keeping the screen awake.
    {"210", "%1, title %2"},
    {"211", "%1, menu"},
    {"212", "Playing a disc"},
    // Moving around a disc: the Playback and Video menus, Go To, the frame
    // label and Preferences.ini.
    {"180", "&Playback"},
    {"181", "&Go To..."},
    {"182", "&Title"},
    {"183", "&Chapter"},
    {"184", "Pre&vious Chapter"},
    {"185", "Ne&xt Chapter"},
    {"186", "&Audio"},
    {"187", "&Subtitles"},
    {"188", "&Off"},
    {"189", "A&ngle"},
    {"190", "Disc &Menu"},
    {"191", "&Title Menu"},
    {"192", "&Root Menu"},
    {"193", "Previous Frame"},
    {"194", "Next Frame"},
    {"195", "&Video"},
    {"196", "&Deinterlace"},
    {"197", "&Automatic"},
    {"198", "Bl&end"},
    {"199", "Bo&b"},
    {"200", "&Linear"},
    {"201", "&Yadif"},
    {"202", "Yadif (&2x)"},
    {"203", "&Film"},
    {"204", "Go To"},
    {"205", "Enter a time (HH:MM:SS or HH:MM:SS.mmm), a time code (HH:MM:SS:FF) or a frame number:"},
    {"206", "This is not a time, a time code or a frame number."},
    {"207", "Title %1 ends with frame %2 (%3)."},
    {"208", "Frame %1   %2"},
    {"209", "The preferences could not be saved."},
    // A frame job ended early (its count), the frames the disc could not
    // give (their numbers, the title), and a range waiting for its turn.
    {"213", "Frames not saved: %1"},
    {"214", "The disc could not give frames %1 of title %2; they were not saved. The frames around them were."},
    {"215", "Waiting for the frames asked for before this range."},
    // A path that holds no disc, and a path a second copy could not hand to
    // the window that runs.
    {"230", "The disc cannot be opened: %1."},
    {"231", "%1 could not be handed to the running Framelift window: %2."},
    // Video menu: stills carry the subtitle shown.
    {"250", "Stills With &Subtitles"},
    {"260", "Save Shot Stills"},
    {"261", "Save Chapter Stills"},
    {"262", "Contact Sheet..."},
    {"263", "Stills of the shots of title %1"},
    {"264", "Stills of the chapters of title %1"},
    {"265", "Finding the shots: %1% of the title read"},
    {"266", "%1 of %2 stills saved"},
    {"267", "%1 of the %2 shots or chapters show only black or fading frames: they have no still."},
    {"268", "Contact Sheet"},
    {"269", "Columns:"},
    {"270", "Rows:"},
    {"271", "Tiles:"},
    {"272", "Spread evenly"},
    {"273", "One per shot"},
    {"274", "One per chapter"},
    {"275", "Save..."},
    {"276", "Making the sheet: %1 of %2 tiles read"},
    {"277", "The contact sheet could not be saved: %1"},
    {"278", "The contact sheet could not be made: %1"},
    {"279", "Close"},
    // Video > Crop Black Bars: the paused picture and every still without
    // the title's black bars.
    {"255", "Crop Black Bars"},
    // The seek preview: the hovered point's frame cannot be read.
    {"280", "This frame cannot be read"},
};

template <std::size_t N>
QStringList KeysOf(const KeyText (&table)[N])
{
    QStringList keys;
    keys.reserve(int(N));
    for (const KeyText& k : table)
        keys << QString::fromLatin1(k.key);
    return keys;
}

template <std::size_t N>
const char* Find(const KeyText (&table)[N], const QString& key)
{
    for (const KeyText& k : table) {
        if (key == QLatin1String(k.key))
            return k.text;
    }
    return nullptr;
}

} // namespace

QStringList OriginalKeys() { return KeysOf(kOriginal); }

QStringList ExtraKeys() { return KeysOf(kExtra); }

QStringList AllKeys() { return OriginalKeys() + ExtraKeys(); }

QString DefaultText(const QString& key)
{
    const char* text = Find(kOriginal, key);
    if (!text)
        text = Find(kExtra, key);
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace framelift
