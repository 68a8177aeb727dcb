// The disc structure from damaged IFO files: libdvdread's structures built
// from the input, every count, index, sector, time and attribute as the input
// says, each array exactly as long as the count beside it (what libdvdread
// guarantees after reading, and all TranslateDisc trusts), and any table
// missing where the input says so. Whatever comes out is consistent: titles
// that can be played, or a damaged disc with a reason.
//
// Input, front to back (multi-byte values in the machine's order):
//   byte  flags: 1 no VMGI, 2 no title table, 4 no title array
//   byte  titles (modulo 17), then each title_info_t (12 bytes)
//   byte  title sets (modulo 5), then each set:
//     byte  flags: 1 no IFO, 2 no VTSI, 4 no part-of-title table, 8 no
//           program chain table, 16 no title units, 32 no chain pointers
//     u32   size of the title VOBs in sectors (0: unknown)
//     video_attr_t (2), byte audio streams, that many audio_attr_t (8,
//     at most 8), byte subpicture streams, that many subp_attr_t (6, at most 32)
//     byte  title units (modulo 9), each: byte parts (low 4 bits; 128: no
//           part array), then each ptt_info_t (4)
//     byte  program chains (modulo 9), each: byte flags (1 no chain, 2 no
//           program map, 4 no cells), dvd_time_t (4), byte programs,
//           byte cells, audio_control (16), subp_control (128), the program
//           map (a byte each), the cells (cell_playback_t, 24 each)
#include "fuzzinput.h"

#include "disc/ifotranslate.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using namespace framelift;
using framelift::fuzz::Fail;

namespace {

// Owns every block of one built disc.
struct Blocks {
    std::vector<std::shared_ptr<void>> held;

    // n entries filled from the input, in a block of exactly their size.
    template <typename T> T* Array(fuzz::Input& in, std::size_t n)
    {
        std::shared_ptr<T[]> block(new T[n]);
        for (std::size_t i = 0; i < n; ++i)
            in.Fill(&block[i], sizeof(T));
        held.push_back(block);
        return block.get();
    }
    template <typename T> T* One()
    {
        auto block = std::make_shared<T>();
        std::memset(static_cast<void*>(block.get()), 0, sizeof(T));
        held.push_back(block);
        return block.get();
    }
};

pgc_t* BuildChain(fuzz::Input& in, Blocks& blocks)
{
    const std::uint8_t flags = in.Byte();
    pgc_t* pgc = blocks.One<pgc_t>();
    in.Fill(&pgc->playback_time, sizeof pgc->playback_time);
    pgc->nr_of_programs = in.Byte();
    pgc->nr_of_cells = in.Byte();
    in.Fill(pgc->audio_control, sizeof pgc->audio_control);
    in.Fill(pgc->subp_control, sizeof pgc->subp_control);
    pgc->program_map = blocks.Array<pgc_program_map_t>(in, pgc->nr_of_programs);
    pgc->cell_playback = blocks.Array<cell_playback_t>(in, pgc->nr_of_cells);
    if (flags & 2)
        pgc->program_map = nullptr;
    if (flags & 4)
        pgc->cell_playback = nullptr;
    return flags & 1 ? nullptr : pgc;
}

TitleSetIfo BuildTitleSet(fuzz::Input& in, Blocks& blocks)
{
    const std::uint8_t flags = in.Byte();
    TitleSetIfo set;
    set.vobSectors = in.Raw<std::uint32_t>();
    ifo_handle_t* ifo = blocks.One<ifo_handle_t>();

    vtsi_mat_t* mat = blocks.One<vtsi_mat_t>();
    in.Fill(&mat->vts_video_attr, sizeof mat->vts_video_attr);
    mat->nr_of_vts_audio_streams = in.Byte();
    for (int i = 0; i < std::min<int>(mat->nr_of_vts_audio_streams, 8); ++i)
        in.Fill(&mat->vts_audio_attr[i], sizeof(audio_attr_t));
    mat->nr_of_vts_subp_streams = in.Byte();
    for (int i = 0; i < std::min<int>(mat->nr_of_vts_subp_streams, 32); ++i)
        in.Fill(&mat->vts_subp_attr[i], sizeof(subp_attr_t));

    vts_ptt_srpt_t* parts = blocks.One<vts_ptt_srpt_t>();
    parts->nr_of_srpts = in.Byte() % 9;
    std::shared_ptr<ttu_t[]> units(new ttu_t[parts->nr_of_srpts]());
    blocks.held.push_back(units);
    for (int i = 0; i < parts->nr_of_srpts; ++i) {
        const std::uint8_t count = in.Byte();
        units[i].nr_of_ptts = count & 15;
        units[i].ptt = blocks.Array<ptt_info_t>(in, units[i].nr_of_ptts);
        if (count & 128)
            units[i].ptt = nullptr;
    }
    parts->title = flags & 16 ? nullptr : units.get();

    pgcit_t* chains = blocks.One<pgcit_t>();
    chains->nr_of_pgci_srp = in.Byte() % 9;
    std::shared_ptr<pgci_srp_t[]> pointers(new pgci_srp_t[chains->nr_of_pgci_srp]());
    blocks.held.push_back(pointers);
    for (int i = 0; i < chains->nr_of_pgci_srp; ++i)
        pointers[i].pgc = BuildChain(in, blocks);
    chains->pgci_srp = flags & 32 ? nullptr : pointers.get();

    ifo->vtsi_mat = flags & 2 ? nullptr : mat;
    ifo->vts_ptt_srpt = flags & 4 ? nullptr : parts;
    ifo->vts_pgcit = flags & 8 ? nullptr : chains;
    set.ifo = flags & 1 ? nullptr : ifo;
    return set;
}

bool IsLanguage(const QString& code)
{
    return code.isEmpty() || (code.size() == 2 && code[0].isLower() && code[1].isLower() && code[0].unicode() < 128
                              && code[1].unicode() < 128);
}

void CheckTitle(const TitleInfo& t, int titleCount, const std::vector<TitleSetIfo>& sets)
{
    if (t.number < 1 || t.number > titleCount || t.titleSet < 1 || t.titleSet > int(sets.size()) || t.titleInSet < 1)
        Fail("a title numbered outside its tables");
    if (t.angles < 1 || t.angles > 9)
        Fail("angles outside 1 to 9");
    if (t.codedSize.isEmpty() || t.displaySize.isEmpty())
        Fail("a title without a picture size");
    if (t.cells.isEmpty() || t.chapters.isEmpty())
        Fail("a title without cells or chapters");
    const quint32 vobSectors = sets[size_t(t.titleSet - 1)].vobSectors;
    qint64 next = 0;
    for (const CellSpan& cell : t.cells) {
        if (cell.firstSector > cell.lastSector || (vobSectors > 0 && cell.lastSector >= vobSectors))
            Fail("a cell outside the title set's VOB files");
        if (cell.frames < 0 || cell.firstFrame != next)
            Fail("cells that do not follow each other");
        next += cell.frames;
    }
    if (t.frameCount <= 0 || t.frameCount != next || t.lengthMs < 0)
        Fail("a title's length is not its cells'");
    int lastNumber = 0, lastCell = 0;
    for (const ChapterInfo& ch : t.chapters) {
        if (ch.number <= lastNumber || ch.firstCell < lastCell || ch.firstCell >= t.cells.size())
            Fail("chapters out of order or past the cells");
        if (ch.firstFrame != t.cells[ch.firstCell].firstFrame)
            Fail("a chapter that does not start with its cell");
        lastNumber = ch.number;
        lastCell = ch.firstCell;
    }
    if (t.audio.size() > 8 || t.subtitles.size() > 32)
        Fail("more streams than a title set has");
    int lastStream = -1;
    for (const AudioTrack& a : t.audio) {
        if (a.stream <= lastStream || a.stream > 7 || a.channels < 1 || a.channels > 8 || !IsLanguage(a.language))
            Fail("an audio track the disc cannot have");
        lastStream = a.stream;
    }
    lastStream = -1;
    for (const SubtitleTrack& s : t.subtitles) {
        if (s.stream <= lastStream || s.stream > 31 || !IsLanguage(s.language))
            Fail("a subtitle track the disc cannot have");
        lastStream = s.stream;
    }
    // Where frames fall: outside the title nowhere, inside in the cell and
    // chapter that hold them.
    if (t.ChapterOf(-1) != 0 || t.ChapterOf(t.frameCount) != 0 || t.CellOf(-1) != -1 || t.CellOf(t.frameCount) != -1)
        Fail("a frame outside the title falls in it");
    for (const qint64 frame : {qint64(0), t.frameCount / 2, t.frameCount - 1}) {
        const int cell = t.CellOf(frame);
        if (cell < 0 || cell >= t.cells.size() || frame < t.cells[cell].firstFrame
            || frame >= t.cells[cell].firstFrame + t.cells[cell].frames)
            Fail("a frame does not fall in the cell that holds it");
        if (t.ChapterOf(frame) < 1)
            Fail("a frame of the title is in no chapter");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    Blocks blocks;
    const std::uint8_t flags = in.Byte();
    ifo_handle_t* vmg = blocks.One<ifo_handle_t>();
    vmg->vmgi_mat = flags & 1 ? nullptr : blocks.One<vmgi_mat_t>();
    tt_srpt_t* table = blocks.One<tt_srpt_t>();
    table->nr_of_srpts = in.Byte() % 17;
    table->title = blocks.Array<title_info_t>(in, table->nr_of_srpts);
    if (flags & 4)
        table->title = nullptr;
    vmg->tt_srpt = flags & 2 ? nullptr : table;

    std::vector<TitleSetIfo> sets(size_t(in.Byte() % 5));
    for (TitleSetIfo& set : sets)
        set = BuildTitleSet(in, blocks);

    const DiscStructure disc = TranslateDisc(*vmg, sets);
    if (disc.ok() == disc.titles.isEmpty())
        Fail("a disc that is fine without titles, or damaged with some");
    if (!disc.ok() && (disc.error != DiscError::Damaged || disc.detail.isEmpty()))
        Fail("a damaged disc without the reason");
    int lastNumber = 0;
    for (const TitleInfo& t : disc.titles) {
        if (t.number <= lastNumber || disc.Title(t.number) != &t)
            Fail("titles out of order");
        lastNumber = t.number;
        CheckTitle(t, table->nr_of_srpts, sets);
    }

    // The time of a cell: BCD digits at the nominal rate, or none.
    for (const int rate : {25, 30}) {
        const qint64 frames = BcdFrames(in.Raw<dvd_time_t>(), rate);
        if (frames < -1 || frames >= qint64(100) * 3600 * rate)
            Fail("a playing time outside what BCD digits hold");
    }
    return 0;
}
