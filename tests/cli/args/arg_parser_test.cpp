/*
 * Tests ArgParser and CommandRunner. sampleParser mixes a flag, an option limited to allowed
 * values with a two-line help, an option with no abbreviation, one with a default, and two
 * separators. The parser tests cover the accepted option forms, given versus defaulted values,
 * refusal messages and the usage layout. RecordingCommand records whether it ran and its free
 * arguments. The runner tests check dispatch, help printed through the print callback, and the
 * message and usage carried by UsageException.
 */
#include <gtest/gtest.h>

#include "cli/args/arg_parser.h"
#include "cli/args/command_runner.h"
#include "cli/args/usage_exception.h"
#include "tests/support/test_support.h"

namespace {

ArgParser sampleParser() {
    ArgParser parser;
    parser.addFlag(QStringLiteral("help"), QStringLiteral("h"), QStringLiteral("Print this usage information."));
    // Separators take no part in parsing; they appear in the usage text exactly as given.
    parser.addSeparator(QStringLiteral("Before:\n"));
    parser.addOption({.name = QStringLiteral("platform"),
                      .abbreviation = QStringLiteral("p"),
                      .help = QStringLiteral("Filter\nsecond line"),
                      .allowed = {QStringLiteral("xil"), QStringLiteral("aml")}});
    parser.addOption({.name = QStringLiteral("p1u"), .help = QStringLiteral("Url")});
    parser.addOption({.name = QStringLiteral("settings"),
                      .abbreviation = QStringLiteral("s"),
                      .help = QStringLiteral("Path"),
                      .defaultsTo = QStringLiteral("toolkit_settings.json")});
    parser.addSeparator(QStringLiteral("After"));
    return parser;
}

TEST(ArgParser, ReadsEveryOptionFormAmongFreeArguments) {
    struct Case {
        QStringList arguments;
        QString platform;
        QStringList rest;
    };
    // The cases cover a value glued to the short name ("-paml"), free arguments on both sides of
    // options, and the last of repeated options winning. They also show that "--" ends option
    // parsing, so "-p" after it is free, and that a lone "-" is a free argument.
    const Case cases[] = {
        {{"--platform", "xil", "10.0.0.1"}, "xil", {"10.0.0.1"}},
        {{"--platform=aml"}, "aml", {}},
        {{"-p", "xil"}, "xil", {}},
        {{"-paml", "a", "b"}, "aml", {"a", "b"}},
        {{"a", "-p", "xil", "b"}, "xil", {"a", "b"}},
        {{"-p", "aml", "-p", "xil"}, "xil", {}},
        {{"-p", "xil", "--", "-p", "--x"}, "xil", {"-p", "--x"}},
        {{"-", "-p", "xil"}, "xil", {"-"}},
    };
    const ArgParser parser = sampleParser();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ArgResults results = parser.parse(c.arguments);
        EXPECT_TRUE(results.wasParsed("platform"));
        EXPECT_EQ(results.value("platform"), c.platform);
        EXPECT_EQ(results.rest(), c.rest);
    }
}

TEST(ArgParser, TellsGivenFromDefaultedAndKeepsEmptyValues) {
    // An option given an empty value still counts as parsed and yields an empty QString, unlike
    // platform, which was never given and has no value.
    const ArgResults results = sampleParser().parse({"--p1u", "", "-h"});
    EXPECT_TRUE(results.wasParsed("p1u"));
    EXPECT_EQ(results.value("p1u"), QString());
    EXPECT_TRUE(results.flag("help"));
    EXPECT_FALSE(results.wasParsed("settings"));
    // A defaulted option reports its default through value, while wasParsed stays false.
    EXPECT_EQ(results.value("settings"), QStringLiteral("toolkit_settings.json"));
    EXPECT_FALSE(results.value("platform").has_value());
}

TEST(ArgParser, RefusesWhatItDoesNotKnow) {
    struct Case {
        QStringList arguments;
        QString message;
    };
    // "a --p1u" fails because the option is last and has nothing left to take as its value.
    // "--help=1" fails because a flag takes no value.
    const Case cases[] = {
        {{"--nope"}, R"(Could not find an option named "nope".)"},
        {{"-x"}, R"(Could not find an option or flag "-x".)"},
        {{"-p", "cv"}, R"("cv" is not an allowed value for option "platform".)"},
        {{"--platform=bb"}, R"("bb" is not an allowed value for option "platform".)"},
        {{"a", "--p1u"}, R"(Missing argument for "p1u".)"},
        {{"--help=1"}, R"(Flag option "help" should not be given a value.)"},
    };
    const ArgParser parser = sampleParser();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        try {
            parser.parse(c.arguments);
            // Reached only when parse returned instead of throwing ArgParserException.
            ADD_FAILURE() << "no error";
        } catch (const ArgParserException& error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
}

TEST(ArgParser, LaysOutOptionsInOrderWithSeparatorsVerbatim) {
    // Names are padded to one column after the widest entry, and entries without an abbreviation
    // are indented to line up with the long names. Extra help lines, the allowed list and the
    // default each continue under that column. Each separator is preceded by a blank line.
    EXPECT_EQ(sampleParser().usage(),
              "-h, --help        Print this usage information.\n"
              "\n"
              "Before:\n"
              "\n"
              "-p, --platform    Filter\n"
              "                  second line\n"
              "                  [xil, aml]\n"
              "    --p1u         Url\n"
              "-s, --settings    Path\n"
              "                  (defaults to \"toolkit_settings.json\")\n"
              "\n"
              "After");
}

class RecordingCommand final : public Command {
public:
    // The description has two lines: the command's own help shows both, while the runner's list
    // shows only the first.
    RecordingCommand() : Command("go", "Goes far\nsecond line") {
        argParser().addOption({.name = "to", .abbreviation = "t", .help = "Where"});
    }
    QCoro::Task<void> run(ArgResults results) override {
        ran = true;
        rest = results.rest();
        co_return;
    }
    bool ran = false;
    QStringList rest;
};

TEST(CommandRunner, DispatchesAndPrintsUsages) {
    QStringList printed;
    // The callback collects everything the runner prints, so output can be checked without a
    // console.
    CommandRunner runner("tool", "A tool", [&printed](const QString& text) { printed << text; });
    auto owned = std::make_unique<RecordingCommand>();
    RecordingCommand* command = owned.get();
    runner.addCommand(std::move(owned));

    // A successful dispatch prints nothing. Only "free" reaches rest, because "-t x" is consumed
    // by the command's own option.
    test_support::runTask(runner.run({"go", "-t", "x", "free"}));
    EXPECT_TRUE(command->ran);
    EXPECT_EQ(command->rest, QStringList{"free"});
    EXPECT_TRUE(printed.isEmpty());

    command->ran = false;
    // "go -h" and "help go" both print the command's usage exactly once, and neither runs the
    // command.
    for (const QStringList& arguments : {QStringList{"go", "-h"}, QStringList{"help", "go"}}) {
        printed.clear();
        test_support::runTask(runner.run(arguments));
        ASSERT_EQ(printed.size(), 1);
        EXPECT_TRUE(printed[0].startsWith("Goes far\nsecond line\n\nUsage: tool go [arguments]\n-h, --help"));
    }
    EXPECT_FALSE(command->ran);

    // No arguments, "-h" and "help" all print the runner usage, which lists each command with the
    // first line of its description.
    for (const QStringList& arguments : {QStringList{}, QStringList{"-h"}, QStringList{"help"}}) {
        printed.clear();
        test_support::runTask(runner.run(arguments));
        ASSERT_EQ(printed.size(), 1);
        EXPECT_TRUE(printed[0].startsWith("A tool\n\nUsage: tool <command> [arguments]\n\nGlobal options:\n"
                                          "-h, --help    Print this usage information.\n"));
        EXPECT_TRUE(printed[0].contains("\n  go     Goes far\n"));
        EXPECT_TRUE(printed[0].endsWith("\n\nRun \"tool help <command>\" for more information about a command."));
    }
}

TEST(CommandRunner, RefusesUnknownCommandsAndOptionsWithTheUsage) {
    CommandRunner runner("tool", "A tool", [](const QString&) {});
    runner.addCommand(std::make_unique<RecordingCommand>());
    struct Case {
        QStringList arguments;
        QString message;
        QString usageStart;
    };
    // An unknown command, an unknown help target or an unknown global option carries the runner
    // usage. An unknown option after a known command carries that command's usage instead.
    const Case cases[] = {
        {{"nope"}, R"(Could not find a command named "nope".)", "A tool"},
        {{"help", "nope"}, R"(Could not find a command named "nope".)", "A tool"},
        {{"--verbose", "go"}, R"(Could not find an option named "verbose".)", "A tool"},
        {{"go", "--from", "x"}, R"(Could not find an option named "from".)", "Goes far"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        try {
            test_support::runTask(runner.run(c.arguments));
            ADD_FAILURE() << "no error";
        } catch (const UsageException& error) {
            EXPECT_EQ(error.message(), c.message);
            EXPECT_TRUE(error.usage().startsWith(c.usageStart));
            // what() joins the message and the usage with a blank line between them.
            EXPECT_EQ(QString::fromUtf8(error.what()), c.message + "\n\n" + error.usage());
        }
    }
}

}  // namespace
