// The window on the desktop's session bus: the screensaver kept away while
// the real player plays and given back when it pauses, stops, ends and when
// the program quits, and the program quiet when there is no bus to talk to.
#include "fakescreensaver.h"
#include "installation.h"
#include "mprisclient.h"
#include "privatebus.h"
#include "waitfor.h"
#include "windowprogram.h"

#include "app/desktopintegration.h"
#include "app/mpris.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>

using namespace framelift;
using namespace framelift::test;

TEST(Desktop, TheScreensaverIsKeptAwayWhileTheDiscPlays)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.ok()) << bus.problem().toStdString();
    FakeScreenSaver screensaver(bus);
    ASSERT_TRUE(screensaver.ok());
    WindowProgram program;
    DesktopIntegration desktop(*program.form, bus.connect("program"), [] {});
    MainForm& form = *program.form;
    auto held = [&](int n) { return WaitFor([&] { return screensaver.held() == n; }, 5000); };

    Pump(300);
    EXPECT_TRUE(screensaver.calls().isEmpty()) << "nothing plays yet";
    ASSERT_TRUE(program.openDrive());
    ASSERT_TRUE(held(1));
    EXPECT_EQ(screensaver.calls().first(), "Inhibit(Framelift,Playing a disc)=1");

    program.click(form.pauseButton);
    ASSERT_TRUE(held(0)) << "released on pause";
    program.click(form.playButton);
    ASSERT_TRUE(held(1)) << "inhibited again on play";
    program.click(form.stopButton);
    ASSERT_TRUE(held(0)) << "released on stop";

    // Played to the end of the title.
    ASSERT_TRUE(program.openDrive());
    ASSERT_TRUE(held(1));
    program.clickBar(0.97);
    ASSERT_TRUE(WaitFor([&] { return !form.fullScreenButton->isEnabled(); }, 10000)) << "the title ended";
    ASSERT_TRUE(held(0)) << "released at the end of the title";
    const QStringList calls = screensaver.calls();
    EXPECT_EQ(calls.size(), 6) << calls.join(' ').toStdString();
    EXPECT_EQ(calls.filter("UnInhibit").size(), 3);
}

namespace {

// Whether the program's error output says anything of the bus, the
// screensaver or the media applet's interfaces (libVLC and the platform
// plugin have their own say there, which is not ours to judge here).
bool SpeaksOfTheBus(const QByteArray& err)
{
    const QByteArray text = err.toLower();
    for (const char* word : {"bus", "screensaver", "mpris", "org.freedesktop"})
        if (text.contains(word))
            return true;
    return false;
}

// The program as a process on the private bus, playing the PAL disc.
struct BusProgram {
    Installation install;
    TempFolder runtime;
    QProcess process;

    explicit BusProgram(const QString& busAddress)
    {
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        install.env.insert("XDG_RUNTIME_DIR", runtime.path());
        install.env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
        install.env.insert("PULSE_SERVER", "none");
        install.env.insert("FRAMELIFT_TEST_CONTINUOUS", "1");
        install.saveIntoShots();
        install.start(process, {QStringLiteral(FRAMELIFT_FIXTURE_DIR "/movie.iso")}, QProcess::SeparateChannels);
    }

    int images() const { return int(install.images(QStringLiteral("MOVIE")).size()); }
};

} // namespace

TEST(Desktop, TheProgramAnswersOnTheSessionBusAndQuitsThroughIt)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.ok()) << bus.problem().toStdString();
    FakeScreenSaver screensaver(bus);
    ASSERT_TRUE(screensaver.ok());
    BusProgram program(bus.address());

    ASSERT_TRUE(WaitFor([&] { return screensaver.held() == 1; }, 30000)) << "the disc plays and the screen stays on";
    QDBusConnection applet = bus.connect("applet");
    const QString service = QString::fromLatin1(Mpris::kService);
    ASSERT_TRUE(applet.interface()->isServiceRegistered(service));
    MprisClient client(applet, service);
    EXPECT_EQ(client.status(), "Playing");
    EXPECT_EQ(client.metadata().value("xesam:title"), "MOVIE, title 1");

    // The media applet's Quit ends the program as File > Exit does, and the
    // screen may blank again.
    EXPECT_EQ(client.call("Quit", {}, MprisClient::kRoot).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(program.process.waitForFinished(20000));
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process.exitCode(), 0);
    EXPECT_EQ(screensaver.held(), 0);
    EXPECT_EQ(screensaver.calls().last(), "UnInhibit(1)");
    EXPECT_FALSE(applet.interface()->isServiceRegistered(service));
    const QByteArray err = program.process.readAllStandardError();
    EXPECT_FALSE(SpeaksOfTheBus(err)) << err.toStdString();
}

TEST(Desktop, WithoutABusOrAScreensaverTheProgramPlaysAndSaysNothingOfIt)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.ok()) << bus.problem().toStdString();
    const struct {
        const char* name;
        QString address;
    } cases[] = {
        {"no session bus", QStringLiteral("unix:path=/nonexistent/bus")},
        {"a bus without a screensaver", bus.address()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BusProgram program(c.address);
        ASSERT_TRUE(WaitFor([&] { return program.images() >= 10; }, 30000)) << "the disc plays and is captured";
        ASSERT_EQ(::kill(pid_t(program.process.processId()), SIGTERM), 0);
        ASSERT_TRUE(program.process.waitForFinished(20000));
        EXPECT_EQ(program.process.exitCode(), 0);
        EXPECT_EQ(program.install.messages(), "") << "no message box";
        const QByteArray err = program.process.readAllStandardError();
        EXPECT_FALSE(SpeaksOfTheBus(err)) << err.toStdString();
    }
}
