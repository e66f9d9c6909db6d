/*
 * End-to-end tests of how the progress line is drawn, depending on where standard output goes. A
 * pseudo-terminal gets colored, width-fitted lines with a bar, while a regular file gets plain
 * text with "..." in place of the bar. Colors are stripped with withoutColors before widths are
 * measured, and the output is split at carriage returns so each redraw can be checked on its own.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "tests/cli/end_to_end/cli_process.h"
#include "tools/device_simulator/device_simulator.h"

namespace {

using device_simulator::DeviceSimulator;

const QByteArray kEscByte = "\x1b";

// Removes only the green, cyan, red and reset SGR sequences that the progress line uses; any other
// escape stays in the text.
QByteArray withoutColors(QByteArray text) {
    for (const char* code : {"[32m", "[36m", "[31m", "[0m"}) text.replace(kEscByte + code, "");
    return text;
}

// The progress lines and blanking runs: the pieces between carriage returns.
QList<QByteArray> pieces(const QByteArray& output) { return output.split('\r'); }

class ProgressDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        device = sim.addDevice("quorrel");
        cli.writeQuickSettings();
        cli.writeFile("net.csv", "header\n" + device->ip().toUtf8() + ",,true\n");
    }
    DeviceSimulator sim;
    std::shared_ptr<device_simulator::SimulatedDevice> device;
    CliProcess cli;
};

TEST_F(ProgressDisplayTest, APseudoTerminalOfEightyColumnsWithColors) {
    cli.columns = 80;
    const auto outcome = cli.run({"config-network", "-s", "s.json", "-f", "net.csv"}, CliProcess::Input::terminal);
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.exitCode, 0);
    const QByteArray& out = outcome.output;
    // Each redraw starts with a carriage return, and only the task name is green.
    EXPECT_TRUE(out.contains("\rCurrent task: " + kEscByte + "[32mDiscover Miners, Unlock" + kEscByte + "[0m [")) << out.data();
    EXPECT_TRUE(out.contains("] " + kEscByte + "[36m1 / 1 [" + kEscByte + "[32m100.0%" + kEscByte + "[36m]" + kEscByte + "[0m"));
    // Before the completion line, the progress line is blanked with 79 spaces (one less than the
    // width) and the cursor is returned to column 0.
    EXPECT_TRUE(out.contains("\r" + QByteArray(79, ' ') + "\r\nTask: " + kEscByte + "[32mDiscover Miners, Unlock" + kEscByte +
                             "[0m completed\r\n"));
    int lines = 0;
    for (const QByteArray& piece : pieces(out)) {
        if (!piece.startsWith("Current task: ")) continue;
        ++lines;
        // Every drawn line, without colors, fills exactly columns minus one characters.
        EXPECT_EQ(withoutColors(piece).size(), 79) << piece.data();
    }
    EXPECT_GT(lines, 0);
    static const QRegularExpression full(R"(Current task: Discover Miners, Unlock \[(=+)\] 1 / 1 \[100\.0%\])");
    const auto match = full.match(QString::fromUtf8(withoutColors(out)));
    ASSERT_TRUE(match.hasMatch());
    // Worked numbers: "Current task: Discover Miners, Unlock" is 37 characters, " [" plus "] 1 / 1
    // [100.0%]" is 18, so at 79 columns the bar holds 79 - 37 - 18 = 24 '=' signs.
    EXPECT_EQ(match.captured(1).size(), 79 - 37 - 18);
}

TEST_F(ProgressDisplayTest, ANarrowTerminalStillDraws) {
    cli.columns = 20;
    const auto outcome = cli.run({"config-network", "-s", "s.json", "-f", "net.csv"}, CliProcess::Input::terminal);
    ASSERT_TRUE(outcome.finished);
    // At 20 columns the fixed text is already wider than the terminal, so the bar shrinks to "[]"
    // and the line is drawn anyway.
    EXPECT_TRUE(withoutColors(outcome.output).contains("\rCurrent task: Discover Miners, Unlock [] 1 / 1 [100.0%]"));
    EXPECT_TRUE(outcome.output.endsWith("\n\n"));
}

TEST_F(ProgressDisplayTest, OutputRedirectedToAFile) {
    cli.outputToFile = true;
    const auto outcome = cli.run({"config-network", "-s", "s.json", "-f", "net.csv"});
    ASSERT_TRUE(outcome.finished);
    const QByteArray& out = outcome.output;
    EXPECT_FALSE(out.contains(kEscByte));
    // With no terminal, the blanking run between the two carriage returns is empty, giving
    // "\r\r\n".
    EXPECT_TRUE(out.contains("\rCurrent task: Discover Miners, Unlock ... 1 / 1 [100.0%]\r\r\n"
                             "Task: Discover Miners, Unlock completed\r\nDuration: "))
        << out.data();
    // The duration is hours:minutes:seconds with six fractional digits.
    static const QRegularExpression duration(R"(\r\nDuration: \d+:\d\d:\d\d\.\d{6}\r\n\r\nSuccess: 1\r\nErrors: 0\r\n)");
    EXPECT_TRUE(duration.match(QString::fromUtf8(out)).hasMatch());
    EXPECT_TRUE(out.endsWith("\n\n"));
}

}  // namespace
