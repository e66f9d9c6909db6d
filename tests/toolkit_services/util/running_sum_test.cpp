/*
 * Tests RunningSum, an accumulator whose terms can be added, removed or replaced one at a time.
 * The first test churns 200000 random replacements over 1000 slots, checks the result stays within
 * 1e-11 of a fresh sum, and checks it returns to exactly zero once every term leaves. The second
 * checks that infinities and NaN affect the value only while they are present.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "toolkit_services/util/running_sum.h"

TEST(RunningSum, TermsJoinAndLeaveWithoutDrift) {
    RunningSum sum;
    // A fixed seed makes every run replay the same sequence of terms.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    std::vector<double> terms(1000, 0.0);
    for (int step = 0; step < 200000; ++step) {
        const auto i = static_cast<std::size_t>(step % 1000);
        const double next = fraction(random);
        // replace takes the outgoing value first; every slot starts at 0.0, so each slot's first
        // replacement removes a zero.
        sum.replace(terms[i], next);
        terms[i] = next;
    }
    double exact = 0.0;
    for (double t : terms) exact += t;
    EXPECT_NEAR(sum.value(), exact, 1e-11);
    // Once every term has left, the sum is exactly zero.
    for (double t : terms) sum.remove(t);
    EXPECT_EQ(sum.value(), 0.0);
}

TEST(RunningSum, NonFiniteTermsFollowIeeeRulesWhileTheyStay) {
    const double inf = std::numeric_limits<double>::infinity();
    RunningSum sum;
    sum.add(0.5);
    sum.add(inf);
    EXPECT_EQ(sum.value(), inf);
    sum.add(-inf);
    EXPECT_TRUE(std::isnan(sum.value()));
    // With +inf gone, -inf is the only non-finite term left, so the value is -inf again rather
    // than staying NaN.
    sum.remove(inf);
    EXPECT_EQ(sum.value(), -inf);
    sum.remove(-inf);
    sum.add(std::nan(""));
    EXPECT_TRUE(std::isnan(sum.value()));
    // Once the NaN leaves, only the finite 0.5 remains and the value is exactly that.
    sum.remove(std::nan(""));
    EXPECT_EQ(sum.value(), 0.5);
}
