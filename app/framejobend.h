#pragma once
// What the user is told when a frame job (Each Frame, a saved range) ends:
// a disc that failed, a frame the title does not have, the frames the disc
// could not give (by their numbers; the frames around them were saved) and,
// for a job ended early, how many frames were not saved. All of it in one
// message; a failed save was told by the writer's own report, and a job
// that saved all it promised says nothing.
#include "capture/framejob.h"
#include "system/ui.h"

#include <QStringList>

#include <vector>

namespace framelift {

class LanguageReader;

struct FrameJobReport {
    QStringList lines;
    MsgIcon icon = MsgIcon::None;

    void Add(const QString& line, MsgIcon lineIcon);
    void Add(const FrameJobReport& other);
    bool Empty() const { return lines.isEmpty(); }
};

// The frame numbers of gaps as the user reads them: "120-254, 300".
QString FormatGaps(const std::vector<FrameGap>& gaps);

// notSaved: the frames a job ended early did not save (0 otherwise).
FrameJobReport DescribeFrameJobEnd(const FrameJobResult& result, int title, qint64 notSaved,
                                   const LanguageReader& lang);
// "Frames not saved: n".
FrameJobReport DescribeNotSaved(qint64 notSaved, const LanguageReader& lang);
// One message, when there is anything to say.
void Tell(const FrameJobReport& report);

} // namespace framelift
