// The window on Wayland (a private headless weston, see test_main.cpp): a
// disc opens and plays, an image is saved with the frame it shows, and the
// full-screen view comes and goes with the keyboard where it belongs.
#include "framecode.h"
#include "waitfor.h"
#include "windowprogram.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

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
    program.click(form.snapshotButton);
    ASSERT_TRUE(WaitFor([&] { return program.images().size() == 1; }, 10000));
    const QImage image(program.shots() + "/MOVIE Images/" + program.images().first());
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(768, 576));
    const int saved = DecodeFrameNumber(image);
    EXPECT_GE(saved, 25) << "at least a second played";
    EXPECT_LT(saved, 500);

    // Full screen: the view covers the output, shows the disc and has the keyboard.
    program.click(form.fullScreenButton);
    StageWidget* view = program.player->fullScreenView();
    ASSERT_NE(view, nullptr);
    const QSize output = view->screen()->geometry().size();
    ASSERT_TRUE(WaitFor([&] { return view->isVisible() && view->size() == output; }, 10000))
        << view->width() << "x" << view->height() << " on " << output.width() << "x" << output.height();
    EXPECT_TRUE(view->windowState() & Qt::WindowFullScreen);
    ASSERT_TRUE(WaitFor([&] { return view->frame() && DecodeFrameNumber(*view->frame()) > saved; }, 10000));
    ASSERT_TRUE(WaitFor([&] { return QGuiApplication::focusWindow() == view->windowHandle(); }, 5000))
        << "the full-screen view has the keyboard";

    // Esc leaves it; the window has the picture and the keyboard again.
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return !program.player->isFullScreen(); }, 5000));
    ASSERT_TRUE(WaitFor([&] { return QGuiApplication::focusWindow() == form.windowHandle(); }, 5000))
        << "the main window has the keyboard again";
    auto* stage = static_cast<StageWidget*>(form.stage);
    ASSERT_TRUE(WaitFor([&] { return stage->frame() && DecodeFrameNumber(*stage->frame()) > saved; }, 5000));
    EXPECT_TRUE(form.fullScreenButton->isEnabled());

    EXPECT_EQ(warnings.seen, QStringList()) << "the platform refused nothing";
}
