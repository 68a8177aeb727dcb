// GoogleTest entry point with a QApplication, so widget tests and queued
// invocations work. Widgets run on the offscreen platform, except in the
// tests that ask for real windows: FRAMELIFT_TEST_PLATFORM=xcb (set by the
// build for them) when a display is there, under scripts/test that is Xvfb;
// FRAMELIFT_TEST_PLATFORM=wayland on a private headless weston started here.
#include "westonsession.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    const QByteArray wanted = qgetenv("FRAMELIFT_TEST_PLATFORM");
    std::unique_ptr<framelift::test::WestonSession> weston;
    if (wanted == "wayland") {
        weston = std::make_unique<framelift::test::WestonSession>();
        if (!weston->ok()) {
            std::fprintf(stderr, "No Wayland desktop for the test: %s\n", weston->problem().c_str());
            return 1;
        }
    } else if (!wanted.isEmpty() && !qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", wanted);
    } else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
