#pragma once
// Config.cfg in the program folder: six settings, one item a line.
// The byte-level reader and writers are pure; LoadSettings and SaveSettings
// are the thin file layer over them.
#include "settings/settings.h"

#include <QByteArray>
#include <QString>

namespace framelift {

// Config.cfg larger than this is read only this far: its six items must be
// complete inside that part, and everything after it is ignored like any
// other text after the sixth item.
inline constexpr qint64 kMaxConfigBytes = 1024 * 1024;

// The user's Pictures folder when it exists, else the home folder.
QString DefaultSnapshotPath();

// Reads the six items of a whole Config.cfg into the persisted fields of out.
// Items are separated by commas and line ends (CR LF, LF or CR alone);
// leading spaces are skipped; an item starting with a double quote runs to
// the next double quote. A number item is the text up to the comma or line
// end without its trailing spaces; when that is not a whole decimal integer
// (optional sign) it reads as 0, when it is one outside the field's range the
// read fails. The file ending before the sixth item fails; anything after it
// is ignored. A LanguageFile of spaces only (or none) becomes "English.ini".
// Returns false on failure, leaving out unchanged.
bool ReadConfigBytes(const QByteArray& bytes, Settings& out);

// The file the recovery writes: the six defaults, each line ended by CR LF.
QByteArray RecoveryConfigBytes();

// Sets the six persisted fields to their defaults.
void ApplyDefaults(Settings& s);

// The file the Options dialog writes: numbers with a space on each side
// (a minus sign instead of the first for a negative number), texts as they
// stand unless they need quoting to read back (see the .cpp), CR LF.
QByteArray SavedConfigBytes(const Settings& s);

enum class LoadOutcome {
    Read,           // the file was read
    Recovered,      // it was missing or unreadable; the defaults were written
    RecoveryFailed, // as Recovered, but the defaults could not be written
};

// Reads ProgramFolder/Config.cfg into s. On failure the recovery replaces the
// file with RecoveryConfigBytes() (atomically) and sets the defaults in s,
// whether or not the file could be written.
LoadOutcome LoadSettings(Settings& s);

// Rewrites ProgramFolder/Config.cfg with SavedConfigBytes(s) atomically: the
// old file stays whole when the new one cannot be written. False, with a
// readable reason in *error, when it could not be written. Never throws.
bool SaveSettings(const Settings& s, QString* error = nullptr);

} // namespace framelift
