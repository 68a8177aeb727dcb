#pragma once
// Why an image could not be saved, in a form the window turns into one
// message in the user's language and one line of the error log.
#include <QMetaType>
#include <QString>

namespace framelift {

enum class SaveProblem {
    DiskFull,      // no space left (or the quota is used up)
    NoPermission,  // the folder may not be written (or is on a read-only disk)
    FolderMissing, // the folder, or the one it should be made in, does not exist
    NotAFolder,    // a file stands where the folder should be
    FolderMoved,   // the folder was moved or removed while the image was being saved
    NumbersUsedUp, // the prefix reached 99999 in that folder
    BadName,       // the prefix does not make a file name inside the folder
    NoPicture,     // the picture could not be encoded
    Other,         // any other system error; detail says which
};

struct CaptureFailure {
    QString folder;                          // the folder the problem is with
    SaveProblem problem = SaveProblem::Other;
    int error = 0;                           // errno where there was one
    QString detail;                          // the system's own text for it, or empty
};

// The problem an errno stands for when writing into a folder.
SaveProblem ProblemOfErrno(int error);

// The language key of the reason shown for a problem ("112" ...); empty for
// Other, whose reason is the system's own text (detail).
QString SaveProblemKey(SaveProblem problem);

} // namespace framelift

Q_DECLARE_METATYPE(framelift::CaptureFailure)
