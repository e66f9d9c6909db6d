#pragma once

#include <QString>

#include "toolkit_services/models/settings/app_settings.h"

// The settings of a command-line run, read from a JSON file. When the file
// cannot be read the defaults are used; they are written, indented by four
// spaces and readable by the owner only, to "toolkit_settings.json" in the
// working directory when no file of that name exists there. An existing file
// is never replaced.
class CliSettingsFile {
public:
    static constexpr const char* defaultFileName = "toolkit_settings.json";

    // Prints what it does on the console.
    static AppSettings readOrCreate(const QString& path);

private:
    // The settings, or throws with a text that names what could not be read
    // (never a value from the file).
    static AppSettings read(const QString& path);
    // Creates the file with the defaults; false when it exists or fails.
    static bool writeDefaults(const QString& path);
};
