#include "system/memory.h"

#include <malloc.h>

namespace framelift {

void KeepPicturesOutOfTheHeap()
{
    // Setting the threshold also stops glibc from moving it.
    mallopt(M_MMAP_THRESHOLD, 512 * 1024);
}

} // namespace framelift
