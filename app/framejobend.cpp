#include "app/framejobend.h"

#include "disc/discerror.h"
#include "settings/languagereader.h"
#include "system/ui.h"

namespace framelift {

void TellFrameJobEnd(const FrameJobResult& result, const LanguageReader& lang)
{
    switch (result.end) {
    case FrameJobEnd::DiscFailed:
        ui().message(lang.Text(DiscErrorKey(result.discError)), QString(), MsgIcon::Critical);
        break;
    case FrameJobEnd::OutOfRange:
        // The frame asked for is not in the title.
        ui().message(lang.Text(QStringLiteral("162")), QString(), MsgIcon::Information);
        break;
    case FrameJobEnd::SaveFailed: // the writer's report names the folder and the reason
    case FrameJobEnd::Cancelled:
    case FrameJobEnd::Done:
        break;
    }
}

} // namespace framelift
