// Edit > Copy Frame and File > Open Image Folder in the main window, with the
// recording player that has a real capture side.
#include "capturingplayer.h"
#include "recordingui.h"
#include "tempfolder.h"

#include "app/capturecommands.h"
#include "app/mainform.h"
#include "capture/imageencoder.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

#include <gtest/gtest.h>

using namespace framelift;
using namespace framelift::test;

namespace {

// Builds a MainForm around a CapturingPlayer, with portable program paths in a temp folder and a
// "shots" snapshot folder made inside it.
struct CaptureWindow {
    TempFolder folder;
    RecordingUi recorder;
    Settings settings;
    // A raw pointer is kept, so the test can still drive the player after the unique_ptr below
    // hands it to the form.
    CapturingPlayer* player = new CapturingPlayer;
    std::unique_ptr<MainForm> form;

    CaptureWindow()
    {
        settings.Paths = ProgramPaths::Portable(folder.path());
        form = std::make_unique<MainForm>(settings, std::unique_ptr<Player>(player));
        form->Load();
        // SnapshotPath is set after Load, and BuildSnapshotOptions then runs with that path in
        // place.
        settings.SnapshotPath = folder.file("shots");
        QDir().mkpath(settings.SnapshotPath);
        form->transport().BuildSnapshotOptions();
    }
};

} // namespace

TEST(CaptureCommands, CopyFramePutsTheSquarePixelFrameOnTheClipboard)
{
    CaptureWindow w;
    CaptureCommands& c = *w.form->captureCommands;
    EXPECT_EQ(c.copyFrame->text(), "Cop&y Frame");
    EXPECT_EQ(c.copyFrame->shortcut(), QKeySequence(QKeySequence::Copy));
    EXPECT_TRUE(w.form->editMenu->actions().contains(c.copyFrame));
    QGuiApplication::clipboard()->clear();

    // Before any disc, triggering the action puts nothing on the clipboard, and a direct CopyFrame
    // call returns false.
    c.copyFrame->trigger();
    EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull()) << "the disabled Edit menu covers it";
    EXPECT_FALSE(c.CopyFrame()) << "nothing shown, nothing copied";

    ASSERT_TRUE(w.form->transport().OpenMedia(FakeDrive("/dev/sr0"), "MOVIE"));
    w.player->load(0.2f, true, 1, 20);
    // A tick after loading lets the window show the frame; the Edit menu must then be enabled for
    // the action to copy.
    w.form->transport().MovieTick();
    ASSERT_TRUE(w.form->editMenu->isEnabled());
    c.copyFrame->trigger();
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_EQ(copied.size(), QSize(768, 576));
    // The copy is the player's picture scaled to its 768x576 display size, not the stored picture.
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), ScaleToDisplay(*w.player->picture, QSize(768, 576)));
}

TEST(CaptureCommands, OpenImageFolderOpensTheDiscsFolderOrSaysWhyNot)
{
    CaptureWindow w;
    CaptureCommands& c = *w.form->captureCommands;
    EXPECT_EQ(c.openImageFolder->text(), "Open Image &Folder");
    EXPECT_TRUE(w.form->fileMenu->actions().contains(c.openImageFolder));

    // With no disc opened, the action only shows a message and opens nothing.
    c.openImageFolder->trigger();
    ASSERT_EQ(w.recorder.messages.size(), 1);
    EXPECT_EQ(w.recorder.messages[0].text, "No disc has been opened yet, so there is no image folder.");
    EXPECT_TRUE(w.recorder.opened.isEmpty());

    ASSERT_TRUE(w.form->transport().OpenMedia(FakeDrive("/dev/sr0"), "MOVIE"));
    // The image folder is SnapshotPath plus "<disc> Images". Triggering the action creates it and
    // then opens it.
    const QString folder = w.settings.SnapshotPath + "/MOVIE Images";
    c.openImageFolder->trigger();
    ASSERT_EQ(w.recorder.opened.size(), 1) << "made before the first image, and opened";
    EXPECT_EQ(w.recorder.opened[0], QUrl::fromLocalFile(folder));
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // A file where the snapshot folder should be; then a desktop that cannot open it.
    w.settings.SnapshotPath = w.folder.file("a-file");
    w.folder.write("a-file", "x");
    EXPECT_FALSE(c.OpenImageFolder());
    ASSERT_EQ(w.recorder.messages.size(), 2);
    EXPECT_TRUE(w.recorder.messages[1].text.startsWith("The image folder could not be opened.\n" + w.folder.file("a-file")))
        << w.recorder.messages[1].text.toStdString();
    w.settings.SnapshotPath = w.folder.file("shots");
    // The recorder now reports that the desktop failed to open the folder, which gives a second
    // message naming the folder.
    w.recorder.openResult = false;
    EXPECT_FALSE(c.OpenImageFolder());
    ASSERT_EQ(w.recorder.messages.size(), 3);
    EXPECT_EQ(w.recorder.messages[2].text, "The image folder could not be opened.\n" + folder);
}
