#pragma once
// Which menus a disc has for a player's menu buttons: the title menu (kept
// by the video manager) and a root menu (in the video manager or in a title
// set). Many discs have both, a few neither; a player asked for a menu the
// disc lacks does nothing at all, so the program asks the disc first.
#include <QString>

namespace framelift {

struct DiscMenus {
    bool title = false;
    bool root = false;
};

// Reads the menu tables of the disc at a resolved path; none on any failure.
DiscMenus ReadDiscMenus(const QString& path);

} // namespace framelift
