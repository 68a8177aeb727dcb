// The real VlcPlayer on the menu disc authored at build time
// (tests/fixtures/make-discs): a still menu whose picture carries the code
// 1000, with button 1 above button 2. Button 1 plays title 1 (frames 0-99),
// button 2 title 2 (frames 500-599), so the frame on screen tells which
// title a key or click chose; libVLC draws the highlight, a yellow ring,
// into the picture. Keys and clicks go to the stage as a user's do.
#include "framecode.h"
#include "waitfor.h"
#include "playback/vlcplayer.h"

#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using framelift::StageWidget;
using framelift::VlcPlayer;
using framelift::test::DecodeFrameNumber;
using framelift::test::Pump;
using framelift::test::WaitFor;

namespace {

constexpr int kMenuCode = 1000;
struct Title {
    int number, first, last;
};
constexpr Title kTitle1{1, 0, 99}, kTitle2{2, 500, 599};

// A point on the left side of each button's highlight ring, in the coded
// 720x576 picture.
constexpr int kRingX = 196;
constexpr int kRingY[] = {392, 488};

bool Highlighted(const QImage& picture, int button)
{
    const QRgb p = picture.pixel(kRingX, kRingY[button - 1]);
    return qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) < 96;
}

class MenuTest : public ::testing::Test {
protected:
    MenuTest() : player({QStringLiteral("--aout=adummy")})
    {
        stage = static_cast<StageWidget*>(player.stageWidget());
        stage->resize(768, 576);
        stage->show();
    }

    int FrameOnScreen() const
    {
        const auto frame = player.currentFrame();
        return frame ? DecodeFrameNumber(*frame) : -1;
    }

    // Starts the disc and waits until its menu is on screen and painted.
    void OpenMenu()
    {
        player.AddMediaItem(QStringLiteral("dvd://" FRAMELIFT_FIXTURE_DIR "/menu.iso"), {}, 2, 0);
        player.StartPlayback();
        ASSERT_TRUE(WaitFor([&] { return FrameOnScreen() == kMenuCode && !stage->pictureRect().isEmpty(); }))
            << "the menu never showed; frame on screen: " << FrameOnScreen();
    }

    // Waits until the highlight is on the button and on no other.
    testing::AssertionResult HighlightOn(int button)
    {
        const bool ok = WaitFor([&] {
            const auto frame = player.currentFrame();
            return frame && Highlighted(*frame, button) && !Highlighted(*frame, 3 - button);
        }, 3000);
        if (ok)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the highlight never settled on button " << button;
    }

    // Waits for the first readable picture after the menu's: it must be
    // one of the title's frames.
    testing::AssertionResult Plays(const Title& title)
    {
        int seen = -1;
        const bool ok = WaitFor([&] {
            const int frame = FrameOnScreen();
            if (frame >= 0 && frame != kMenuCode)
                seen = frame;
            return seen >= 0;
        }, 5000);
        if (!ok)
            return testing::AssertionFailure() << "still on the menu, no title " << title.number;
        if (seen < title.first || seen > title.last)
            return testing::AssertionFailure() << "frame " << seen << " is not from title " << title.number;
        return testing::AssertionSuccess();
    }

    VlcPlayer player;
    StageWidget* stage = nullptr;
};

TEST_F(MenuTest, ArrowKeysAndEnterChooseTheButton)
{
    struct Case {
        const char* name;
        std::vector<Qt::Key> arrows;
        Title title; // its number is the button's
    };
    const Case cases[] = {
        {"Enter", {}, kTitle1},
        {"Down, Enter", {Qt::Key_Down}, kTitle2},
        {"Down, Up, Enter", {Qt::Key_Down, Qt::Key_Up}, kTitle1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenMenu();
        if (HasFatalFailure())
            return;
        for (Qt::Key key : c.arrows)
            QTest::keyClick(stage, key);
        // libVLC shows the highlight only once a key moved it.
        if (!c.arrows.empty()) {
            EXPECT_TRUE(HighlightOn(c.title.number));
        }
        QTest::keyClick(stage, Qt::Key_Return);
        EXPECT_TRUE(Plays(c.title));
        player.StopPlayback();
    }
}

TEST_F(MenuTest, AClickOnThePictureActivatesTheSelectedButton)
{
    OpenMenu();
    QTest::keyClick(stage, Qt::Key_Down);
    ASSERT_TRUE(HighlightOn(2));
    // The click presses the highlighted button wherever it lands on the
    // picture; the centre is on neither button.
    QTest::mouseClick(stage, Qt::LeftButton, {}, stage->pictureRect().center());
    EXPECT_TRUE(Plays(kTitle2));
}

TEST_F(MenuTest, TheFrameNamedIsOfTheChosenTitleAndNoneInTheMenu)
{
    OpenMenu();
    const framelift::DecodedFrame menu = player.CurrentFrame();
    EXPECT_EQ(menu.info.title, 0) << "a menu is no title";
    EXPECT_EQ(menu.info.frame, -1);
    EXPECT_EQ(menu.info.timecode, "");
    QTest::keyClick(stage, Qt::Key_Down);
    ASSERT_TRUE(HighlightOn(2));
    QTest::keyClick(stage, Qt::Key_Return);
    ASSERT_TRUE(Plays(kTitle2));
    Pump(1000);
    // Counted from the title's first picture: title 2's frame n carries 500 + n.
    for (int i = 0; i < 20; ++i) {
        const framelift::DecodedFrame frame = player.CurrentFrame();
        const int onScreen = DecodeFrameNumber(*frame.image);
        ASSERT_GE(onScreen, kTitle2.first);
        EXPECT_EQ(frame.info.title, 2);
        EXPECT_LE(std::abs(frame.info.frame - (onScreen - kTitle2.first)), 2) << onScreen;
        Pump(30);
    }
}

TEST_F(MenuTest, AClickOutsideThePictureActivatesNothing)
{
    stage->resize(1200, 576); // black bars left and right of the 4:3 picture
    OpenMenu();
    QTest::mouseClick(stage, Qt::LeftButton, {}, QPoint(20, 288));
    Pump(500);
    EXPECT_EQ(FrameOnScreen(), kMenuCode) << "the still menu holds";
    QTest::mouseClick(stage, Qt::LeftButton, {}, stage->pictureRect().center());
    EXPECT_TRUE(Plays(kTitle1));
}

} // namespace
