#pragma once
// The little the desktop's media controls need to know and do beyond the
// transport: which title plays and how long it is, and a step to the next
// or previous chapter, through the player's disc navigation.
#include <QtGlobal>

namespace framelift {

class Player;

struct TitleNow {
    int title = -1;         // the disc's own number (1, 2, ...); 0 a menu; -1 not known
    qint64 lengthMs = 0;    // the title's length; 0 when not known
};

// What plays now. A player without disc navigation knows no titles: its
// length comes from TotalSeconds().
TitleNow CurrentTitle(Player& player);

// Steps to the next or previous chapter of the title; false when nothing
// plays or the player cannot step.
bool NextChapter(Player& player);
bool PreviousChapter(Player& player);

} // namespace framelift
