// A cgminer API reply as it arrives: decoding with its repair, then the three
// answer records and the merge of a newer answer into an older one.

#include <optional>

#include "tests/fuzz/fuzz_support.h"
#include "toolkit_services/dto/miner/cgminer/cgminer_dev_details_dto.h"
#include "toolkit_services/dto/miner/cgminer/cgminer_stats_dto.h"
#include "toolkit_services/dto/miner/cgminer/cgminer_summary_dto.h"
#include "toolkit_services/repositories/cgminer/cgminer_reply_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using fuzz_support::reads;
    const QString text = fuzz_support::textOf(data, size);
    reads([&] { (void)CgminerReplyDecoder::tryToFixJson(text); });
    std::optional<nlohmann::ordered_json> answer;
    reads([&] { answer = CgminerReplyDecoder::handleJsonConversion(text); });
    if (!answer) return 0;
    if (!answer->is_object()) fuzz_support::finding("a decoded reply that is not an object");

    reads([&] {
        const auto summary = CgminerSummaryDto::fromJson(*answer);
        (void)summary.copyNonNullsFrom(summary).toJson().dump();
    });
    reads([&] {
        const auto stats = CgminerStatsDto::fromJson(*answer);
        (void)stats.copyNonNullsFrom(stats).toJson().dump();
    });
    reads([&] { (void)CgminerDevDetailsDto::fromJson(*answer).toJson().dump(); });
    return 0;
}
