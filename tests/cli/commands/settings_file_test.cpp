/*
 * Tests CliSettingsFile::readOrCreate in a temporary working directory with console output
 * captured. A missing file gets defaults written to toolkit_settings.json with owner-only
 * permissions. A readable file is used silently, and an unreadable one is left untouched, with a
 * reason that never echoes its contents. An existing default file is never overwritten, and a
 * symbolic link in its place is not followed.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "cli/commands/cli_settings_file.h"
#include "cli/console_tools/console.h"

namespace {

// A temporary working directory and a stand-in console.
class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        _previous = QDir::currentPath();
        QDir::setCurrent(_dir.path());
        Console::standInForTesting(Console::Stand{.output = [this](const QByteArray& b) { output += b; }});
    }
    // Undoes SetUp in reverse order, so later tests see the real console and the old working
    // directory.
    void TearDown() override {
        Console::standInForTesting(std::nullopt);
        QDir::setCurrent(_previous);
    }
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray readFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QByteArray output;

private:
    QTemporaryDir _dir;
    QString _previous;
};

// The exact bytes expected on disk: the default settings dumped with four-space indentation.
const QByteArray defaultsText = QByteArray::fromStdString(AppSettings::defaults().toJson().dump(4));

TEST_F(SettingsFileTest, AMissingFileIsCreatedWithTheDefaultsForTheOwnerOnly) {
    const AppSettings settings = CliSettingsFile::readOrCreate("toolkit_settings.json");
    EXPECT_EQ(settings, AppSettings::defaults());
    EXPECT_EQ(output, "No settings found. Loading default settings\nDefault settings saved\n");
    EXPECT_EQ(readFile("toolkit_settings.json"), defaultsText);
    // Confirms the nesting really uses four spaces per level.
    EXPECT_TRUE(defaultsText.contains("\n    \"timeouts\": {\n        \""));
    struct stat info {};
    ASSERT_EQ(::stat("toolkit_settings.json", &info), 0);
    // Masking with 0777 keeps only the permission bits, and 0600 means read and write for the
    // owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Whatever name was asked for, the defaults are saved under toolkit_settings.json, and the
// asked-for name is not created.
TEST_F(SettingsFileTest, DefaultsGoToTheDefaultNameWhateverFileWasNamed) {
    CliSettingsFile::readOrCreate("other.json");
    EXPECT_EQ(output, "No settings found. Loading default settings\nDefault settings saved\n");
    EXPECT_FALSE(QFile::exists("other.json"));
    EXPECT_EQ(readFile("toolkit_settings.json"), defaultsText);
}

TEST_F(SettingsFileTest, AReadableFileIsUsedAsItIs) {
    AppSettings custom = AppSettings::defaults();
    custom.isolates.isolatesNumber = 7;
    writeFile("mine.json", QByteArray::fromStdString(custom.toJson().dump()));
    EXPECT_EQ(CliSettingsFile::readOrCreate("mine.json"), custom);
    EXPECT_TRUE(output.isEmpty());
    EXPECT_FALSE(QFile::exists("toolkit_settings.json"));
}

// Each case writes bad content to the default name and expects the defaults back, the reason
// printed, the file's bytes unchanged, and no trace of the planted s3cret value in the output.
TEST_F(SettingsFileTest, AnUnreadableFileIsNeverReplacedAndTheReasonHidesItsValues) {
    struct Case {
        QByteArray content;
        QByteArray reason;
    };
    const Case cases[] = {
        {R"({"unlock": {"minersUnlock": {"quorrel": {"type": "password", "password": "s3cret)",
         "not valid JSON (line 1, column 80)"},
        {"{\n  \"isolates\": {\"isolatesNumber\": s3cret}\n}", "not valid JSON (line 2, column 34)"},
        {"[1, 2]", "the top level is not a JSON object"},
        {"{\"a\": " + QByteArray(100000, '[') + QByteArray(100000, ']') + "}",
         "not valid JSON (nested deeper than 512 levels)"},
        {"{\"a\": [" + QByteArray("{},").repeated(262144) + "{}]}", "not valid JSON (more than 262144 values)"},
        {R"({"isolates": {"isolatesNumber": 2.0}})", "\"isolates\": \"isolatesNumber\": expected an integer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.constData());
        output.clear();
        writeFile("toolkit_settings.json", c.content);
        EXPECT_EQ(CliSettingsFile::readOrCreate("toolkit_settings.json"), AppSettings::defaults());
        EXPECT_EQ(output, "No settings found. Loading default settings\nCould not read settings file "
                          "\"toolkit_settings.json\": " +
                              c.reason + ". It is left as it is.\n");
        EXPECT_FALSE(output.contains("s3cret"));
        EXPECT_EQ(readFile("toolkit_settings.json"), c.content);
    }
}

// A directory named folder.json cannot be read as a file. The default file already holding
// isolatesNumber 5 must not be replaced by defaults.
TEST_F(SettingsFileTest, AnotherUnreadableFileLeavesAnExistingDefaultFileAlone) {
    writeFile("toolkit_settings.json", "{\"isolates\": {\"isolatesNumber\": 5}}");
    QDir().mkdir("folder.json");
    CliSettingsFile::readOrCreate("folder.json");
    EXPECT_TRUE(output.startsWith("No settings found. Loading default settings\nCould not read settings file "
                                  "\"folder.json\": "));
    EXPECT_FALSE(output.contains("Default settings saved"));
    EXPECT_EQ(readFile("toolkit_settings.json"), "{\"isolates\": {\"isolatesNumber\": 5}}");

    output.clear();
    // With toolkit_settings.json present, an absent file only prints the first line, and nothing
    // is saved.
    CliSettingsFile::readOrCreate("absent.json");
    EXPECT_EQ(output, "No settings found. Loading default settings\n");
    EXPECT_EQ(readFile("toolkit_settings.json"), "{\"isolates\": {\"isolatesNumber\": 5}}");
}

// The link points at a file that does not exist; saving defaults through it would create
// elsewhere.json.
TEST_F(SettingsFileTest, ALinkInPlaceOfTheDefaultFileIsNotFollowed) {
    ASSERT_TRUE(QFile::link("elsewhere.json", "toolkit_settings.json"));
    CliSettingsFile::readOrCreate("toolkit_settings.json");
    EXPECT_FALSE(output.contains("Default settings saved"));
    EXPECT_FALSE(QFile::exists("elsewhere.json"));
}

}  // namespace
