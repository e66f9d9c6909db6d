/*
 * Tests the string, duration, date-time and JSON seconds helpers through case tables that pair an
 * input with the exact expected output, including signed values, extreme values and invalid
 * inputs.
 */
#include "toolkit_services/extensions/date_time_extensions.h"
#include "toolkit_services/extensions/duration_extensions.h"
#include "toolkit_services/extensions/int_to_duration_json_helper.h"
#include "toolkit_services/extensions/string_extension.h"

#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

// Only the first code point is upper-cased and the rest is left as is. A leading digit or space is
// unchanged. A letter stored as a UTF-16 surrogate pair is still upper-cased.
TEST(StringExtensionTest, Capitalize) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"abc", "Abc"},
        {"aBC def", "ABC def"},
        {"Abc", "Abc"},
        {"1abc", "1abc"},
        {" abc", " abc"},
        {"\xc3\xa9t\xc3\xa9", "\xc3\x89t\xc3\xa9"},         // é
        {"\xf0\x90\x90\xa8x", "\xf0\x90\x90\x80x"},         // a letter outside the BMP
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringExtension::capitalize(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected))
            << c.text;
    }
}

// Text made only of whitespace becomes nullopt; any other text comes back unchanged, including its
// surrounding spaces.
TEST(StringExtensionTest, NullIfEmpty) {
    for (const char* blank : {"", " ", "\t\n  "}) {
        EXPECT_EQ(StringExtension::nullIfEmpty(QString::fromUtf8(blank)), std::nullopt) << blank;
    }
    for (const char* text : {"a", " a ", "\ta"}) {
        EXPECT_EQ(StringExtension::nullIfEmpty(QString::fromUtf8(text)), QString::fromUtf8(text));
    }
}

// The format is H:MM:SS, with an "N days, " prefix once the value reaches 24 hours. A negative
// value gets a leading "-" on its magnitude. The minimum's magnitude is one second more than the
// maximum's, which shows the sign is handled without overflowing.
TEST(DurationExtensionsTest, ToUserString) {
    const struct {
        std::chrono::seconds duration;
        const char* text;
    } cases[] = {
        {0s, "0:00:00"},
        {59s, "0:00:59"},
        {60s, "0:01:00"},
        {3600s, "1:00:00"},
        {23h + 59min + 59s, "23:59:59"},
        {24h, "1 days, 0:00:00"},
        {30h, "1 days, 6:00:00"},
        {24h + 2h + 3min + 4s, "1 days, 2:03:04"},
        {240h + 5s, "10 days, 0:00:05"},
        {-59s, "-0:00:59"},
        {-(24h + 1s), "-1 days, 0:00:01"},
        {std::chrono::seconds::max(), "106751991167300 days, 15:30:07"},
        {std::chrono::seconds::min(), "-106751991167300 days, 15:30:08"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DurationExtensions::toUserString(c.duration), QString::fromUtf8(c.text)) << c.text;
    }
    // Other units: fractions dropped, coarse units without overflow.
    EXPECT_EQ(DurationExtensions::toUserString(1999ms), "0:00:01");
    EXPECT_EQ(DurationExtensions::toUserString(-1999ms), "-0:00:01");
    EXPECT_EQ(DurationExtensions::toUserString(30h), "1 days, 6:00:00");
    // hours::max is formatted without overflowing, even though that many hours would not fit if
    // counted in seconds.
    EXPECT_EQ(DurationExtensions::toUserString(std::chrono::hours::max()),
              "384307168202282325 days, 7:00:00");
}

// Expected texts use the full month name, the day and hour without padding, and always three
// digits of milliseconds; an invalid QDateTime gives empty texts.
TEST(DateTimeExtensionsTest, UserTexts) {
    const struct {
        QDateTime dateTime;
        const char* date;
        const char* dateTime_;
    } cases[] = {
        {QDateTime(QDate(2024, 3, 1), QTime(9, 5, 7, 10)), "March 1, 2024",
         "March 1, 2024 9:05:07.010"},
        {QDateTime(QDate(2024, 3, 1), QTime(9, 5, 7, 45)), "March 1, 2024",
         "March 1, 2024 9:05:07.045"},
        {QDateTime(QDate(2024, 1, 31), QTime(0, 0, 0, 0)), "January 31, 2024",
         "January 31, 2024 0:00:00.000"},
        {QDateTime(QDate(1999, 12, 9), QTime(23, 59, 59, 999)), "December 9, 1999",
         "December 9, 1999 23:59:59.999"},
        {QDateTime(QDate(2023, 9, 15), QTime(12, 30, 5, 7)), "September 15, 2023",
         "September 15, 2023 12:30:05.007"},
        {QDateTime(), "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateTimeExtensions::toUserDateString(c.dateTime), QString::fromUtf8(c.date));
        EXPECT_EQ(DateTimeExtensions::toUserDateTimeString(c.dateTime),
                  QString::fromUtf8(c.dateTime_));
    }
}

// The duration is written as the decimal text of its whole-second count, including negatives and
// the int64 maximum.
TEST(IntToDurationJsonHelperTest, WritesSecondsAsText) {
    EXPECT_EQ(IntToDurationJsonHelper::secondsFromDurationToJson(90s), "90");
    EXPECT_EQ(IntToDurationJsonHelper::secondsFromDurationToJson(0s), "0");
    EXPECT_EQ(IntToDurationJsonHelper::secondsFromDurationToJson(-5s), "-5");
    EXPECT_EQ(IntToDurationJsonHelper::secondsFromDurationToJson(std::chrono::seconds::max()),
              "9223372036854775807");
}

// Integers are read as they are, and floats are cut toward zero (-1.5 gives -1 s), including
// exponent forms such as 1e3. The int64 extremes are accepted exactly.
TEST(IntToDurationJsonHelperTest, ReadsNumbersOfSeconds) {
    const struct {
        const char* json;
        std::chrono::seconds expected;
    } cases[] = {
        {"90", 90s},
        {"0", 0s},
        {"-7", -7s},
        {"90.9", 90s},
        {"-1.5", -1s},
        {"1e3", 1000s},
        {"9223372036854775807", std::chrono::seconds::max()},
        {"-9223372036854775808", std::chrono::seconds::min()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IntToDurationJsonHelper::durationFromSecondsFromJson(
                      nlohmann::ordered_json::parse(c.json)),
                  c.expected)
            << c.json;
    }

    // Values outside the int64 range, non-numbers, NaN and infinity must all throw
    // std::invalid_argument, not any other exception type.
    const nlohmann::ordered_json rejected[] = {
        nlohmann::ordered_json::parse("9223372036854775808"),  // unsigned, over the range
        nlohmann::ordered_json::parse("1e19"),
        nlohmann::ordered_json::parse("-1e19"),
        nlohmann::ordered_json::parse("\"90\""),
        nlohmann::ordered_json(nullptr),
        nlohmann::ordered_json::parse("[90]"),
        nlohmann::ordered_json(true),
        nlohmann::ordered_json(std::nan("")),
        nlohmann::ordered_json(std::numeric_limits<double>::infinity()),
    };
    for (const auto& json : rejected) {
        EXPECT_THROW(IntToDurationJsonHelper::durationFromSecondsFromJson(json),
                     std::invalid_argument)
            << json.dump();
    }
}

}  // namespace
