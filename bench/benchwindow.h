#pragma once
// The program's window with the real libVLC player (audio to a dummy
// output) in a temporary program folder, its messages printed instead of
// shown: what the window benchmarks measure.
#include "childrun.h"

#include "app/mainform.h"
#include "playback/vlcplayer.h"

#include <QTemporaryDir>

#include <memory>

namespace bench {

struct BenchWindow {
    NoWaitUi quiet;
    QTemporaryDir folder;
    framelift::Settings settings;
    framelift::VlcPlayer* player = nullptr;
    std::unique_ptr<framelift::MainForm> form;

    BenchWindow()
    {
        framelift::setUi(&quiet);
        settings.Paths = framelift::ProgramPaths::Portable(folder.path());
        auto owned = std::make_unique<framelift::VlcPlayer>(QStringList{QStringLiteral("--aout=adummy")});
        player = owned.get();
        form = std::make_unique<framelift::MainForm>(settings, std::move(owned));
        form->Load();
    }
    ~BenchWindow()
    {
        form.reset();
        framelift::setUi(nullptr);
    }
};

} // namespace bench
