// The JSON answers of the stock Antminer CGI pages, and the Avalon pages that
// wrap one JSON object in a script call.

#include "tests/fuzz/fuzz_support.h"
#include "toolkit_services/dto/miner/antminer/antminer_conf_dto.h"
#include "toolkit_services/dto/miner/antminer/antminer_config_response_dto.h"
#include "toolkit_services/dto/miner/antminer/antminer_system_info_dto.h"
#include "toolkit_services/dto/miner/antminer/miner_type_dto.h"
#include "toolkit_services/dto/miner/avalon/avalon_cg_config_dto.h"
#include "toolkit_services/dto/miner/avalon/avalon_miner_info_dto.h"
#include "toolkit_services/repositories/antminer/antminer_repository.h"
#include "toolkit_services/repositories/avalon/avalon_repository.h"
#include "toolkit_services/util/bounded_json_parser.h"

// Each input is read both as JSON for the Antminer records and as page text for the Avalon
// script-wrapped objects.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using fuzz_support::reads;
    const QByteArray body = fuzz_support::bytesOf(data, size);

    std::optional<nlohmann::ordered_json> json;
    reads([&] { json = BoundedJsonParser::parse(QString::fromUtf8(body)); });
    // The JSON record readers run only when the bounded parser accepted the body.
    if (json) {
        reads([&] { (void)MinerTypeDto::fromJson(*json); });
        reads([&] { (void)AntminerSystemInfoDto::fromJson(*json); });
        reads([&] { (void)AntminerConfigResponseDto::fromJson(*json); });
        // The parsed configuration is written back to JSON text and turned into the form that is
        // posted to the device.
        reads([&] {
            const auto conf = AntminerConfDto::fromJson(*json);
            (void)conf.toJson().dump();
            (void)AntminerRepository::configurationForm(conf);
        });
    }

    // The Avalon readers get the raw body whether or not it parsed as JSON, and each pulls out the
    // object passed to its named callback.
    const QString page = QString::fromUtf8(body);
    reads([&] {
        const auto info = AvalonMinerInfoDto::fromJson(AvalonRepository::_getJsonFromValue(page, QStringLiteral("minerinfoCallback")));
        (void)info.toJson().dump();
    });
    reads([&] {
        const auto config = AvalonCgConfigDto::fromJson(AvalonRepository::_getJsonFromValue(page, QStringLiteral("CGConfCallback")));
        (void)AvalonRepository::_createUrlEncodedConfigForm(config);
    });
    // libFuzzer expects 0 here for an input that ran normally.
    return 0;
}
