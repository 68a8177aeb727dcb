#pragma once
// How the program asks the C library for memory.

namespace framelift {

// Pictures (about 0.6 to 1.8 MB each) are allocated and freed by several
// threads at 25 a second and more. Left to itself, glibc raises its mmap
// threshold past their size after the first is freed, and from then on
// serves them from per-thread heaps whose freed holes it rarely returns:
// the resident size climbs for minutes. Serving every block of 512 KB or
// more by mmap gives each picture's memory back when it is freed. Called
// once, first thing at start.
void KeepPicturesOutOfTheHeap();

} // namespace framelift
