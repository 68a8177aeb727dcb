#include "disc/discmenus.h"

#include "disc/dvddisc.h"

namespace framelift {

namespace {

// The menu a program chain is the entry of (low bits of its entry id,
// bit 7 set for an entry): 2 title, 3 root.
constexpr uint8_t kEntry = 0x80, kTitleMenu = 2, kRootMenu = 3;

void Scan(const ifo_handle_t* ifo, DiscMenus& menus)
{
    if (!ifo || !ifo->pgci_ut)
        return;
    for (int l = 0; l < ifo->pgci_ut->nr_of_lus; ++l) {
        const pgcit_t* table = ifo->pgci_ut->lu[l].pgcit;
        if (!table)
            continue;
        for (int p = 0; p < table->nr_of_pgci_srp; ++p) {
            const uint8_t id = table->pgci_srp[p].entry_id;
            if (!(id & kEntry))
                continue;
            menus.title |= (id & 0x0f) == kTitleMenu;
            menus.root |= (id & 0x0f) == kRootMenu;
        }
    }
}

} // namespace

DiscMenus ReadDiscMenus(const QString& path)
{
    DiscMenus menus;
    const std::unique_ptr<DvdDisc> disc = DvdDisc::Open(path);
    if (!disc)
        return menus;
    const IfoPtr manager = disc->OpenIfo(0);
    if (!manager || !manager->vmgi_mat)
        return menus;
    Scan(manager.get(), menus);
    for (int set = 1; set <= manager->vmgi_mat->vmg_nr_of_title_sets && !menus.root; ++set)
        Scan(disc->OpenIfo(set).get(), menus);
    return menus;
}

} // namespace framelift
