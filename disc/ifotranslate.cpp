/*
 * Turns the IFO tables that libdvdread has read into a DiscStructure of titles. TranslateDisc
 * walks the title table and passes each entry to TranslateTitle. That function finds the entry's
 * title set, the program chain of its first chapter and that chain's cells, and checks each count,
 * index, sector and time before using it. A title that fails writes its reason into a Failure and
 * is left out, so one damaged title does not cost the others. The reasons are joined into the
 * disc's detail.
 */
#include "disc/ifotranslate.h"

#include "disc/timecode.h"

#include <optional>

namespace framelift {

namespace {

constexpr int kMaxAudioStreams = 8;
constexpr int kMaxSubpictureStreams = 32;
constexpr int kMaxAngles = 9;

// Two BCD digits as a number, or -1 when either nibble is above 9: 0x59 gives 59 and 0x5a gives
// -1.
int Bcd(uint8_t value)
{
    const int high = value >> 4, low = value & 0x0f;
    return high > 9 || low > 9 ? -1 : high * 10 + low;
}

// A language code as two lower-case ASCII letters; anything else on the
// disc is no language.
QString LanguageOf(uint16_t code)
{
    // The high byte is the first letter, and an upper-case pair such as "EN" comes back as "en".
    const char first = char(code >> 8), second = char(code & 0xff);
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(first) || !letter(second))
        return {};
    return QString(QLatin1Char(first)).append(QLatin1Char(second)).toLower();
}

QString AudioFormatName(unsigned format)
{
    switch (format) {
    case 0: return QStringLiteral("AC-3");
    case 2: return QStringLiteral("MPEG");
    case 3: return QStringLiteral("MPEG-2 ext");
    case 4: return QStringLiteral("LPCM");
    case 6: return QStringLiteral("DTS");
    case 7: return QStringLiteral("SDDS");
    default: return {};
    }
}

FrameRate RateOf(const pgc_t& pgc, const video_attr_t& video)
{
    // The program chain's time carries its rate in the two high bits of the
    // frame byte (01: 25, 11: 29.97); the title set's video format decides
    // when they say neither.
    switch (pgc.playback_time.frame_u >> 6) {
    case 1: return kPalRate;
    case 3: return kNtscRate;
    // video_format 1 counts as the 25-a-second system here, just as CodedSizeOf gives it 576
    // lines.
    default: return video.video_format == 1 ? kPalRate : kNtscRate;
    }
}

QSize CodedSizeOf(const video_attr_t& video)
{
    const int height = video.video_format == 1 ? 576 : 480;
    switch (video.picture_size) {
    case 0: return {720, height};
    case 1: return {704, height};
    case 2: return {352, height};
    // Picture sizes 0 to 2 keep the full height and any other value halves it, so video_format 1
    // gives 352x288.
    default: return {352, height / 2};
    }
}

// Carries a dropped title's reason out of TranslateTitle, which itself returns only an optional.
struct Failure {
    QString why;
};

std::optional<TitleInfo> TranslateTitle(int number, const title_info_t& entry,
                                        const std::vector<TitleSetIfo>& titleSets, Failure& failure)
{
    // Prefixes the title number so the joined detail names each title, for example "title 3: no
    // chapters".
    const auto fail = [&](const QString& why) {
        failure.why = QStringLiteral("title %1: %2").arg(number).arg(why);
        return std::nullopt;
    };
    const int set = entry.title_set_nr;
    // title_set_nr is 1-based and titleSets[0] is set 1, so 0 and anything past the vector are
    // refused before indexing.
    if (set < 1 || set > int(titleSets.size()))
        return fail(QStringLiteral("names title set %1, which the disc does not have").arg(set));
    const ifo_handle_t* vts = titleSets[size_t(set - 1)].ifo;
    const quint32 vobSectors = titleSets[size_t(set - 1)].vobSectors;
    if (!vts || !vts->vtsi_mat || !vts->vts_ptt_srpt || !vts->vts_pgcit)
        return fail(QStringLiteral("the IFO of title set %1 cannot be read").arg(set));

    const vts_ptt_srpt_t& parts = *vts->vts_ptt_srpt;
    const int ttn = entry.vts_ttn;
    if (ttn < 1 || ttn > parts.nr_of_srpts || !parts.title)
        return fail(QStringLiteral("title set %1 has no title %2").arg(set).arg(ttn));
    const ttu_t& unit = parts.title[ttn - 1];
    if (unit.nr_of_ptts < 1 || !unit.ptt)
        return fail(QStringLiteral("no chapters"));

    const pgcit_t& chains = *vts->vts_pgcit;
    // Only the chain of the first chapter is translated, and the chapter loop below skips parts in
    // other chains.
    const int pgcn = unit.ptt[0].pgcn;
    if (pgcn < 1 || pgcn > chains.nr_of_pgci_srp || !chains.pgci_srp || !chains.pgci_srp[pgcn - 1].pgc)
        return fail(QStringLiteral("names program chain %1, which title set %2 does not have").arg(pgcn).arg(set));
    const pgc_t& pgc = *chains.pgci_srp[pgcn - 1].pgc;
    if (pgc.nr_of_cells < 1 || !pgc.cell_playback)
        return fail(QStringLiteral("its program chain has no cells"));

    const video_attr_t& video = vts->vtsi_mat->vts_video_attr;
    TitleInfo title;
    title.number = number;
    title.titleSet = set;
    title.titleInSet = ttn;
    // The angle count is clamped to 1..9, so 0 gives 1 and 12 gives 9.
    title.angles = qBound(1, int(entry.nr_of_angles), kMaxAngles);
    title.rate = RateOf(pgc, video);
    title.codedSize = CodedSizeOf(video);
    title.wide = video.display_aspect_ratio == 3;
    title.displaySize = DisplaySizeOf(title.codedSize, title.wide);

    // The cells in play order, the first angle's cell of an angle block
    // only; cellIndex maps each cell number of the chain (1-based) to the
    // listed cell it plays as.
    std::vector<int> cellIndex(size_t(pgc.nr_of_cells), -1);
    for (int i = 0; i < pgc.nr_of_cells; ++i) {
        const cell_playback_t& cell = pgc.cell_playback[i];
        const bool otherAngle = cell.block_type == BLOCK_TYPE_ANGLE_BLOCK
                                && cell.block_mode != BLOCK_MODE_FIRST_CELL;
        if (otherAngle) {
            // An angle cell maps to the last listed cell, which is its block's first cell when the
            // block is well formed. One that comes before any listed cell gets -1, and the chapter
            // loop raises that to 0.
            cellIndex[size_t(i)] = int(title.cells.size()) - 1; // plays as the angle block's first cell
            continue;
        }
        if (cell.first_sector > cell.last_sector)
            return fail(QStringLiteral("cell %1 ends before it starts").arg(i + 1));
        // A vobSectors of 0 means the size is unknown, so the bound is checked only when the size
        // is known.
        if (vobSectors > 0 && cell.last_sector >= vobSectors)
            return fail(QStringLiteral("cell %1 lies beyond the title set's VOB files").arg(i + 1));
        // The length is counted at the nominal rate, so 00:00:02 plus frame 10 at 30 gives 70
        // frames.
        const qint64 frames = BcdFrames(cell.playback_time, title.rate.nominal());
        if (frames < 0)
            return fail(QStringLiteral("cell %1 has no valid playing time").arg(i + 1));
        cellIndex[size_t(i)] = int(title.cells.size());
        title.cells.append(CellSpan{cell.first_sector, cell.last_sector, 0, frames});
    }
    if (title.cells.isEmpty())
        return fail(QStringLiteral("no playable cells"));

    // Chapters: the parts of the title in the same program chain, in order.
    // A chapter whose program or cell is not in the chain is left out.
    for (int j = 0; j < unit.nr_of_ptts; ++j) {
        const ptt_info_t& part = unit.ptt[j];
        if (part.pgcn != pgcn || part.pgn < 1 || part.pgn > pgc.nr_of_programs || !pgc.program_map)
            continue;
        const int cellNumber = pgc.program_map[part.pgn - 1];
        if (cellNumber < 1 || cellNumber > pgc.nr_of_cells)
            continue;
        const int first = qMax(0, cellIndex[size_t(cellNumber - 1)]);
        // Chapter starts must not decrease, but equal starts are kept.
        if (!title.chapters.isEmpty() && first < title.chapters.last().firstCell)
            continue; // out of order: a damaged table
        ChapterInfo chapter;
        // The chapter keeps its part number, so the numbers have gaps where parts were skipped.
        chapter.number = j + 1;
        chapter.firstCell = first;
        title.chapters.append(chapter);
    }
    if (title.chapters.isEmpty())
        title.chapters.append(ChapterInfo{1, 0, 0, 0});

    const vtsi_mat_t& mat = *vts->vtsi_mat;
    // The disc's count is clamped to the size of the control array. A stream is listed only when
    // the top bit of its control word is set, and it keeps its stream number i, so the numbers can
    // have gaps.
    for (int i = 0; i < qMin(int(mat.nr_of_vts_audio_streams), kMaxAudioStreams); ++i) {
        if (!(pgc.audio_control[i] & 0x8000))
            continue;
        const audio_attr_t& a = mat.vts_audio_attr[i];
        // channels holds one less than the count, so a stored 1 gives 2.
        title.audio.append(AudioTrack{i, a.lang_type == 1 ? LanguageOf(a.lang_code) : QString(),
                                      AudioFormatName(a.audio_format), int(a.channels) + 1});
    }
    for (int i = 0; i < qMin(int(mat.nr_of_vts_subp_streams), kMaxSubpictureStreams); ++i) {
        if (!(pgc.subp_control[i] & 0x80000000u))
            continue;
        const subp_attr_t& s = mat.vts_subp_attr[i];
        title.subtitles.append(SubtitleTrack{i, s.type == 1 ? LanguageOf(s.lang_code) : QString()});
    }

    for (size_t i = 0; i < title.palette.size(); ++i)
        title.palette[i] = pgc.palette[i];

    // frameCount is read only after NumberCells, so that call must come first.
    NumberCells(title);
    if (title.frameCount <= 0)
        return fail(QStringLiteral("it lasts no time"));
    return title;
}

} // namespace

// Only the low six bits of the frame byte are digits, because the top two hold the rate. A frame
// at or above the rate is refused. For example, 01:02:03 frame 04 at 25 gives (3600+120+3)*25+4 =
// 93079.
qint64 BcdFrames(const dvd_time_t& time, int nominalRate)
{
    const int h = Bcd(time.hour), m = Bcd(time.minute), s = Bcd(time.second);
    const int f = Bcd(time.frame_u & 0x3f);
    if (h < 0 || m < 0 || s < 0 || f < 0 || m > 59 || s > 59 || nominalRate <= 0 || f >= nominalRate)
        return -1;
    return (qint64(h) * 3600 + m * 60 + s) * nominalRate + f;
}

DiscStructure TranslateDisc(const ifo_handle_t& vmg, const std::vector<TitleSetIfo>& titleSets)
{
    DiscStructure disc;
    // Without the title table no title can be listed, so the disc is marked damaged before any
    // title is tried.
    if (!vmg.vmgi_mat || !vmg.tt_srpt || !vmg.tt_srpt->title) {
        disc.error = DiscError::Damaged;
        disc.detail = QStringLiteral("the disc has no title table");
        return disc;
    }
    QStringList problems;
    // Titles are numbered i + 1 from the table. A failing title is skipped, so the titles after it
    // keep their numbers.
    for (int i = 0; i < vmg.tt_srpt->nr_of_srpts; ++i) {
        Failure failure;
        if (std::optional<TitleInfo> title = TranslateTitle(i + 1, vmg.tt_srpt->title[i], titleSets, failure))
            disc.titles.append(std::move(*title));
        else
            problems << failure.why;
    }
    // detail carries the reasons even when some titles came through, while error is set only when
    // none did.
    disc.detail = problems.join(QStringLiteral("; "));
    if (disc.titles.isEmpty()) {
        disc.error = DiscError::Damaged;
        if (disc.detail.isEmpty())
            disc.detail = QStringLiteral("the title table is empty");
    }
    return disc;
}

} // namespace framelift
