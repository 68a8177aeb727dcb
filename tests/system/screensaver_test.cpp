// The screensaver inhibition against a stand-in service on a private session
// bus: one inhibition while playing, given back on pause and when the
// program quits, none at all (and not a word) without the service or a bus.
#include "fakescreensaver.h"
#include "privatebus.h"
#include "waitfor.h"

#include "system/screensaver.h"

#include <QDBusConnection>
#include <gtest/gtest.h>

#include <memory>

using namespace framelift;
using namespace framelift::test;

namespace {

QString Reason()
{
    return QStringLiteral("Playing a disc");
}

// Every message Qt would print while it is installed.
struct CapturedMessages {
    static inline QStringList seen;
    QtMessageHandler previous;
    CapturedMessages()
    {
        seen.clear();
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { seen << text; });
    }
    ~CapturedMessages() { qInstallMessageHandler(previous); }
};

} // namespace

TEST(ScreenSaver, InhibitsWhilePlayingAndGivesItBackOnPauseAndQuit)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.ok()) << bus.problem().toStdString();
    FakeScreenSaver service(bus);
    ASSERT_TRUE(service.ok());
    auto inhibitor = std::make_unique<ScreenSaverInhibitor>(bus.connect("program"), QStringLiteral("Framelift"), Reason);

    inhibitor->SetPlaying(true);
    ASSERT_TRUE(WaitFor([&] { return inhibitor->Inhibited(); }, 5000));
    EXPECT_EQ(service.calls(), QStringList{"Inhibit(Framelift,Playing a disc)=1"});
    // The tick repeats the state a hundred times a second: no further call.
    for (int i = 0; i < 50; ++i)
        inhibitor->SetPlaying(true);
    Pump(200);
    EXPECT_EQ(service.calls().size(), 1);

    inhibitor->SetPlaying(false); // pause
    EXPECT_FALSE(inhibitor->Inhibited());
    ASSERT_TRUE(WaitFor([&] { return service.held() == 0; }, 5000));
    EXPECT_EQ(service.calls().last(), "UnInhibit(1)");

    inhibitor->SetPlaying(true); // resumed
    ASSERT_TRUE(WaitFor([&] { return inhibitor->Inhibited(); }, 5000));
    EXPECT_EQ(service.held(), 1);

    // Quitting gives it back before the program can end: no event loop runs after.
    inhibitor.reset();
    EXPECT_EQ(service.held(), 0);
    EXPECT_EQ(service.calls(), (QStringList{"Inhibit(Framelift,Playing a disc)=1", "UnInhibit(1)",
                                            "Inhibit(Framelift,Playing a disc)=2", "UnInhibit(2)"}));
}

TEST(ScreenSaver, APauseBeforeTheServiceAnsweredStillGivesItBack)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.ok()) << bus.problem().toStdString();
    FakeScreenSaver service(bus);
    ASSERT_TRUE(service.ok());
    ScreenSaverInhibitor inhibitor(bus.connect("program"), QStringLiteral("Framelift"), Reason);
    // Play, pause, play, pause: all before the first answer comes back.
    for (bool playing : {true, false, true, false})
        inhibitor.SetPlaying(playing);
    ASSERT_TRUE(WaitFor([&] { return service.calls().size() >= 2; }, 5000));
    Pump(200);
    EXPECT_EQ(service.held(), 0);
    EXPECT_FALSE(inhibitor.Inhibited());
    EXPECT_EQ(service.calls(), (QStringList{"Inhibit(Framelift,Playing a disc)=1", "UnInhibit(1)"}));

    // A quit while the answer is on its way still gives the cookie back.
    auto quitting = std::make_unique<ScreenSaverInhibitor>(bus.connect("program"), QStringLiteral("Framelift"), Reason);
    quitting->SetPlaying(true);
    quitting.reset();
    EXPECT_EQ(service.held(), 0);
    EXPECT_EQ(service.calls().mid(2), (QStringList{"Inhibit(Framelift,Playing a disc)=2", "UnInhibit(2)"}));
}

TEST(ScreenSaver, WithoutTheServiceOrWithoutABusNothingHappensAndNothingIsSaid)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.ok()) << bus.problem().toStdString();
    const struct {
        const char* name;
        QDBusConnection connection;
    } cases[] = {
        {"a bus without the service", bus.connect("program")},
        {"no bus at all", QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedMessages messages;
        {
            ScreenSaverInhibitor inhibitor(c.connection, QStringLiteral("Framelift"), Reason);
            for (bool playing : {true, false, true})
                inhibitor.SetPlaying(playing);
            Pump(300);
            EXPECT_FALSE(inhibitor.Inhibited());
        }
        Pump(100);
        EXPECT_EQ(CapturedMessages::seen, QStringList());
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}
