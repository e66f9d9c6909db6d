#include <gtest/gtest.h>

#include <sys/resource.h>

#include "toolkit/startup/app_startup.h"

namespace {

// The test process's own limit is lowered for the call and put back before
// anything is checked.
TEST(StartupOpenFilesLimitTest, TheSoftLimitIsRaisedToTheHardLimit) {
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    if (saved.rlim_max == RLIM_INFINITY || saved.rlim_max < 512) GTEST_SKIP() << "no room below the hard limit";
    rlimit lowered = saved;
    lowered.rlim_cur = saved.rlim_max / 2;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);

    const unsigned long long reported = AppStartup::raiseOpenFilesLimit();
    rlimit raised{};
    const int read = ::getrlimit(RLIMIT_NOFILE, &raised);
    ::setrlimit(RLIMIT_NOFILE, &saved);

    ASSERT_EQ(read, 0);
    EXPECT_EQ(raised.rlim_cur, saved.rlim_max);
    EXPECT_EQ(raised.rlim_max, saved.rlim_max);
    EXPECT_EQ(reported, saved.rlim_max);
}

}  // namespace
