#pragma once
// Names and numbers the images in a folder, and moves each finished image
// into place.
//
// The rules: a name is prefix + five digits + ".png" or ".jpg". The next
// number is one after the highest number any image of the prefix has in the
// folder (either extension), so name order is capture order, also after
// deletions; after 99999 nothing more is numbered. A number is one image
// whatever its extension: it is claimed under a lock of the folder that
// every copy of the program takes, and only when neither IMG_n.png nor
// IMG_n.jpg is there, so two runs saving PNG and JPG into one folder never
// share a number. Images are written under
// a hidden temporary name (.framelift-<pid>-<n>.tmp) in the folder itself and
// renamed into place without ever replacing a file, so an image shows under
// its name only when whole. The folder is held open while an image is
// written: when it is moved or removed meanwhile, the image fails and its
// temporary file goes. Temporary files of processes that no longer run are
// removed when a folder is first used. Not thread-safe: the writer calls
// commit() from one thread at a time; writeTemporary() may run on several.
#include "capture/capturefailure.h"
#include "capture/capturerequest.h"
#include "system/fileidentity.h"
#include "system/filenames.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <string>

namespace framelift {

inline constexpr int kLastImageNumber = 99999;
inline constexpr int kImageNumberDigits = 5;

// prefix + the number in five digits + the extension: the one place that
// spells an image's name (ImageNumberOf reads it back).
QString CaptureFileName(const QString& prefix, int number, ImageFormat format);

// The one rule for a snapshot prefix, of the Options dialog, the command
// line and every capture: a prefix names images inside their folder. It is
// empty (the images are named by their number; the Options dialog refuses
// that, a prefix set there is one), or a safe start of a file name, so ".."
// and "../x" from a hand-edited Config.cfg are refused rather than saving
// hidden or misplaced files, and with the number and the extension it still
// makes a name the file system takes (kMaxNameBytes).
bool IsUsablePrefix(const QString& prefix);
NameProblem PrefixProblem(const QString& prefix);

// The number in name when it is an image of prefix (prefix, exactly five
// digits, ".png" or ".jpg"); 0 when it is not.
int ImageNumberOf(const QString& name, const QString& prefix);

// The highest image number of prefix in the folder; 0 when none (or the
// folder cannot be read).
int HighestImageNumber(const QString& folder, const QString& prefix);

// The temporary-file name a process uses, and the process id in such a name (0 when it is not one).
QString TemporaryFileName(qint64 pid, quint64 serial);
qint64 TemporaryFileOwner(const QString& name);

// Makes the image folder when it is missing: its parent (the snapshot
// folder) first when that is missing too, one level each. True when the
// folder exists afterwards; otherwise failure says which folder and why.
bool MakeImageFolder(const QString& folder, CaptureFailure* failure = nullptr);

class FolderNumbering {
public:
    // An encoded image written into its folder without a name yet: an
    // unnamed file held open (O_TMPFILE), or, where the file system has no
    // such files, a hidden temporary name.
    struct Pending {
        int folderFd = -1;          // the folder, held open
        int fileFd = -1;            // the unnamed file, held open; -1 with a temporary name
        FileIdentity folderId;      // what the folder was when the file was written
        QString folder;
        std::string tempName;
        bool valid() const { return folderFd >= 0; }
    };

    // Writes the bytes into the folder (made when missing). On failure
    // nothing is left behind and failure says why. An unnamed file that is
    // never given its name vanishes by itself, also when the folder turned
    // read-only meanwhile or the program was killed.
    static Pending writeTemporary(const QString& folder, const QByteArray& bytes, CaptureFailure& failure);
    // Removes the temporary file and lets go of the folder.
    static void discard(Pending& pending);

    // Gives the image the next number of its prefix. The full path on
    // success; otherwise an empty string, failure filled in, and the
    // temporary file removed. Either way the folder is let go.
    QString commit(Pending& pending, const QString& prefix, ImageFormat format, CaptureFailure& failure);

    // Forgets what was learnt about the folders (they are read again).
    void reset() { folders_.clear(); }

private:
    struct FolderState {
        FileIdentity identity;
        int highest = 0;
    };
    std::map<std::pair<QString, QString>, FolderState> folders_; // by folder and prefix
};

} // namespace framelift
