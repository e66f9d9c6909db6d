/*
 * Checks the build constants: the version string, the build timestamp read back in UTC, and how
 * that timestamp is rendered as a user-facing date.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "toolkit/constants.h"
#include "toolkit_services/extensions/date_time_extensions.h"

namespace {

TEST(Constants, BuildInformation) {
    EXPECT_EQ(Constants::versionString(), QStringLiteral("1.0.0 (build: 1)"));
    const QDateTime date = Constants::date();
    EXPECT_EQ(date.toUTC(), QDateTime(QDate(2024, 3, 1), QTime(12, 57, 47, 766), QTimeZone::utc()));
    EXPECT_EQ(DateTimeExtensions::toUserDateString(date), QStringLiteral("March 1, 2024"));
}

}  // namespace
