/*
 * Checks that a newly made 7x5 surface starts with every pixel zero.
 */
#include <gtest/gtest.h>

#include "platform/surface.h"
#include "platform/timer.h"

TEST(Surface, NewSurfaceIsBlack) {
    Surface s(7, 5);
    for (int i = 0; i < 35; ++i) EXPECT_EQ(s.Pixels()[i], 0u);
}
