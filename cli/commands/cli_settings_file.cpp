/*
 * Loads the settings of a command-line run from a JSON file and falls back to the defaults when
 * that fails. readOrCreate calls read, which checks that the file exists, reads all of it, parses
 * it through the bounded parser and converts the top-level object into settings. Each fault that
 * read can describe is thrown as a SettingsFileFault. On any failure readOrCreate prints a notice,
 * has writeDefaults create the default file only when none exists, and returns the defaults.
 */
#include "cli/commands/cli_settings_file.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "cli/console_tools/console.h"
#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/exceptions/json_depth_exception.h"
#include "toolkit_services/exceptions/json_size_exception.h"
#include "toolkit_services/util/bounded_json_parser.h"

namespace {

// A fault of the file that may be told to the operator.
class SettingsFileFault : public std::runtime_error {
public:
    // readOrCreate prints the text of this exception type only; any other exception gives just the
    // generic notice.
    explicit SettingsFileFault(const QString& text) : std::runtime_error(text.toStdString()) {}
};

QString lineAndColumn(const QByteArray& bytes, std::size_t position) {
    int line = 1;
    int column = 0;
    // The clamp keeps the loop inside the buffer whatever offset the parser reports.
    const auto end = std::min<std::size_t>(position, static_cast<std::size_t>(bytes.size()));
    for (std::size_t i = 0; i < end; ++i) {
        if (bytes[static_cast<qsizetype>(i)] == '\n') {
            ++line;
            column = 0;
        } else {
            ++column;
        }
    }
    // Column 0 occurs at the start of the file or just after a newline, and it is shown as column
    // 1.
    return QStringLiteral("line %1, column %2").arg(line).arg(std::max(column, 1));
}

}  // namespace

AppSettings CliSettingsFile::read(const QString& path) {
    // A missing file throws AppException, not SettingsFileFault, so readOrCreate prints the
    // generic notice without the path and the reason.
    if (!QFileInfo::exists(path)) throw AppException(QStringLiteral("Settings file does not exists"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw SettingsFileFault(file.errorString());
    const QByteArray bytes = file.readAll();
    // A failure during readAll shows up in error() and not in the returned bytes, so the check
    // comes after the read.
    if (file.error() != QFileDevice::NoError) throw SettingsFileFault(file.errorString());

    nlohmann::ordered_json json;
    try {
        json = BoundedJsonParser::parse(bytes);
    } catch (const nlohmann::json::parse_error& error) {
        // The library's own text quotes what it last read, which may be a password.
        throw SettingsFileFault(QStringLiteral("not valid JSON (%1)").arg(lineAndColumn(bytes, error.byte)));
    } catch (const JsonDepthException&) {
        throw SettingsFileFault(
            QStringLiteral("not valid JSON (nested deeper than %1 levels)").arg(BoundedJsonParser::maxDepth));
    } catch (const JsonSizeException&) {
        throw SettingsFileFault(
            QStringLiteral("not valid JSON (more than %1 values)").arg(BoundedJsonParser::maxValues));
    }
    // An array or a scalar at the top level parses without error, so it is rejected here before
    // conversion.
    if (!json.is_object()) throw SettingsFileFault(QStringLiteral("the top level is not a JSON object"));
    try {
        // Conversion errors are wrapped so that readOrCreate prints their text next to the path.
        return AppSettings::fromJson(json);
    } catch (const std::exception& error) {
        throw SettingsFileFault(QString::fromUtf8(error.what()));
    }
}

bool CliSettingsFile::writeDefaults(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL: never replaces a file, nor follows a link left in its place.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::string text = AppSettings::defaults().toJson().dump(4);
    std::size_t written = 0;
    // A write may store fewer bytes than asked for, so the loop goes on from the offset it has
    // reached.
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        // A write interrupted by a signal is retried. Any other error, or a write of zero bytes,
        // ends the loop and leaves written short.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    const bool closed = ::close(fd) == 0;
    // Success needs the whole text written and a clean close. A file that is only partly written
    // stays on disk and false is returned.
    return closed && written == text.size();
}

AppSettings CliSettingsFile::readOrCreate(const QString& path) {
    try {
        return read(path);
    } catch (const SettingsFileFault& fault) {
        // Both catch branches print this first notice, and only a SettingsFileFault adds the path
        // and the reason.
        Console::print(QStringLiteral("No settings found. Loading default settings"));
        Console::print(QStringLiteral("Could not read settings file \"%1\": %2. It is left as it is.")
                           .arg(path, QString::fromUtf8(fault.what())));
    } catch (...) {
        Console::print(QStringLiteral("No settings found. Loading default settings"));
    }
    // The defaults go to the fixed name in the working directory, not to the given path. When a
    // file of that name exists, writeDefaults returns false, nothing is printed, and the defaults
    // are still returned.
    if (writeDefaults(QString::fromLatin1(defaultFileName))) Console::print(QStringLiteral("Default settings saved"));
    return AppSettings::defaults();
}
