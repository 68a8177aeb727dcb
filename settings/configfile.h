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

// Reads the six items of a whole Config.cfg into the persisted fields of out.
// Items are separated by commas and line ends (CR LF, LF or CR alone);
// leading spaces are skipped; an item starting with a double quote runs to
// the next double quote. A number item is the text up to the comma or line
// end without its trailing spaces; when that is not a whole decimal integer
// (optional sign) it reads as 0, when it is one outside the field's range the
// read fails. The file ending before the sixth item fails; anything after it
// is ignored. A LanguageFile of spaces only (or none) becomes "English.ini".
// A damaged file fails too: one starting with a UTF-16 byte order mark, or
// holding a NUL byte (UTF-16 or binary), is not text this program wrote.
// Returns false on failure, leaving out unchanged.
bool ReadConfigBytes(const QByteArray& bytes, Settings& out);

// The file the recovery writes: the six values of defaults (the defaults, or
// they with the language an installed first start chose), numbers plain, each
// line ended by CR LF.
QByteArray RecoveryConfigBytes(const Settings& defaults);
// The same for the built-in defaults.
QByteArray RecoveryConfigBytes();

// The snapshot prefix of the defaults.
QString DefaultSnapshotPrefix();

// Sets the six persisted fields to their defaults (the snapshot folder is
// ProgramPaths::DefaultSnapshotFolder()).
void ApplyDefaults(Settings& s);

// The file the Options dialog writes: numbers with a space on each side
// (a minus sign instead of the first for a negative number), texts as they
// stand unless they need quoting to read back (see the .cpp), CR LF.
QByteArray SavedConfigBytes(const Settings& s);

enum class LoadOutcome {
    Read,           // the file was read
    FirstStart,     // installed, the user has none yet: the defaults were written, nothing to say
    Recovered,      // it was damaged, or missing beside a portable program: the defaults were written
    RecoveryFailed, // as FirstStart or Recovered, but the defaults could not be written
};

// Reads Config.cfg (s.Paths) into s. A file that is missing, short, out of
// range or damaged (UTF-16, NUL bytes) takes the recovery: the defaults are
// set in s whatever happens, a damaged file is kept as Config.cfg.bak, and
// the file is replaced with RecoveryConfigBytes() in one step. Installed, a
// first start (no file yet) is no failure: it writes the defaults with the
// pack of the desktop's language and reads as FirstStart. A
// FIFO, device, socket or folder named Config.cfg is left untouched, and so
// is a file no copy could be kept of: RecoveryFailed, with the path and the
// reason in *error.
LoadOutcome LoadSettings(Settings& s, QString* error = nullptr);

// Rewrites Config.cfg (s.Paths) with SavedConfigBytes(s) in one step: the old
// file stays whole when the new one cannot be written, and a link keeps
// pointing at its updated target. False, with a readable reason in *error,
// when it could not be written. Never throws.
bool SaveSettings(const Settings& s, QString* error = nullptr);

} // namespace framelift
