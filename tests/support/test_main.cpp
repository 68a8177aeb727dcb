// GoogleTest entry point with a QApplication, so widget tests and queued
// invocations work. Widgets run on the offscreen platform, except in the
// tests that ask for real windows (FRAMELIFT_TEST_PLATFORM=xcb, set by the
// build for them) when a display is there: under scripts/test that is Xvfb.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    const QByteArray wanted = qgetenv("FRAMELIFT_TEST_PLATFORM");
    if (!wanted.isEmpty() && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", wanted);
    else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
