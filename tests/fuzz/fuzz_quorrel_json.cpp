// A QuorrelOS API answer body: every reply record, the settings map's clone,
// and the error message of a refused request with that body.

#include "tests/fuzz/fuzz_support.h"
#include "toolkit_services/dto/miner/quorrel/info/antminer_info_dto.h"
#include "toolkit_services/dto/miner/quorrel/responses/antminer_reboot_after_response_dto.h"
#include "toolkit_services/dto/miner/quorrel/responses/antminer_save_config_response_dto.h"
#include "toolkit_services/dto/miner/quorrel/settings/antminer_cloneable_settings_mixin.h"
#include "toolkit_services/dto/miner/quorrel/settings/antminer_config_miner_hotel_fee_dto.h"
#include "toolkit_services/dto/miner/quorrel/settings/antminer_config_network_dto.h"
#include "toolkit_services/dto/miner/quorrel/settings/antminer_miner_config_pool_dto.h"
#include "toolkit_services/dto/miner/quorrel/status/antminer_status_dto.h"
#include "toolkit_services/dto/miner/quorrel/summary/antminer_summary_dto.h"
#include "toolkit_services/repositories/quorrel/quorrel_api_exception.h"
#include "toolkit_services/util/bounded_json_parser.h"

// Each input is one response body for every reader below. A reader's std::exception counts as a
// rejection, and anything else that escapes leaves the target.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using fuzz_support::reads;
    const QByteArray body = fuzz_support::bytesOf(data, size);

    // The error message of a refused request never fails.
    HttpResponse refused;
    // The status and JSON content type make a refused request whose body is the fuzz input.
    // message() runs outside reads, so any exception it throws ends the run.
    refused.statusCode = 401;
    refused.headers = {{"content-type", "application/json"}};
    refused.body = body;
    (void)QuorrelApiException::fromResponse(refused).message();

    // The body is parsed once, and every DTO reader below shares this tree. Input the bounded
    // parser rejects ends the run here with 0.
    std::optional<nlohmann::ordered_json> json;
    reads([&] { json = BoundedJsonParser::parse(body); });
    if (!json) return 0;
    reads([&] {
        auto summary = AntminerSummaryDto::fromJson(*json);
        // Normalisation runs only when the summary holds a miner record, so a body without one
        // exercises fromJson alone.
        if (summary.miner) summary.miner->normalizeHashrateValue(HrMeasureEnum::gHs);
    });
    reads([&] { (void)AntminerStatusDto::fromJson(*json); });
    reads([&] { (void)AntminerInfoDto::fromJson(*json); });
    reads([&] { (void)AntminerSaveConfigResponseDto::fromJson(*json); });
    reads([&] { (void)AntminerRebootAfterResponseDto::fromJson(*json); });
    // The conversion runs inside the same reads, so a throw from either step is a rejection.
    reads([&] { (void)AntminerConfigMinerHotelFeeDto::fromJson(*json).toMinerHotelFee(); });
    reads([&] { (void)AntminerMinerConfigPoolDto::fromJson(*json); });
    reads([&] {
        // The network record is dumped twice, once as read and once through copyWith(true), so
        // both write paths meet every accepted body.
        const auto network = AntminerConfigNetworkDto::fromJson(*json);
        (void)network.toJson().dump();
        (void)network.copyWith(true).toJson().dump();
    });

    // The clone map never fails and leaves its source alone.
    const nlohmann::ordered_json before = *json;
    // before is a deep copy taken first, so a change made through the reference passed here shows
    // up as inequality.
    const auto clone = AntminerCloneableSettingsMixin::createCloneableSettingsMap(*json);
    if (*json != before) fuzz_support::finding("the clone map changed its source");
    // A second map from the unchanged source must equal the first, which catches results that vary
    // between calls on one source.
    if (AntminerCloneableSettingsMixin::createCloneableSettingsMap(*json) != clone) {
        fuzz_support::finding("two clone maps of one source differ");
    }
    return 0;
}
