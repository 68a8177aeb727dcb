#pragma once
// What the user is told when a sequential frame job (Each Frame, a saved
// range) ends: a disc that failed, or a frame the title does not have, gets
// one message; a failed save was told by the writer's own report, and a
// cancel or a finished job says nothing.
#include "capture/framejob.h"

namespace framelift {

class LanguageReader;

void TellFrameJobEnd(const FrameJobResult& result, const LanguageReader& lang);

} // namespace framelift
