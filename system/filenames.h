#pragma once
// The one rule for names the program gives to files and folders: a name must
// stand for exactly one entry inside its folder, never for a step out of it.
#include <QString>

namespace framelift {

// A character no file name can hold here ("/" and NUL), or one that would
// make a name unreadable in a listing (every other control character).
bool IsForbiddenNameChar(QChar c);

// The longest name of one file or folder, in bytes as the system spells
// it (NAME_MAX of Linux file systems).
inline constexpr int kMaxNameBytes = 255;

// A name the user chooses for files (the snapshot prefix, a language pack):
// not empty, not "." or "..", without control characters and without any of
// < > : " / \ | ? *, and at most kMaxNameBytes bytes long, so it names one
// file inside its folder on every common file system.
bool IsSafeFileName(const QString& name);

// What keeps a name from being safe.
enum class NameProblem {
    None,
    NotAName,  // empty, "." or ".."
    Character, // a character it cannot hold
    TooLong,   // more than kMaxNameBytes bytes
};

// The start of names that go on for moreBytes bytes (a number and an
// extension): a safe file name that leaves room for them.
NameProblem ProblemOfNameStart(const QString& start, int moreBytes);
bool IsSafeNameStart(const QString& start, int moreBytes);

// A language pack's file name: a safe file name ending in ".ini" whose part
// before ".ini" is a safe file name too (so not "" "." or ".."). The one rule
// of the language lookup, the Options dialog's list and the help page.
bool IsLanguageFileName(const QString& name);

// A folder name made from outside text, such as a disc's volume label: every
// forbidden character becomes "_", and "" "." or ".." become "_", so the
// result always names one folder directly inside its parent.
QString SafeFolderName(const QString& text);

} // namespace framelift
