// What following the player for the desktop costs: the window (MainForm with
// VlcPlayer) plays the PAL test disc with its MPRIS player and the screensaver
// inhibition on a private session bus, a stand-in screensaver and an applet
// listening there. Figures: the time one follow takes on the window's thread
// (MPRIS and screensaver, each 10 ms tick) against the transport's own tick,
// the bus messages in seconds of steady playing, and how soon the applet
// hears of a pause pressed in the window.
//
//   desktop_bench [seconds] [disc.iso]
#include "benchwindow.h"
#include "childrun.h"
#include "fakescreensaver.h"
#include "mprisclient.h"
#include "privatebus.h"
#include "waitfor.h"

#include "app/desktopintegration.h"
#include "app/mainform.h"
#include "app/mpris.h"
#include "playback/vlcplayer.h"
#include "system/screensaver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Mean microseconds of one call of f over n calls.
template <typename F> double MeanMicroseconds(int n, F&& f)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < n; ++i)
        f();
    return double(clock.nsecsElapsed()) / 1000.0 / n;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const char* disc = argc > 2 ? argv[2] : FRAMELIFT_FIXTURE_DIR "/movie.iso";
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("PULSE_SERVER", "none");
    QApplication app(argc, argv);
    framelift::test::PrivateBus bus;
    if (!bus.ok()) {
        std::printf("no private bus: %s\n", qPrintable(bus.problem()));
        return 1;
    }
    framelift::test::FakeScreenSaver screensaver(bus);
    bench::BenchWindow window;
    framelift::VlcPlayer* player = window.player;
    framelift::MainForm& form = *window.form;
    form.show();
    framelift::DesktopIntegration desktop(form, bus.connect("program"), [] {});
    framelift::test::MprisClient applet(bus.connect("applet"), QString::fromLatin1(framelift::Mpris::kService));

    form.transport().OpenMedia(framelift::ResolveDisc(QString::fromLocal8Bit(disc)), QStringLiteral("MOVIE"));
    if (!framelift::test::WaitFor([&] { return player->IsPlaying() && player->ElapsedSeconds() >= 1; }, 20000)) {
        std::printf("the disc did not play\n");
        return 1;
    }
    framelift::test::Pump(300);

    // Steady playing: the applet and the screensaver hear nothing new.
    applet.changes.clear();
    const int inhibitsBefore = int(screensaver.calls().size());
    framelift::test::Pump(seconds * 1000);
    const int changes = int(applet.changes.size());
    const int calls = int(screensaver.calls().size()) - inhibitsBefore;

    // One follow against the transport's own tick, while the disc plays.
    constexpr int n = 20000;
    const double follow = MeanMicroseconds(n, [&] {
        desktop.mpris().Follow();
        desktop.screenSaver().SetPlaying(player->IsPlaying());
    });
    const double tick = MeanMicroseconds(n, [&] { form.transport().MovieTick(); });

    // From the Pause button to the applet's PropertiesChanged, and back with Play.
    std::vector<double> heard;
    for (int i = 0; i < 10; ++i) {
        for (QToolButton* button : {form.pauseButton, form.playButton}) {
            applet.changes.clear();
            QElapsedTimer clock;
            clock.start();
            button->click();
            if (framelift::test::WaitFor([&] { return !applet.changes.isEmpty(); }, 2000))
                heard.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        framelift::test::Pump(100);
    }

    std::printf("follow (MPRIS + screensaver) per tick: %.2f us; the transport's own tick: %.2f us (the follow is %.1f%% of it)\n",
                follow, tick, tick > 0 ? 100.0 * follow / tick : 0.0);
    std::printf("steady playing for %d s: %d PropertiesChanged, %d screensaver calls (target 0 and 0)\n", seconds,
                changes, calls);
    std::printf("pause or play in the window to the applet told: median %.1f ms over %zu changes\n", Median(heard),
                heard.size());
    return 0;
}
