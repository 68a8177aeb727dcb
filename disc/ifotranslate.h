#pragma once
// The translation from libdvdread's IFO structures to the program's own
// types. It is a pure function of its arguments so that a fuzz target can
// call it on mutated structures: what an IFO file says is outside input, and
// every count, index, sector and time is checked before it is used. The one
// thing it trusts is what libdvdread itself guarantees after reading: each
// array holds as many entries as the count beside it says.
#include "disc/discstructure.h"

#include <dvdread/ifo_types.h>

#include <vector>

namespace framelift {

struct TitleSetIfo {
    const ifo_handle_t* ifo = nullptr; // null when the title set's IFO could not be read
    quint32 vobSectors = 0;            // size of its title VOBs in sectors; 0 when unknown
};

// titleSets[i] is title set i + 1.
DiscStructure TranslateDisc(const ifo_handle_t& vmg, const std::vector<TitleSetIfo>& titleSets);

// A playback time in BCD as a frame count at the nominal rate (25 or 30 a
// second); -1 when the digits are not BCD. The rate bits are ignored.
qint64 BcdFrames(const dvd_time_t& time, int nominalRate);

} // namespace framelift
