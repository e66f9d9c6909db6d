/*
 * Tests importing and exporting NetworkRangesCubit's range list through a fake dialog object that
 * answers at once with a preset path and records each dialog's title. The fixture opens the store,
 * builds the cubit on it, and offers helpers that add a range and then wait until the published
 * state matches latestRanges(). Another helper imports a file while capturing standard error,
 * since failures are only reported there. The tests check the exact exported JSON, what a
 * cancelled dialog does, a round trip, how duplicates are handled, and that any unreadable file or
 * failed write leaves the list unchanged and prints a prefixed message.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "tests/toolkit/bloc/bloc_test_support.h"
#include "toolkit/bloc/file_dialogs.h"
#include "toolkit/bloc/network_ranges_cubit.h"

namespace {

using namespace bloc_test;
using test_support::runTask;

// Answers every dialog at once with the path it was given, and records the titles.
class FakeFileDialogs : public FileDialogs {
public:
    // The path every dialog returns; reset it to act as a dialog the user cancelled.
    std::optional<QString> answer;
    // Appended in call order, so a test can check which dialogs were opened and in what sequence.
    std::vector<QString> titles;

    QCoro::Task<std::optional<QString>> openFile(QString title, QString) override {
        titles.push_back(title);
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> saveFile(QString title, QString) override {
        titles.push_back(title);
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> pickDirectory(QString title) override {
        titles.push_back(title);
        co_return answer;
    }
};

// Flattens latestRanges() to (query, description) pairs of std::string, so gtest can compare and
// print whole lists.
std::vector<std::pair<std::string, std::string>> rangesOf(const NetworkRangesCubit& cubit) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& r : cubit.latestRanges()) out.emplace_back(r->query().toStdString(), r->description().toStdString());
    return out;
}

class ImportExportTest : public StoreFixture {
protected:
    // The store must be open before the cubit is built on _store; dialogs is kept shared so tests
    // can change its answer after construction.
    void SetUp() override {
        openStore();
        dialogs = std::make_shared<FakeFileDialogs>();
        cubit = std::make_unique<NetworkRangesCubit>(dialogs, _store);
    }
    QString file(const char* name) const { return dir() + QLatin1Char('/') + QLatin1String(name); }
    // EXPECT rather than ASSERT lets the test go on and report the later mismatch; the returned
    // name is what the dialog is then set to answer.
    QString write(const char* name, const QByteArray& bytes) const {
        QFile f(file(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    // Settles after each add so the next step starts from a published state rather than from a
    // pending update.
    void add(const char* query, const char* description = "") {
        cubit->addNetwork(NetworkRange(QString::fromUtf8(query), QString::fromUtf8(description), true));
        settle(*cubit);
    }
    // Waits until the latest update is the published one.
    static void settle(NetworkRangesCubit& c) {
        // Passes once the published ranges equal latestRanges(); ASSERT fails the test if
        // spinUntil gives up first.
        ASSERT_TRUE(test_support::spinUntil([&] { return c.state().ranges == c.latestRanges(); }));
    }
    // Imports the file; returns what went to standard error.
    std::string importFrom(const QString& path) {
        // The dialog must be answered before the import starts, because importRanges asks for the
        // path first.
        dialogs->answer = path;
        ::testing::internal::CaptureStderr();
        runTask(cubit->importRanges());
        return ::testing::internal::GetCapturedStderr();
    }

    std::shared_ptr<FakeFileDialogs> dialogs;
    std::unique_ptr<NetworkRangesCubit> cubit;
};

TEST_F(ImportExportTest, ExportWritesTheListAsIndentedJsonWithDescriptionsThatAreNotBlank) {
    // The description holds quotes and the UTF-8 bytes of "é"; the expected file escapes the
    // quotes but keeps those bytes unescaped.
    add("10.0.1.0-255", "Rack \"A\" \xc3\xa9");
    // A description of spaces only counts as blank, so its element gets no "descr" key.
    add("10.0.0.1-5", "   ");
    add("10.0.2.1");
    dialogs->answer = file("ranges.json");
    runTask(cubit->exportRanges());
    EXPECT_EQ(dialogs->titles, std::vector<QString>{QStringLiteral("Select file to save ip range list")});
    QFile f(file("ranges.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(),
              "[\n"
              "    {\n"
              "        \"range\": \"10.0.0.1-5\"\n"
              "    },\n"
              "    {\n"
              "        \"range\": \"10.0.1.0-255\",\n"
              "        \"descr\": \"Rack \\\"A\\\" \xc3\xa9\"\n"
              "    },\n"
              "    {\n"
              "        \"range\": \"10.0.2.1\"\n"
              "    }\n"
              "]");
}

TEST_F(ImportExportTest, ACancelledDialogChangesNothing) {
    add("10.0.0.1");
    dialogs->answer.reset();
    runTask(cubit->exportRanges());
    runTask(cubit->importRanges());
    // Both dialogs are still opened and titled even though neither got a path.
    EXPECT_EQ(dialogs->titles, (std::vector<QString>{QStringLiteral("Select file to save ip range list"),
                                                     QStringLiteral("Select file to import ip range list")}));
    // The cancelled import and export left the one range as it was.
    EXPECT_EQ(rangesOf(*cubit), (std::vector<std::pair<std::string, std::string>>{{"10.0.0.1", ""}}));
}

TEST_F(ImportExportTest, AnExportedListImportsBackIntoAnEmptyList) {
    add("10.0.1.0-255", "rack");
    add("10.0.0.1~5");
    dialogs->answer = file("ranges.json");
    runTask(cubit->exportRanges());

    // A cubit with no store can still import.
    NetworkRangesCubit other(dialogs, nullptr);
    dialogs->answer = file("ranges.json");
    runTask(other.importRanges());
    settle(other);
    EXPECT_EQ(rangesOf(other), rangesOf(*cubit));
    // Imported ranges come in unselected whatever the exported ones were.
    for (const auto& r : other.latestRanges()) EXPECT_FALSE(r->isSelected());
}

TEST_F(ImportExportTest, ImportedRangesAppendAllButTheTextsAlreadyListed) {
    add("10.0.0.1~5");
    const struct {
        const char* name;
        QByteArray text;
        std::vector<std::pair<std::string, std::string>> added;
    } cases[] = {
        {"the same range in JSON", R"([{"range": "10.0.0.1-5"}])", {}},
        {"JSON with descriptions", R"([{"range": "10.0.2.1", "descr": null}, {"range": "10.0.3.1", "descr": "x"}])",
         {{"10.0.2.1", ""}, {"10.0.3.1", "x"}}},
        {"free text with a range twice", "scan 10.0.4.1-9 and 10.0.4.1-9, not 10.0.0.1-5",
         {{"10.0.4.1-9", ""}, {"10.0.4.1-9", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = rangesOf(*cubit);
        // A good import writes nothing to standard error.
        EXPECT_EQ(importFrom(write("import.txt", c.text)), "");
        auto expected = before;
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        EXPECT_EQ(rangesOf(*cubit), expected);
        // Settling here makes the next case's "before" match the published list.
        settle(*cubit);
    }
}

TEST_F(ImportExportTest, AFileThatCannotBeReadChangesNothingAndSaysWhy) {
    add("10.0.0.1");
    const struct {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"empty file", ""},
        {"bad JSON", "[{\"range\": "},
        {"element not an object", R"(["10.0.0.2"])"},
        {"range not a text", R"([{"range": 5}])"},
        {"description not a text", R"([{"range": "10.0.0.2", "descr": 1}])"},
        {"address the range refuses", R"([{"range": "10.0.0.2"}, {"range": "10.0.0.300"}])"},
        {"not UTF-8", "10.0.0.2 \xff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string err = importFrom(write("bad.json", c.text));
        // rfind at position 0 is a starts-with test on the message.
        EXPECT_EQ(err.rfind("error while parsing json: ", 0), 0U) << err;
        EXPECT_EQ(rangesOf(*cubit), (std::vector<std::pair<std::string, std::string>>{{"10.0.0.1", ""}}));
    }
    // A path that does not exist is reported with the same prefix as a parse error.
    const std::string err = importFrom(file("missing.json"));
    EXPECT_EQ(err.rfind("error while parsing json: ", 0), 0U) << err;
}

// A range text with a fifth dotted piece is a typo: the import says so with
// the range's error and adds nothing, rather than taking its first four.
TEST_F(ImportExportTest, ARangeOfMoreThanFourPiecesIsRefusedWithTheRangeError) {
    add("10.0.0.1");
    const char* texts[] = {R"([{"range": "10.0.0.1.5"}])", R"([{"range": "10.0.0.2"}, {"range": "10.0.0.1.5-9"}])"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // The message is the range's own error after the prefix, with a trailing newline.
        EXPECT_EQ(importFrom(write("typo.json", text)), "error while parsing json: Invalid IPv4 range\n");
        EXPECT_EQ(rangesOf(*cubit), (std::vector<std::pair<std::string, std::string>>{{"10.0.0.1", ""}}));
    }
}

TEST_F(ImportExportTest, AnExportThatCannotBeWrittenSaysWhy) {
    add("10.0.0.1");
    // The directory does not exist, so opening the file for writing fails.
    dialogs->answer = file("no/such/dir/ranges.json");
    ::testing::internal::CaptureStderr();
    runTask(cubit->exportRanges());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("error while saving json: ", 0), 0U) << err;
}

}  // namespace
