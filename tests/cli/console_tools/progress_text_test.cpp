/*
 * Checks the exact strings ProgressText builds. line draws the progress line, sized to a terminal
 * width when one is given and in a plain "..." form otherwise. report draws the completion
 * summary. The helpers build the escape sequences, so expected colored strings can be written out
 * and their visible width measured.
 */
#include <gtest/gtest.h>

#include "cli/console_tools/progress_text.h"

namespace {

// Character 27 is the escape that starts each ANSI color sequence.
const QString esc(QChar(27));
QString green() { return esc + "[32m"; }
QString cyan() { return esc + "[36m"; }
QString red() { return esc + "[31m"; }
QString reset() { return esc + "[0m"; }

// Strips the four color sequences, leaving only the characters that take up columns.
QString visible(QString text) {
    for (const char* code : {"[32m", "[36m", "[31m", "[0m"}) text.remove(esc + code);
    return text;
}

// At 80 columns, 22 characters before the bar and 16 after it leave 41 cells; 0.3 of 41 is 12.3,
// so 12 are filled.
TEST(ProgressText, LineAtEightyColumnsWithColors) {
    const QString line = ProgressText::line("Reboot", 3, 10, 0.3, {.columns = 80, .colors = true});
    EXPECT_EQ(line, "\rCurrent task: " + green() + "Reboot" + reset() + " [" + QString(12, '=') + QString(29, ' ') +
                        "] " + cyan() + "3 / 10 [" + green() + "30.0%" + cyan() + "]" + reset());
    // Minus one for the leading carriage return, the visible line takes 79 of the 80 columns.
    EXPECT_EQ(visible(line).size() - 1, 79);
}

TEST(ProgressText, LineShapes) {
    struct Case {
        const char* what;
        QString name;
        int completed, count;
        double fraction;
        ProgressText::Style style;
        QString expected;
    };
    // At 39 columns the text already fills the 38 usable ones, leaving an empty bar; 40 gives one
    // cell, and 0.99 of it is not filled. At 42 the wider 150.0% text leaves 2 cells, and the
    // filling stops at the bar's width.
    const Case cases[] = {
        {"done", "Reboot", 1, 1, 1.0, {.columns = 80}, "\rCurrent task: Reboot [" + QString(41, '=') + "] 1 / 1 [100.0%]"},
        {"not a terminal", "Reboot", 1, 1, 1.0, {}, "\rCurrent task: Reboot ... 1 / 1 [100.0%]"},
        {"not a terminal, colors", "Reboot", 0, 2, 0.0, {.colors = true},
         "\rCurrent task: " + green() + "Reboot" + reset() + " ... " + cyan() + "0 / 2 [" + green() + "0.0%" + cyan() +
             "]" + reset()},
        {"narrow terminal", "Discover Miners, Unlock", 5, 10, 0.5, {.columns = 10},
         "\rCurrent task: Discover Miners, Unlock [] 5 / 10 [50.0%]"},
        {"exactly no room", "Reboot", 3, 10, 0.3, {.columns = 39}, "\rCurrent task: Reboot [] 3 / 10 [30.0%]"},
        {"one cell", "Reboot", 3, 10, 0.99, {.columns = 40}, "\rCurrent task: Reboot [ ] 3 / 10 [99.0%]"},
        {"fraction past one", "Reboot", 3, 10, 1.5, {.columns = 42}, "\rCurrent task: Reboot [==] 3 / 10 [150.0%]"},
        {"width one", "R", 0, 0, 0.0, {.columns = 1}, "\rCurrent task: R [] 0 / 0 [0.0%]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ProgressText::line(c.name, c.completed, c.count, c.fraction, c.style), c.expected);
    }
}

TEST(ProgressText, ReportWithErrorLines) {
    ProgressText::Report report{.taskName = "Reboot",
                                .duration = std::chrono::microseconds(5250000),
                                .successes = 1,
                                .errors = 1,
                                .errorLines = {{"127.0.0.7", "boom"}}};
    // Six columns give five spaces to clear the line. 5250000 microseconds shows as
    // 0:00:05.250000.
    EXPECT_EQ(ProgressText::report(report, {.columns = 6, .colors = true}),
              "\r     \r\nTask: " + green() + "Reboot" + reset() + " completed\r\nDuration: 0:00:05.250000\r\n\r\n"
                  "Success: 1\r\nErrors: 1\r\n" + red() + "\t127.0.0.7: boom" + reset() + "\r\n");
    // With no column count, no spaces are written between the two carriage returns.
    EXPECT_EQ(ProgressText::report({.taskName = "Discover Miners"}, {}),
              "\r\r\nTask: Discover Miners completed\r\nDuration: 0:00:00.000000\r\n\r\nSuccess: 0\r\nErrors: 0\r\n");
}

}  // namespace
