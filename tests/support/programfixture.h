#pragma once
// A configured program for dialog and About box tests: a temporary program
// folder, its settings, the language reader over them and the recording Ui.
#include "recordingui.h"
#include "tempfolder.h"

#include "settings/languagereader.h"
#include "settings/settings.h"

#include <QStringList>

namespace framelift::test {

struct ProgramFixture {
    TempFolder folder;
    Settings s;
    LanguageReader reader{s};
    RecordingUi ui;

    ProgramFixture()
    {
        s.Paths = ProgramPaths::Portable(folder.path());
        s.ImageFormat = ImageFormat::Png;
        s.SnapshotPath = folder.file(QStringLiteral("shots"));
        s.SnapshotPrefix = QStringLiteral("IMG_");
        s.SkipTimedPrompt = 0;
        s.TimedInterval = 5000;
        s.LanguageFile = QStringLiteral("English.ini");
    }
    // Lang/<name> with the pack's section and the given lines.
    void writePack(const QString& name, const QByteArray& lines)
    {
        folder.write(QStringLiteral("Lang/") + name, "[Framelift Language Pack]\r\n" + lines);
    }
    // Packs of those names, each with one key.
    void addPacks(const QStringList& names)
    {
        for (const QString& n : names)
            writePack(n, "01=x\r\n");
    }
};

} // namespace framelift::test
