/*
 * Checks the argument handling of the cli mode end to end through CliRun. Each case runs the
 * program with arguments and, when given, bytes served as a redirected standard input file. The
 * output and exit code are then compared. Most cases also check that no file appears in the run
 * directory, showing that refused or help-only runs write nothing there.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "tests/cli/commands/cli_run_support.h"

namespace {

QByteArray bytes(const char* text) { return QByteArray(text); }

// Lines of 256-address blocks, "10.a.b.0-255".
QByteArray manyBlocks(int count) {
    QByteArray text;
    for (int i = 0; i < count; ++i) text += "10." + QByteArray::number(i / 256) + "." + QByteArray::number(i % 256) + ".0-255\n";
    return text;
}

TEST(CliArgumentChecks, NoCommandPrintsTheRunnerUsageAndTouchesNothing) {
    CliRun cli;
    // A run with only "cli" prints the runner usage and exits with 0. The output begins with "\r".
    const QByteArray out = cli.run({"cli"});
    EXPECT_EQ(cli.lastExitCode, 0);
    EXPECT_TRUE(out.startsWith("\rA tool for managing your Quorrel miner\n\nUsage: toolkit cli <command> [arguments]"));
    EXPECT_TRUE(out.contains("-h, --help    Print this usage information.\n"));
    // Each command appears with its one-line description, and so does the built-in "help" command.
    for (const char* line : {"  pause             Pause mining on the devices in range\n",
                             "  reboot            Reboots devices in range\n",
                             "  remove-firmware   Removes firmware from devices in range (reset to stock)\n",
                             "  restart           Restarts mining on the devices in range\n",
                             "  start             Starts mining on the devices in range\n",
                             "  update            Update firmware miner firmware with local file\n",
                             "  update-pools      Update device pools in range\n",
                             "  config-network    Miner network configuration\n", "  help  "}) {
        EXPECT_TRUE(out.contains(line)) << line;
    }
    EXPECT_TRUE(out.endsWith("for more information about a command.\n"));
    EXPECT_TRUE(QDir(cli.dir()).entryList(QDir::Files).isEmpty());
}

TEST(CliArgumentChecks, HelpOfACommandPrintsItsUsage) {
    CliRun cli;
    const QByteArray viaCommand = cli.run({"cli", "help", "update"});
    // The command name may come before "cli": "update cli --help" prints the same text as "cli
    // help update".
    const QByteArray viaFlag = cli.run({"update", "cli", "--help"});
    EXPECT_EQ(viaCommand, viaFlag);
    EXPECT_TRUE(viaCommand.startsWith("Update firmware miner firmware with local file\n\nUsage: toolkit cli update"));
    EXPECT_TRUE(viaCommand.contains("-u, --update-file     Path to *.tar.gz file with firmware update\n"));
    EXPECT_TRUE(viaCommand.contains("\n\nIp range at the end of command could look like:\ntoolkit cli update -p xil -m "
                                    "s19 -t nand -u ./path/to/file/general-s19-version-update.tar.gz 10.0.0.1-255\n"));
    EXPECT_TRUE(QDir(cli.dir()).entryList(QDir::Files).isEmpty());
}

TEST(CliArgumentChecks, MissingOptionsAreNamedBeforeTheUsage) {
    struct Case {
        QStringList arguments;
        std::optional<QByteArray> stdinFile;
        QByteArray names;
        QByteArray usageStart;
    };
    // Missing required options are named in a fixed order, with ips last. In the third case every
    // option is given and the addresses come from the standard input file, so no missing-option
    // message is printed.
    const Case cases[] = {
        {{"cli", "update"}, std::nullopt, "update-file, platform, install-type, model, ips", "Update firmware"},
        {{"cli", "update", "-p", "xil", "10.0.0.1"}, std::nullopt, "update-file, install-type, model", "Update firm"},
        {{"cli", "update", "-u", "f", "-p", "xil", "-t", "sd", "-m", "s19"}, bytes("10.0.0.1"), "", ""},
        {{"cli", "reboot"}, std::nullopt, "ips", "Reboots devices in range"},
        {{"cli", "update-pools", "--p1u", "x"}, std::nullopt, "ips", "Update device pools"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        CliRun cli;
        if (c.stdinFile) cli.setStdinFile(*c.stdinFile);
        const QByteArray out = cli.run(c.arguments);
        // Expected opening of the missing-options message; the command's usage follows it.
        const QByteArray head = "\r\nCould not find required options:\r\n" + c.names + ".\r\nPlease check command usage:\r\n";
        if (c.names.isEmpty()) {
            EXPECT_FALSE(out.contains("Could not find required options"));
            continue;
        }
        EXPECT_TRUE(out.startsWith(head + c.usageStart)) << out.constData();
        EXPECT_TRUE(out.endsWith("to see global options.\n"));
        EXPECT_TRUE(QDir(cli.dir()).entryList(QDir::Files).isEmpty());
    }
}

TEST(CliArgumentChecks, OptionErrorsStopBeforeAnyServiceOrSettingsFile) {
    QTemporaryDir files;
    const QString csv = files.filePath("net.csv");
    QFile(csv).open(QIODevice::WriteOnly);
    struct Case {
        QStringList arguments;
        std::optional<QByteArray> stdinFile;
        QByteArray error;
    };
    const Case cases[] = {
        {{"reboot", "cli", "10.0.0.5-3"}, std::nullopt, "[ips] argument error: 0 ips in range"},
        {{"cli", "reboot", "-i", "10.0.0.5-3", "10.0.0.1"}, std::nullopt, "[ips] argument error: 0 ips in range"},
        {{"cli", "reboot", "-i", "10.0.0.1"}, bytes("no addresses here"),
         "[ips] argument error: 0 correct network ranges found"},
        {{"cli", "reboot"}, bytes(""), "[ips] argument error: 0 correct network ranges found"},
        {{"cli", "reboot", "10.0.0.0-10.16.0.0"}, std::nullopt, "[ips] argument error: more than 1048576 ips in range"},
        {{"cli", "reboot"}, manyBlocks(4097), "[ips] argument error: more than 1048576 ips in range"},
        {{"cli", "reboot", "10.0.0.300"}, std::nullopt,
         "Invalid address: IP address could not contain numbers over 255"},
        // A fifth dotted piece is a typo: refused, never scanned as its first four.
        {{"cli", "reboot", "10.0.0.1.5"}, std::nullopt, "Invalid IPv4 range"},
        {{"cli", "reboot", "-i", "10.0.0.1.5-9"}, std::nullopt, "Invalid IPv4 range"},
        {{"cli", "update", "-u", "missing.tar.gz", "-p", "xil", "-t", "nand", "-m", "s19", "10.0.0.1"}, std::nullopt,
         "[update-file] could not be found. Please check \"update-file\" argument and file existence"},
        {{"cli", "update", "-u", ".", "-p", "xil", "-t", "nand", "-m", "s19", "10.0.0.1"}, std::nullopt,
         "[update-file] could not be found. Please check \"update-file\" argument and file existence"},
        {{"cli", "update-pools", "--p1u", "stratum+tcp://127.0.0.1:3333", "--p1p", "x", "127.0.0.1"}, std::nullopt,
         "Pool 1 has present one of the fields but worker is missing"},
        {{"cli", "update-pools", "--p2w", "a", "127.0.0.1"}, std::nullopt,
         "Pool 2 has present one of the fields but url, password is missing"},
        {{"cli", "update-pools", "--p1u", "u", "--p3p", "", "127.0.0.1"}, std::nullopt,
         "Pool 1 has present one of the fields but worker, password is missing\n"
         "Pool 3 has present one of the fields but url, worker is missing"},
        {{"cli", "update-pools", "--p1u", "u", "--p1w", "w{ip5}", "--p1p", "x", "127.0.0.1"}, std::nullopt,
         "Pool 1: Not supported insertion: {ip5}, allowed: "},
        {{"cli", "update-pools", "--p2u", "u", "--p2w", "", "--p2p", "x", "127.0.0.1"}, std::nullopt,
         "Pool 2: Worker can not be empty"},
        {{"cli", "update-pools", "--p3u", "", "--p3w", "w", "--p3p", "", "127.0.0.1"}, std::nullopt,
         "Pool 3: Address can not be empty"},
        {{"cli", "config-network"}, std::nullopt, "[file] network configuration was not provided"},
        {{"cli", "config-network", "-f", "none.csv"}, std::nullopt,
         "[file] could not be found. Please check \"file\" argument and file existence"},
        {{"cli", "config-network", "none.csv"}, std::nullopt,
         "[file] could not be found. Please check \"file\" argument and file existence"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        CliRun cli;
        if (c.stdinFile) cli.setStdinFile(*c.stdinFile);
        const QByteArray out = cli.run(c.arguments);
        // The insertion error goes on to list the allowed insertions, which this test does not
        // fix, so only the prefix is compared.
        if (c.error.endsWith("allowed: ")) {
            EXPECT_TRUE(out.startsWith("Error parsing command arguments:\r\nargument parsing error: " + c.error))
                << out.data();
        } else {
            EXPECT_EQ(out, "Error parsing command arguments:\r\nargument parsing error: " + c.error + "\r\n");
        }
        // Argument errors still end with exit code 0.
        EXPECT_EQ(cli.lastExitCode, 0);
        EXPECT_TRUE(QDir(cli.dir()).entryList(QDir::Files).isEmpty());
    }
}

TEST(CliArgumentChecks, ParserRefusalsReachTheRunnerReport) {
    struct Case {
        QStringList arguments;
        QByteArray message;
    };
    const Case cases[] = {
        {{"cli", "nope"}, R"(Could not find a command named "nope".)"},
        {{"cli", "reboot", "-p", "arm", "10.0.0.1"}, R"("arm" is not an allowed value for option "platform".)"},
        {{"cli", "config-network", "--ips", "10.0.0.1"}, R"(Could not find an option named "ips".)"},
        {{"cli", "config-network", "-m", "s19"}, R"(Could not find an option or flag "-m".)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        CliRun cli;
        const QByteArray out = cli.run(c.arguments);
        // Parser refusals are reported as "error during command execution:", then the message, a
        // blank line and the usage, and the output ends in three line ends.
        EXPECT_TRUE(out.startsWith("error during command execution:\n" + c.message + "\n\n")) << out.data();
        EXPECT_TRUE(out.endsWith("\n\n\n"));
        EXPECT_EQ(cli.lastExitCode, 0);
    }
}

}  // namespace
