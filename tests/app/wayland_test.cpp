// The window on Wayland (a private headless weston, see test_main.cpp): a
// disc opens and plays, an image is saved with the frame it shows, and the
// full-screen view comes and goes with the keys where they belong; and the
// program itself, started there, plays and captures without a complaint.
#include "framecode.h"
#include "installation.h"
#include "waitfor.h"
#include "windowprogram.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <csignal>

using namespace framelift;
using namespace framelift::test;

namespace {

// What the Wayland platform says while installed: it warns about requests
// the compositor cannot grant (placing or activating a window).
struct PlatformWarnings {
    static inline QStringList seen;
    QtMessageHandler previous;
    PlatformWarnings()
    {
        seen.clear();
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (type != QtDebugMsg && type != QtInfoMsg && QByteArray(context.category ? context.category : "").startsWith("qt.qpa"))
                seen << text;
        });
    }
    ~PlatformWarnings() { qInstallMessageHandler(previous); }
};

} // namespace

TEST(Wayland, OpensADiscSavesAnImageAndGoesFullScreenAndBack)
{
    ASSERT_EQ(QGuiApplication::platformName(), "wayland");
    PlatformWarnings warnings;
    WindowProgram program;
    MainForm& form = *program.form;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, 10000));

    ASSERT_TRUE(program.openDrive());
    ASSERT_TRUE(WaitFor([&] { return program.player->currentFrame() != nullptr; }));
    const int shown = DecodeFrameNumber(*program.player->currentFrame());
    program.click(form.snapshotButton);
    ASSERT_TRUE(WaitFor([&] { return program.images().size() == 1; }, 10000));
    const QImage image(program.shots() + "/MOVIE Images/" + program.images().first());
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(768, 576));
    // The image is the frame that was on screen at the click, or one just after.
    const int saved = DecodeFrameNumber(image);
    EXPECT_GE(saved, shown);
    EXPECT_LE(saved, shown + 5);

    // Full screen: the view covers the window's output and shows the disc.
    program.click(form.fullScreenButton);
    StageWidget* view = program.player->fullScreenView();
    ASSERT_NE(view, nullptr);
    const QSize output = view->screen()->geometry().size();
    ASSERT_TRUE(WaitFor([&] { return view->isVisible() && view->size() == output; }, 10000))
        << view->width() << "x" << view->height() << " on " << output.width() << "x" << output.height();
    EXPECT_TRUE(view->windowState() & Qt::WindowFullScreen);
    ASSERT_TRUE(WaitFor([&] { return view->frame() && DecodeFrameNumber(*view->frame()) > saved; }, 10000));
    // Within its window the view holds the keys (Esc, the menu keys). Which
    // window has the keyboard is the compositor's choice, and headless weston
    // has no keyboard at all, so the key goes to the view as its window would
    // hand it on.
    EXPECT_EQ(view->focusWidget(), view);
    QTest::keyClick(view, Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return !program.player->isFullScreen(); }, 5000));
    // Back in the window, the picture has the keys again.
    auto* stage = static_cast<StageWidget*>(form.stage);
    EXPECT_EQ(form.focusWidget(), stage);
    ASSERT_TRUE(WaitFor([&] { return stage->frame() && DecodeFrameNumber(*stage->frame()) > saved; }, 5000));
    EXPECT_TRUE(form.fullScreenButton->isEnabled());

    EXPECT_EQ(warnings.seen, QStringList()) << "the platform refused nothing";
}

TEST(Wayland, TheProgramItselfStartsPlaysAndCapturesThere)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
    Installation install;
    TempFolder runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    install.env.insert("QT_QPA_PLATFORM", "wayland");
    install.env.insert("XDG_RUNTIME_DIR", runtime.path());
    install.env.insert("PULSE_SERVER", "none");
    install.env.insert("FRAMELIFT_TEST_CONTINUOUS", "1");
    install.saveIntoShots();
    QProcess p;
    // The splash, the window and the disc from the command line, on weston.
    install.start(p, {QStringLiteral(FRAMELIFT_FIXTURE_DIR "/movie.iso")}, QProcess::SeparateChannels);
    ASSERT_TRUE(WaitFor([&] { return install.images("MOVIE").size() >= 10; }, 30000))
        << install.messages().toStdString() << p.readAllStandardError().toStdString();
    const QString first = install.folder.file("shots/MOVIE Images/" + install.images("MOVIE").first());
    EXPECT_GE(DecodeFrameNumber(QImage(first)), 0) << first.toStdString();
    ASSERT_EQ(::kill(pid_t(p.processId()), SIGTERM), 0);
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(install.messages(), "");
    const QByteArray err = p.readAllStandardError();
    EXPECT_FALSE(err.contains("qt.qpa") || err.toLower().contains("wayland")) << err.toStdString();
}
