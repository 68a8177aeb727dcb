/*
 * Builds in a TempFolder everything the main window reads at start: portable settings, the English
 * language file, a Config.cfg naming the shots folder, and a fake sysfs and /dev whose one drive
 * links to a fixture ISO. It then creates, loads and shows MainForm over a real VlcPlayer. The
 * helpers drive that window as a user would and read back the images it saved.
 */
#pragma once
// The whole window with the real libVLC player (audio to a dummy output) in a
// temporary program folder: one optical drive, sr0, holding a test disc, and
// Config.cfg saving PNG images into shots/ there.
#include "recordingui.h"
#include "tempfolder.h"
#include "waitfor.h"

#include "app/mainform.h"
#include "playback/vlcplayer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QProgressBar>
#include <QToolButton>

#include <memory>

namespace framelift::test {

struct WindowProgram {
    TempFolder folder;
    RecordingUi recorder;
    Settings settings;
    // Owned by form from the constructor on, since the unique_ptr takes it over; it is kept here
    // only to query playback.
    VlcPlayer* player = new VlcPlayer({QStringLiteral("--aout=adummy")});
    std::unique_ptr<MainForm> form;
    QString device;

    explicit WindowProgram(const QString& iso = QStringLiteral("movie.iso"))
    {
        settings.Paths = ProgramPaths::Portable(folder.path());
        QFile english(QStringLiteral(FRAMELIFT_SOURCE_DIR "/Lang/English.ini"));
        english.open(QIODevice::ReadOnly);
        folder.write("Lang/English.ini", english.readAll());
        // Six CRLF-separated lines: the second is the shots folder and the last is the language
        // file written just above.
        folder.write("Config.cfg", "0\r\n" + folder.file("shots").toUtf8() + "\r\nIMG_\r\n0\r\n1000\r\nEnglish.ini\r\n");
        QDir().mkpath(folder.file("shots"));
        // One optical drive, sr0, holding the test disc.
        folder.write("sys/sr0/device/type", "5\n");
        QDir().mkpath(folder.file("dev"));
        device = folder.file("dev/sr0");
        QFile::link(QStringLiteral(FRAMELIFT_FIXTURE_DIR "/") + iso, device);

        form = std::make_unique<MainForm>(settings, std::unique_ptr<Player>(player));
        // Set before Load so that the drive listing reads the fake tree and not the machine's.
        form->driveSource = DriveSource{folder.file("sys"), folder.file("dev")};
        form->Load();
        form->show();
    }

    QString shots() const { return folder.file("shots"); }

    bool openDrive()
    {
        form->FileMenuOpening();
        form->DvdsListClick(0);
        // Waits up to 15 s, scaled for sanitizer builds, until the window enables full screen and
        // playback has passed one second.
        return WaitFor([&] { return form->fullScreenButton->isEnabled() && player->ElapsedSeconds() >= 1; });
    }

    QStringList images(const QString& label = QStringLiteral("MOVIE")) const
    {
        QDir dir(shots() + u'/' + label + QStringLiteral(" Images"));
        return dir.entryList(QDir::Files, QDir::Name);
    }

    void click(QToolButton* b) { b->click(); }

    void clickBar(double fraction)
    {
        QProgressBar* bar = form->movieProgress;
        const QPointF at(bar->width() * fraction, bar->height() / 2.0);
        // Only a press is sent, and it is delivered synchronously; for example, fraction 0.25 on a
        // 400-pixel bar presses at x = 100, at mid-height.
        QMouseEvent press(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &press);
    }
};

} // namespace framelift::test
