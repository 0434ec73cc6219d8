/*
 * Checks the simulated temperature sensor, its rounding and the random generator that feeds it.
 * The sensor reads the hour through a clock passed in, so a test moves time by changing a
 * variable. Each reading moves the stored temperature towards the hour's target and adds jitter
 * from the one shared generator, so tests that compare readings must reseed first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "basic/ports.h"
#include "basic/random.h"

using vontra::LocalDateTime;
using vontra::VontraThermal;

namespace {

// The clock holds a reference to the caller's variable, which must outlive the sensor; later
// changes to it show at the next reading.
vontra::LocalClock at_hour(const int& hour) {
    return [&hour] {
        LocalDateTime t;
        t.hour = hour;
        return t;
    };
}

}  // namespace

TEST(Thermal, HourlyTargetsFollowTheDailyWave) {
    int hour = 0;
    VontraThermal sensor(at_hour(hour));
    struct Case {
        int hour;
        double target;
    } cases[] = {{10, 21.5}, {22, 21.5}, {16, 24.0}, {4, 19.0}};
    for (const auto& c : cases) {
        hour = c.hour;
        EXPECT_NEAR(sensor._get_target_base(), c.target, 1e-12) << c.hour;
    }
}

TEST(Thermal, ReadingsAtAFixedHourWithASeededGenerator) {
    int hour = 16;
    vontra::random_seed(-1);
    VontraThermal sensor(at_hour(hour));
    EXPECT_DOUBLE_EQ(sensor._current_temp_c, 24.0);
    // 24.0 * 9 / 5 + 32 = 75.2.
    EXPECT_DOUBLE_EQ(sensor.get_tif(), 75.2);
    for (int i = 0; i < 200; ++i) {
        EXPECT_DOUBLE_EQ(sensor.get_tic(), 24.0);
        // A jitter of at most 0.0025 per reading, with 5 % of the gap closed each time, can add up
        // to no more than 0.0025 / 0.05 = 0.05.
        EXPECT_NEAR(sensor._current_temp_c, 24.0, 0.05);
    }

    // The same seed gives the same readings, so the jitter comes from the
    // shared generator.
    vontra::random_seed(-1);
    VontraThermal again(at_hour(hour));
    again.get_tif();
    vontra::random_seed(-1);
    VontraThermal first(at_hour(hour));
    first.get_tif();
    EXPECT_EQ(again._current_temp_c, first._current_temp_c);

    // After the hour changes each read closes 5 % of the distance, apart from the jitter.
    hour = 4;
    double before = first._current_temp_c;
    first.get_tic();
    EXPECT_NEAR(first._current_temp_c, before + (19.0 - before) * 0.05, 0.0025 + 1e-12);
}

// Only exact ties go to even, as 0.25 does. As doubles, 0.35 lies just below the tie and 0.45 just
// above, hence 0.3 and 0.5.
TEST(Thermal, RoundingToATenthTiesToEven) {
    struct Case {
        double in, out;
    } cases[] = {{0.25, 0.2}, {0.35, 0.3}, {0.45, 0.5}, {23.96, 24.0}, {-0.04, -0.0}, {75.249999, 75.2}, {2.675, 2.7}};
    for (const auto& c : cases) EXPECT_EQ(vontra::round_to_tenth(c.in), c.out) << c.in;
}

TEST(Random, SeedRestartsTheSequenceAndDrawsStayInRange) {
    vontra::random_seed(-3.5);
    const double a = vontra::random_uniform(), b = vontra::random_uniform();
    vontra::random_seed(-3.5);
    EXPECT_EQ(vontra::random_uniform(), a);
    EXPECT_EQ(vontra::random_uniform(), b);
    vontra::random_seed(-2);
    EXPECT_NE(vontra::random_uniform(), a);
    vontra::random_seed_unpredictable();
    for (int i = 0; i < 1000; ++i) {
        const double x = vontra::random_uniform();
        ASSERT_TRUE(x >= 0.0 && x < 1.0) << x;
    }
}
