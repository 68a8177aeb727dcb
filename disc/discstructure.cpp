/*
 * Reads the structure through libdvdread, passing the manager IFO and each title set's IFO and
 * title-VOB size to TranslateDisc. ChapterOf and CellOf search the frame starts that NumberCells
 * lays out from cell frame counts.
 */
#include "disc/discstructure.h"

#include "disc/dvddisc.h"
#include "disc/ifotranslate.h"
#include "disc/timecode.h"

#include <cmath>

namespace framelift {

int TitleInfo::ChapterOf(qint64 frame) const
{
    if (frame < 0 || frame >= frameCount || chapters.isEmpty())
        return 0;
    // The last chapter starting at or before the frame wins: with starts 0, 100 and 250, frame 150
    // falls in chapter 2.
    int number = chapters.first().number;
    for (const ChapterInfo& c : chapters) {
        if (c.firstFrame > frame)
            break;
        number = c.number;
    }
    return number;
}

int TitleInfo::CellOf(qint64 frame) const
{
    if (frame < 0 || frame >= frameCount)
        return -1;
    // Searching from the end picks the last cell starting at or before the frame, so a zero-frame
    // cell sharing its start with the next is skipped.
    for (int i = int(cells.size()) - 1; i >= 0; --i)
        if (cells[i].firstFrame <= frame)
            return i;
    return -1;
}

const TitleInfo* DiscStructure::Title(int number) const
{
    for (const TitleInfo& t : titles)
        if (t.number == number)
            return &t;
    return nullptr;
}

QSize DisplaySizeOf(QSize codedSize, bool wide)
{
    if (codedSize.isEmpty())
        return {};
    const int height = codedSize.height();
    // 576 lines give 1024 wide at 16:9 and 768 at 4:3; 480 lines give 853.33, rounded to 853.
    const int width = int(std::lround(height * (wide ? 16.0 / 9.0 : 4.0 / 3.0)));
    return {width, height};
}

void NumberCells(TitleInfo& title)
{
    qint64 next = 0;
    for (CellSpan& cell : title.cells) {
        cell.firstFrame = next;
        next += cell.frames;
    }
    title.frameCount = next;
    title.lengthMs = MsOfFrame(next, title.rate);
    for (ChapterInfo& chapter : title.chapters) {
        // A chapter's cell index is clamped to the last cell; with no cells the chapter starts at
        // frame 0.
        const int cell = qBound(0, chapter.firstCell, int(title.cells.size()) - 1);
        chapter.firstFrame = title.cells.isEmpty() ? 0 : title.cells[cell].firstFrame;
        chapter.startMs = MsOfFrame(chapter.firstFrame, title.rate);
    }
}

DiscStructure ReadDiscStructure(const QString& path)
{
    DiscStructure disc;
    const std::unique_ptr<DvdDisc> dvd = DvdDisc::Open(path);
    if (!dvd) {
        disc.error = DiscError::NotADisc;
        disc.detail = QStringLiteral("%1 does not open as a DVD-Video").arg(path);
        return disc;
    }
    const IfoPtr vmg = dvd->OpenIfo(0);
    if (!vmg || !vmg->vmgi_mat) {
        disc.error = DiscError::Damaged;
        disc.detail = QStringLiteral("VIDEO_TS.IFO cannot be read");
        if (!dvd->lastMessage().isEmpty())
            disc.detail += QStringLiteral(" (%1)").arg(dvd->lastMessage());
        return disc;
    }
    // At most 99 title sets exist (VTS_01 to VTS_99).
    const int setCount = qBound(0, int(vmg->vmgi_mat->vmg_nr_of_title_sets), 99);
    // ifos owns each IFO so the raw pointers kept in sets stay valid until TranslateDisc returns.
    std::vector<IfoPtr> ifos;
    std::vector<TitleSetIfo> sets;
    for (int set = 1; set <= setCount; ++set) {
        IfoPtr ifo = dvd->OpenIfo(set);
        quint32 sectors = 0;
        if (const DvdFilePtr vobs = dvd->OpenTitleVobs(set))
            sectors = quint32(qMax<ssize_t>(0, DVDFileSize(vobs.get())));
        sets.push_back(TitleSetIfo{ifo.get(), sectors});
        ifos.push_back(std::move(ifo));
    }
    return TranslateDisc(*vmg, sets);
}

} // namespace framelift
