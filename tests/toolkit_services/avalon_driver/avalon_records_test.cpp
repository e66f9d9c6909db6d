/*
 * These tests check how the Avalon repository reads the object passed to a named callback in a
 * page, and how the miner info and config DTOs treat records with missing keys. They also check
 * that a pool config passes unchanged between a pool list, JSON and the URL-encoded form. The
 * exact-headers transport is checked for how it recases header names and drops empty headers.
 * Every expectation compares against a fixed string or value, so any change to key order or
 * encoding shows up as a failure.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "toolkit_services/dto/miner/avalon/avalon_cg_config_dto.h"
#include "toolkit_services/dto/miner/avalon/avalon_miner_info_dto.h"
#include "toolkit_services/repositories/avalon/avalon_repository.h"
#include "toolkit_services/repositories/avalon/exact_headers_transport.h"

namespace {

using nlohmann::ordered_json;

TEST(AvalonRecords, WrappedObjectIsReadFromTheNamedCall) {
    struct Case {
        const char* name;
        const char* page;
        const char* function;
        std::optional<const char*> object;  // none: the read fails
    };
    // The cases show the rules: a trailing comma (even with whitespace) is removed, and the first
    // call of that name wins. A missing or differently cased name yields an empty object, as does
    // an argument that holds a nested object. Unquoted keys are not JSON and throw.
    for (const auto& c : std::vector<Case>{
             {"trailing comma dropped", R"(minerinfoCallback({"version":"1126","hwtype":"AVA",}))", "minerinfoCallback",
              R"({"version":"1126","hwtype":"AVA"})"},
             {"trailing comma and spaces", "x = 1; CGConfCallback({\"mode\":\"1\",  \n}); y()", "CGConfCallback",
              R"({"mode":"1"})"},
             {"first call wins", R"(f({"a":"1"}) f({"a":"2"}))", "f", R"({"a":"1"})"},
             {"no such call: an empty object", R"(otherCallback({"a":"1"}))", "minerinfoCallback", "{}"},
             {"name letter case matters", R"(MinerInfoCallback({"a":"1"}))", "minerinfoCallback", "{}"},
             {"a nested object does not match", R"(f({"a":{"b":"1"}}))", "f", "{}"},
             {"not JSON", R"(f({version:1126}))", "f", std::nullopt},
         }) {
        SCOPED_TRACE(c.name);
        if (!c.object) {
            // Any exception type is accepted here; only the fact of failing is checked.
            EXPECT_ANY_THROW(AvalonRepository::_getJsonFromValue(QString::fromUtf8(c.page), QString::fromUtf8(c.function)));
            continue;
        }
        // Comparing dump() text means the keys must come out in the order the page gave them, with
        // no spaces.
        EXPECT_EQ(AvalonRepository::_getJsonFromValue(QString::fromUtf8(c.page), QString::fromUtf8(c.function)).dump(),
                  *c.object);
    }
    // Every key is required: an empty object is no record.
    EXPECT_THROW(AvalonMinerInfoDto::fromJson(ordered_json::object()), std::invalid_argument);
    // Even with version and hwtype present, this object is still not accepted as a record.
    EXPECT_THROW(AvalonMinerInfoDto::fromJson(ordered_json::parse(R"({"version":1126,"hwtype":"AVA"})")),
                 std::invalid_argument);
}

// Two pools given, three slots kept: the third is filled with empty strings and mode goes last.
TEST(AvalonRecords, PoolListsAndTheFormKeepTheSlots) {
    const std::vector<MinerPool> two = {{QStringLiteral("stratum+tcp://a:3333"), QStringLiteral("w 1"), QStringLiteral("p&1")},
                                        {QStringLiteral("b"), QStringLiteral("wörker"), QStringLiteral("~*'()!")}};
    const AvalonCgConfigDto config = AvalonCgConfigDto::fromMinersList(QStringLiteral("2"), two);
    // The JSON order is pool, worker and passwd for each slot, then mode.
    EXPECT_EQ(config.toJson().dump(),
              R"({"pool1":"stratum+tcp://a:3333","worker1":"w 1","passwd1":"p&1","pool2":"b","worker2":"wörker",)"
              R"("passwd2":"~*'()!","pool3":"","worker3":"","passwd3":"","mode":"2"})");
    // The form percent-encodes '+', ':', '/', space and '&', and writes 'ö' as its UTF-8 bytes
    // %C3%B6. It leaves ~*'()! as they are, and empty slots still appear as "key=".
    EXPECT_EQ(AvalonRepository::_createUrlEncodedConfigForm(config),
              QByteArray("pool1=stratum%2Btcp%3A%2F%2Fa%3A3333&worker1=w%201&passwd1=p%261&pool2=b&worker2=w%C3%B6rker"
                         "&passwd2=~*'()!&pool3=&worker3=&passwd3=&mode=2"));
    const auto pools = config.toMinerPoolsList();
    ASSERT_EQ(pools.size(), 3u);
    EXPECT_EQ(pools[0], two[0]);
    EXPECT_EQ(pools[1], two[1]);
    // The unused slot comes back as MinerPool::empty(), so a round trip yields three pools, not
    // two.
    EXPECT_EQ(pools[2], MinerPool::empty());
    EXPECT_EQ(AvalonCgConfigDto::fromJson(config.toJson()), config);
    // A partial object, with only pool1, is rejected rather than filled with defaults.
    EXPECT_THROW(AvalonCgConfigDto::fromJson(ordered_json::parse(R"({"pool1":"a"})")), std::invalid_argument);
}

// The first letter and each letter after a '-' are uppercased and the rest are kept, so
// "x-api-KEY" becomes "X-Api-KEY" and "a--b" becomes "A--B".
TEST(AvalonRecords, HeaderNamesAreRecasedAndEmptyHeadersDropped) {
    struct Case {
        const char* given;
        const char* sent;
    };
    for (const auto& c : std::vector<Case>{
             {"content-type", "Content-Type"},
             {"Content-Length", "Content-Length"},
             {"x-api-KEY", "X-Api-KEY"},
             {"accept", "Accept"},
             {"a--b", "A--B"},
         }) {
        EXPECT_EQ(ExactHeadersTransport::headerName(c.given), QByteArray(c.sent)) << c.given;
    }
    HttpRequest request("POST", QStringLiteral("/x"));
    // The header with an empty value is dropped, and the other two keep the order they were added
    // in.
    request.addHeader("content-type", "text/plain").addHeader("x-empty", "").addHeader("content-length", "0");
    const auto prepared = ExactHeadersTransport::prepare(request);
    EXPECT_EQ(prepared.headers, (std::vector<std::pair<QByteArray, QByteArray>>{{"Content-Type", "text/plain"},
                                                                              {"Content-Length", "0"}}));
}

}  // namespace
