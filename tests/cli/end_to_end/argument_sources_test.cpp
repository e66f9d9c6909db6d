/*
 * Runs the built command line as a separate process and checks how it finds its address ranges. A
 * regular file on standard input is taken as the source and overrides options and free arguments.
 * A pipe, a terminal or the null device is not. Every case exits with code 0 without creating a
 * settings file.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "tests/cli/end_to_end/cli_process.h"

namespace {

// What a reboot without any address source prints: the missing ips option and the start of the
// usage text.
const QByteArray missingIps =
    "\r\nCould not find required options:\r\nips.\r\nPlease check command usage:\r\nReboots devices in range\n";
// The full output when standard input is a file that holds no valid range.
const QByteArray noRanges =
    "Error parsing command arguments:\r\nargument parsing error: [ips] argument error: 0 correct network ranges found\r\n";

// With no arguments the runner prints its usage, exits 0 and writes no settings file.
TEST(CliEndToEnd, RunnerUsageAndExitCodeZero) {
    CliProcess cli;
    const auto outcome = cli.run({});
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(outcome.output.startsWith("\rA tool for managing your Quorrel miner\n")) << outcome.output.constData();
    EXPECT_TRUE(outcome.output.contains("  config-network    Miner network configuration\n"));
    EXPECT_FALSE(QFile::exists(cli.filePath("toolkit_settings.json")));
}

TEST(CliEndToEnd, OnlyARegularFileOnStandardInputIsARangeSource) {
    struct Case {
        const char* what;
        QStringList arguments;
        CliProcess::Input input;
        QByteArray bytes;
        QByteArray expectedStart;
    };
    const Case cases[] = {
        {"a pipe does not count", {"reboot"}, CliProcess::Input::pipe, "127.0.0.1", missingIps},
        {"a terminal does not count", {"reboot"}, CliProcess::Input::terminal, {}, missingIps},
        {"/dev/null does not count", {"reboot"}, CliProcess::Input::nothing, {}, missingIps},
        {"a file without addresses", {"reboot"}, CliProcess::Input::file, "no addresses here", noRanges},
        {"a file wins over the option", {"reboot", "-i", "127.0.0.1"}, CliProcess::Input::file, "nothing", noRanges},
        {"a file wins over a free argument", {"reboot", "127.0.0.1"}, CliProcess::Input::file, "", noRanges},
        {"a bad range from the option", {"reboot", "cli", "127.0.0.5-3"}, CliProcess::Input::pipe, "127.0.0.1",
         "Error parsing command arguments:\r\nargument parsing error: [ips] argument error: 0 ips in range\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CliProcess cli;
        const auto outcome = cli.run(c.arguments, c.input, c.bytes);
        ASSERT_TRUE(outcome.finished);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_TRUE(outcome.output.startsWith(c.expectedStart)) << outcome.output.constData();
        // For file inputs the error must be the whole output, with nothing after it.
        if (c.expectedStart == noRanges) EXPECT_EQ(outcome.output, noRanges);
        EXPECT_FALSE(QFile::exists(cli.filePath("toolkit_settings.json")));
    }
}

// Piped bytes are not accepted as the network configuration, and a named file must exist.
TEST(CliEndToEnd, ConfigNetworkNeedsAFile) {
    CliProcess cli;
    auto outcome = cli.run({"config-network"}, CliProcess::Input::pipe, "a,b\n");
    EXPECT_EQ(outcome.output, "Error parsing command arguments:\r\nargument parsing error: [file] network "
                              "configuration was not provided\r\n");
    outcome = cli.run({"config-network", "-f", "nope.csv"});
    EXPECT_EQ(outcome.output, "Error parsing command arguments:\r\nargument parsing error: [file] could not be found. "
                              "Please check \"file\" argument and file existence\r\n");
}

}  // namespace
