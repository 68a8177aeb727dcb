#pragma once
// Why the disc's structure or its frames cannot be read, and the language
// key of the one message the user is shown for it.
#include <QString>

namespace framelift {

enum class DiscError {
    None,
    NotADisc,    // nothing that opens as a DVD-Video at the path
    Damaged,     // an IFO file is missing or damaged, or the title it names is unusable
    NoSuchTitle, // the title number is not on the disc
    Encrypted,   // scrambled sectors and no decryption library to unscramble them
    ReadFailed,  // a read from the disc failed, or its data cannot be decoded
};

// The key of the message text in the language packs ("101" ...); the
// English defaults live with the other built-in texts. Empty for None.
QString DiscErrorKey(DiscError error);

} // namespace framelift
