// The settings file of the command-line mode: read, written back, read again.

#include "tests/fuzz/fuzz_support.h"
#include "toolkit_services/models/settings/app_settings.h"
#include "toolkit_services/util/bounded_json_parser.h"

// Settings read from the input must survive one write and read: the rewrite must parse, and the
// result must compare equal to the first read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<AppSettings> settings;
    fuzz_support::reads([&] { settings = AppSettings::fromJson(BoundedJsonParser::parse(fuzz_support::bytesOf(data, size))); });
    if (!settings) return 0;
    // The settings are written with an indent of 4, then parsed by the same bounded parser as the
    // input.
    const std::string written = settings->toJson().dump(4);
    std::optional<AppSettings> again;
    fuzz_support::reads([&] { again = AppSettings::fromJson(BoundedJsonParser::parse(written)); });
    if (!again) fuzz_support::finding("settings written by the program do not read back");
    if (!(*again == *settings)) fuzz_support::finding("settings change through a write and a read");
    return 0;
}
