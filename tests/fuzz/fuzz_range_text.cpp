// Network range texts as the operator types or imports them: a range of its
// own, ranges found in free text, and the range records of an imported list.

#include "tests/fuzz/fuzz_support.h"
#include "toolkit_services/models/network_range/network_range.h"
#include "toolkit_services/util/bounded_json_parser.h"

namespace {

// A few addresses of the range, its length and its order against another.
void use(const NetworkRange& range) {
    int taken = 0;
    for (const QString& address : range.ipAddresses()) {
        (void)address;
        if (++taken == 64) break;
    }
    if (range.length() < 0) fuzz_support::finding("a negative range length");
    (void)range.compareTo(NetworkRange(QStringLiteral("10.0.0.1-20")));
    (void)range.toJson().dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using fuzz_support::reads;
    const QString text = fuzz_support::textOf(data, size);
    reads([&] { use(NetworkRange(text)); });
    std::vector<NetworkRange> found;
    reads([&] { found = NetworkRange::parseFromString(text); });
    for (const auto& range : found) {
        if (!reads([&] { use(range); })) fuzz_support::finding("a range found in text does not expand");
    }
    reads([&] {
        const auto json = BoundedJsonParser::parse(text);
        if (json.is_array()) {
            for (const auto& item : json) reads([&] { use(NetworkRange::fromJson(item)); });
        } else {
            use(NetworkRange::fromJson(json));
        }
    });
    return 0;
}
