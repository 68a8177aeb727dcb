#pragma once
// The bottom distances the design records: (client height 495 - 7) - Top of
// each bottom-anchored control. Checked against the pure computation and
// against what the main window records at start-up.
#include "app/layoutpass.h"

#include <gtest/gtest.h>

namespace framelift::test {

inline void ExpectDesignDistances(const RecordedDistances& r)
{
    EXPECT_EQ(r.toolsFrame, 58);
    EXPECT_EQ(r.editTitle, 75);
    EXPECT_EQ(r.controlFrame, 124);
    EXPECT_EQ(r.mediaActionsTitle, 141);
    EXPECT_EQ(r.timeElapsed, 140);
    EXPECT_EQ(r.movieProgress, 158);
}

} // namespace framelift::test
