#pragma once
// The program's window with the real libVLC player (audio to a dummy
// output) in a temporary program folder, its messages printed instead of
// shown: what the window benchmarks measure.
#include "childrun.h"

#include "app/mainform.h"
#include "playback/vlcplayer.h"
#include "system/memory.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace bench {

struct BenchWindow {
    NoWaitUi quiet;
    QTemporaryDir folder;
    framelift::Settings settings;
    framelift::VlcPlayer* player = nullptr;
    std::unique_ptr<framelift::MainForm> form;

    // preferences: the Preferences.ini the program starts with (none when empty).
    explicit BenchWindow(const QByteArray& preferences = {})
    {
        framelift::KeepPicturesOutOfTheHeap(); // as the program does at start
        framelift::setUi(&quiet);
        settings.Paths = framelift::ProgramPaths::Portable(folder.path());
        if (!preferences.isEmpty()) {
            QFile file(folder.filePath(QStringLiteral("Preferences.ini")));
            if (file.open(QIODevice::WriteOnly))
                file.write(preferences);
        }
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
