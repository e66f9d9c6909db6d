/*
 * Tests NetworkRange as a text query of one IPv4 address, or of an address with a "-" or "~" end,
 * optionally with a port or a port range. The queries are built, expanded lazily through
 * IpAddressSequence, counted, ordered, found in free text and round-tripped through JSON. The
 * start address and start port are checked when the range is built. The end is checked only when
 * ipAddresses() or length() is called. Checked values fail with ValidationException and malformed
 * text with std::invalid_argument, which expectFailure tells apart.
 */
#include "toolkit_services/models/network_range/network_range.h"

#include "toolkit_services/exceptions/validation_exception.h"

#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <ranges>
#include <stdexcept>
#include <vector>

namespace {

static_assert(std::forward_iterator<IpAddressSequence::Iterator>);
static_assert(std::ranges::forward_range<IpAddressSequence>);

QString q(const char* text) { return QString::fromUtf8(text); }

QStringList expand(const NetworkRange& range) {
    QStringList texts;
    for (const QString& text : range.ipAddresses()) texts << text;
    return texts;
}

// Selects which exception family expectFailure must see: ValidationException with an exact
// message, or std::invalid_argument with any non-empty text.
enum class Kind { validation, format };

// Runs the call and checks that it fails with the given kind and (for validation) text.
template <typename F>
void expectFailure(F&& call, Kind kind, const QString& text, const char* label) {
    // A call that returns normally is a failure. An exception of any other type escapes this
    // function and fails the test through gtest.
    try {
        call();
        ADD_FAILURE() << label << ": no failure";
    } catch (const ValidationException& e) {
        EXPECT_EQ(kind, Kind::validation) << label << ": " << e.what();
        EXPECT_EQ(e.message(), text) << label;
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(kind, Kind::format) << label << ": " << e.what();
        // Only format failures have no fixed text, so the check is just that some message exists.
        EXPECT_FALSE(std::string(e.what()).empty()) << label;
    }
}

TEST(NetworkRangeTest, ExpandsEveryForm) {
    const struct {
        const char* query;
        QStringList addresses;
        // Counts addresses, not ports: every port-range row expects 1 even when it lists three
        // texts.
        int64_t length;
    } cases[] = {
        {"10.0.0.5", {"10.0.0.5"}, 1},
        {"10.0.0.5-9", {"10.0.0.5", "10.0.0.6", "10.0.0.7", "10.0.0.8", "10.0.0.9"}, 5},
        {"10.0.0.5~7", {"10.0.0.5", "10.0.0.6", "10.0.0.7"}, 3},
        {"10.0.0.255-1.1", {"10.0.0.255", "10.0.1.0", "10.0.1.1"}, 3},
        {"10.0.0.9-5", {}, 0},
        {"10.0.0.9-10.0.0.9", {"10.0.0.9"}, 1},
        {"10.0.0.1-2.3.4.5", {}, 0},  // four end pieces: the whole end address
        {"010.0.0.1", {"10.0.0.1"}, 1},
        {"010.0.0.1-2", {"10.0.0.1", "10.0.0.2"}, 2},
        {" 10.0.0.1 - 2 ", {"10.0.0.1", "10.0.0.2"}, 2},
        {"255.255.255.254-255", {"255.255.255.254", "255.255.255.255"}, 2},
        {"10.0.0.5:4028", {"10.0.0.5:4028"}, 1},
        {"10.0.0.5:4028-4030", {"10.0.0.5:4028", "10.0.0.5:4029", "10.0.0.5:4030"}, 1},
        {"10.0.0.5:4028~4028", {"10.0.0.5:4028"}, 1},
        {"10.0.0.5:0-1", {"10.0.0.5:0", "10.0.0.5:1"}, 1},
        {"10.0.0.5:65535", {"10.0.0.5:65535"}, 1},
        {"010.0.0.5:04028-4029", {"10.0.0.5:4028", "10.0.0.5:4029"}, 1},  // rebuilt address
    };
    for (const auto& c : cases) {
        const NetworkRange range(q(c.query));
        EXPECT_EQ(expand(range), c.addresses) << c.query;
        EXPECT_EQ(range.length(), c.length) << c.query;
        EXPECT_EQ(range.ipAddresses().size(), c.addresses.size()) << c.query;
        // A fresh sequence each time: expanding twice gives the same.
        EXPECT_EQ(expand(range), c.addresses) << c.query;
    }

    const NetworkRange twelve(q("10.0.0.250-10.0.1.5"));
    const QStringList addresses = expand(twelve);
    ASSERT_EQ(addresses.size(), 12);
    EXPECT_EQ(addresses.front(), "10.0.0.250");
    EXPECT_EQ(addresses[6], "10.0.1.0");
    EXPECT_EQ(addresses.back(), "10.0.1.5");
    EXPECT_EQ(twelve.length(), 12);
    EXPECT_EQ(expand(NetworkRange(q("10.0.0.0~1.255"))).size(), 512);
}

TEST(NetworkRangeTest, StartAndPortFields) {
    const struct {
        const char* query;
        int64_t startIpCode;
        // The ports stay empty when the query has no colon; only a port range fills endPort.
        std::optional<int> startPort;
        std::optional<int> endPort;
    } cases[] = {
        {"10.0.0.5", 167772165, std::nullopt, std::nullopt},
        {"10.0.0.5-9", 167772165, std::nullopt, std::nullopt},
        {"10.0.0.5:4028", 167772165, 4028, std::nullopt},
        {"10.0.0.5:4028-4030", 167772165, 4028, 4030},
        {"10.0.0.5:4028-4026", 167772165, 4028, std::nullopt},  // the end failed
    };
    for (const auto& c : cases) {
        // Query, description and selected flag. Other cases use the one-argument form, which
        // defaults to an empty description and not selected.
        const NetworkRange range(q(c.query), q("rack 1"), true);
        EXPECT_EQ(range.query(), q(c.query));
        // toString returns the query as typed, not a rebuilt address.
        EXPECT_EQ(range.toString(), q(c.query));
        EXPECT_EQ(range.description(), "rack 1");
        EXPECT_TRUE(range.isSelected());
        EXPECT_EQ(range.startIpCode(), c.startIpCode) << c.query;
        EXPECT_EQ(range.startPort(), c.startPort) << c.query;
        EXPECT_EQ(range.endPort(), c.endPort) << c.query;
    }
    // The splitter accepts both separators in one pass, so "1-2~3" splits into three pieces.
    EXPECT_EQ(q("10.0.0.1-2~3").split(NetworkRange::rangeSplitter()),
              QStringList({"10.0.0.1", "2", "3"}));
    const NetworkRange plain(q("10.0.0.5"));
    EXPECT_EQ(plain.description(), "");
    EXPECT_FALSE(plain.isSelected());
    EXPECT_FALSE(plain.unlock());
    EXPECT_FALSE(plain.timeouts());
}

// A port outside 0..65535, an empty port, a negative port, a non-number or a number too long for
// any integer all give the start-port message. A fifth address piece is refused as a range,
// although IpHelper::intFromString reads only the first four pieces.
TEST(NetworkRangeTest, RejectsBadStartAtConstruction) {
    const QString over255 = q("Invalid address: IP address could not contain numbers over 255");
    const QString badPort = q("Invalid start-range port");
    const QString badRange = q("Invalid IPv4 range");
    const struct {
        const char* query;
        Kind kind;
        QString text;
    } cases[] = {
        {"10.0.0.5:70000", Kind::validation, badPort},
        {"10.0.0.5:65536-65537", Kind::validation, badPort},
        {"10.0.0.5:", Kind::validation, badPort},
        {"10.0.0.5:-1", Kind::validation, badPort},
        {"10.0.0.5:x", Kind::validation, badPort},
        {"10.0.0.5:99999999999999999999", Kind::validation, badPort},
        {"10.0.0.256", Kind::validation, over255},
        {"10.0.0.256-300", Kind::validation, over255},
        {"10.0.0.256:80", Kind::validation, over255},
        // A fifth piece is a typo: never read as the first four.
        {"10.0.0.1.5", Kind::validation, badRange},
        {"10.0.0.1.7-2", Kind::validation, badRange},
        {"10.0.0.1.5:80", Kind::validation, badRange},
        {"10.0.0", Kind::format, {}},
        {"10.0.0:80", Kind::format, {}},
        {"", Kind::format, {}},
        {"-", Kind::format, {}},
        {"a.b.c.d", Kind::format, {}},
        {"10.0.0.1,10.0.0.2", Kind::format, {}},
    };
    for (const auto& c : cases) {
        // The construction sits in a lambda so that expectFailure runs it inside its try block.
        expectFailure([&] { NetworkRange range(q(c.query)); }, c.kind, c.text, c.query);
    }
}

// These queries build, because their start is valid; the end port, a second separator, a fifth end
// piece or an end piece over 255 only fail when the range is expanded or counted.
TEST(NetworkRangeTest, RejectsBadEndWhenExpanded) {
    const QString over255 = q("Invalid address: IP address could not contain numbers over 255");
    const QString badPort = q("Invalid end-range port");
    const QString badRange = q("Invalid IPv4 range");
    const struct {
        const char* query;
        Kind kind;
        QString text;
    } cases[] = {
        {"10.0.0.5:4028-4026", Kind::validation, badPort},
        {"10.0.0.5:4028-", Kind::validation, badPort},
        {"10.0.0.5:4028-70000", Kind::validation, badPort},
        {"10.0.0.5:4028-x", Kind::validation, badPort},
        {"10.0.0.1-2-3", Kind::validation, badRange},
        {"10.0.0.1~2-3", Kind::validation, badRange},
        {"10.0.0.5:4028-4029-4030", Kind::validation, badRange},
        {"10.0.0.1-1.2.3.4.5", Kind::validation, badRange},
        {"10.0.0.1-300", Kind::validation, over255},
        {"10.0.0.1-1.256", Kind::validation, over255},
        {"10.0.0.1-", Kind::format, {}},
        {"10.0.0.1-x", Kind::format, {}},
        {"10.0.0.1-1..2", Kind::format, {}},
    };
    for (const auto& c : cases) {
        // The range is built separately from the failing calls, so that a throw at construction is
        // reported as its own failure instead of passing for the expected one.
        std::optional<NetworkRange> range;
        ASSERT_NO_THROW(range.emplace(q(c.query))) << c.query;
        expectFailure([&] { (void)range->ipAddresses(); }, c.kind, c.text, c.query);
        // length() reads the end just as expansion does, so it fails with the same kind and text.
        expectFailure([&] { (void)range->length(); }, c.kind, c.text, c.query);
    }
}

TEST(NetworkRangeTest, FullRangeIsCountedIn64BitsAndExpandedLazily) {
    const NetworkRange all(q("0.0.0.0-255.255.255.255"));
    EXPECT_EQ(all.length(), 4294967296LL);

    IpAddressSequence sequence = all.ipAddresses();
    EXPECT_EQ(sequence.size(), 4294967296LL);
    QStringList first;
    // take(3) stops after three addresses; if expansion were eager the test would not finish.
    for (const QString& text : sequence | std::views::take(3)) first << text;
    EXPECT_EQ(first, QStringList({"0.0.0.0", "0.0.0.1", "0.0.0.2"}));

    // The generator form.
    EXPECT_EQ(sequence.next(), "0.0.0.0");
    EXPECT_EQ(sequence.next(), "0.0.0.1");

    // A single address at the top of the space expands to itself only and must not wrap past
    // 255.255.255.255.
    const NetworkRange tail(q("255.255.255.255"));
    EXPECT_EQ(expand(tail), QStringList({"255.255.255.255"}));

    IpAddressSequence ports = NetworkRange(q("10.0.0.5:65534-65535")).ipAddresses();
    EXPECT_EQ(ports.next(), "10.0.0.5:65534");
    EXPECT_EQ(ports.next(), "10.0.0.5:65535");
    // Once the ports are exhausted, next() keeps returning nullopt on each later call.
    EXPECT_EQ(ports.next(), std::nullopt);
    EXPECT_EQ(ports.next(), std::nullopt);
}

TEST(NetworkRangeTest, OrdersByStartThenLongerFirst) {
    const struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"9.255.255.255", "10.0.0.1", -1},
        {"10.0.0.1", "9.255.255.255", 1},
        {"10.0.0.1-50", "10.0.0.1", -1},
        {"10.0.0.1", "10.0.0.1-50", 1},
        {"10.0.0.1-5", "10.0.0.1~5", 0},
        {"10.0.0.1", "10.0.0.1:4028-4030", 0},  // a port range counts 1
        {"10.0.0.1", "10.0.0.1-300", -1},       // a failing end counts 0
        {"10.0.0.1-0", "10.0.0.1-300", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NetworkRange(q(c.a)).compareTo(NetworkRange(q(c.b))), c.expected)
            << c.a << " vs " << c.b;
    }

    std::vector<NetworkRange> ranges{NetworkRange(q("10.0.0.1")), NetworkRange(q("10.0.0.1-50")),
                                     NetworkRange(q("9.255.255.255"))};
    // std::sort uses operator<, which must agree with compareTo: the longer "-50" range sorts
    // before the single address at the same start.
    std::sort(ranges.begin(), ranges.end());
    QStringList sorted;
    for (const auto& range : ranges) sorted << range.query();
    EXPECT_EQ(sorted, QStringList({"9.255.255.255", "10.0.0.1-50", "10.0.0.1"}));
}

// The ranges include failing ends, a bad port order, an empty range and a huge one, so comparing
// them must not throw. The nested loops check irreflexivity, asymmetry, transitivity and
// transitive equivalence over all 1000 triples.
TEST(NetworkRangeTest, OrderIsStrictWeakAndNeverThrows) {
    std::vector<NetworkRange> ranges;
    for (const char* query : {"10.0.0.1-300", "10.0.0.1", "10.0.0.1-2-3", "10.0.0.1-50",
                              "10.0.0.5:4028-4026", "10.0.0.5:4028-4030", "10.0.0.5",
                              "10.0.0.1-0", "9.0.0.0-255.255.255.255", "0.0.0.0"}) {
        ranges.emplace_back(q(query));
    }
    const auto less = [](const NetworkRange& a, const NetworkRange& b) { return a < b; };
    for (const auto& a : ranges) {
        EXPECT_FALSE(less(a, a)) << a.query().toStdString();
        for (const auto& b : ranges) {
            EXPECT_FALSE(less(a, b) && less(b, a));
            for (const auto& c : ranges) {
                if (less(a, b) && less(b, c)) EXPECT_TRUE(less(a, c));
                const bool abEq = !less(a, b) && !less(b, a);
                const bool bcEq = !less(b, c) && !less(c, b);
                const bool acEq = !less(a, c) && !less(c, a);
                if (abEq && bcEq) EXPECT_TRUE(acEq);
            }
        }
    }

    // Sorting many copies keeps every range (nothing lost or duplicated).
    std::vector<NetworkRange> many;
    for (int i = 0; i < 40; ++i) many.insert(many.end(), ranges.begin(), ranges.end());
    std::sort(many.begin(), many.end());
    ASSERT_TRUE(std::is_sorted(many.begin(), many.end()));
    for (const auto& range : ranges) {
        EXPECT_EQ(std::count_if(many.begin(), many.end(),
                                [&](const NetworkRange& r) { return r.query() == range.query(); }),
                  40);
    }
}

// parseFromString finds IPv4 addresses with an optional short end and keeps the order of the text.
// A port is dropped, and a full end address is read as a second address. Pieces over 255 or of
// more than three digits are skipped, and matches whose end would fail on expansion are skipped
// too.
TEST(NetworkRangeTest, FindsRangesInFreeText) {
    const struct {
        const char* text;
        QStringList queries;
    } cases[] = {
        {"rigs 10.0.0.1-20, 192.168.1.7 and 10.0.0.300", {"10.0.0.1-20", "192.168.1.7"}},
        {"10.0.0.1:4028", {"10.0.0.1"}},
        {"10.0.0.1-10.0.0.20", {"10.0.0.1", "10.0.0.20"}},  // full end addresses not recognised
        {"x10.0.0.1~5y\n10.0.0.9-5", {"10.0.0.1~5", "10.0.0.9-5"}},
        {"10.0.0.1-300 10.0.0.2", {"10.0.0.2"}},  // builds but cannot expand: dropped
        {"10.0.0.256-3", {}},
        {"1.2.3.4.5", {}},
        {"1234.0.0.1 0.0.0.1234", {}},
        {"10.0.0.1-2-3", {"10.0.0.1-2"}},  // the match stops before the second separator
        {"", {}},
        {"no addresses here", {}},
    };
    for (const auto& c : cases) {
        const std::vector<NetworkRange> ranges = NetworkRange::parseFromString(q(c.text));
        QStringList queries;
        for (const auto& range : ranges) {
            queries << range.query();
            EXPECT_EQ(range.description(), "");
            EXPECT_FALSE(range.isSelected());
            // Only ranges that can be counted are returned, so length() here must not throw.
            EXPECT_NO_THROW((void)range.length());
        }
        EXPECT_EQ(queries, c.queries) << c.text;
    }
}

TEST(NetworkRangeTest, JsonRoundTrip) {
    const NetworkRange plain(q("10.0.0.1-5"));
    // Absent unlock and timeouts are written as null, and the keys appear in a fixed order because
    // ordered_json keeps insertion order in dump().
    EXPECT_EQ(plain.toJson().dump(),
              R"({"query":"10.0.0.1-5","description":"","isSelected":false,"unlock":null,"timeouts":null})");

    NetworkTimeoutSettings timeouts;
    timeouts.send = 60.0;
    // Built with every field set, so each key of the JSON object carries a value.
    const NetworkRange full(q("10.0.0.5:4028-4030"), q("rack \u00e9"), true, timeouts,
                            UnlockSettings::defaults());
    const nlohmann::ordered_json json = full.toJson();
    std::vector<std::string> keys;
    for (const auto& item : json.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"query", "description", "isSelected", "unlock",
                                              "timeouts"}));
    EXPECT_EQ(json["timeouts"], timeouts.toJson());
    EXPECT_EQ(json["unlock"], UnlockSettings::defaults().toJson());

    // Reads back from dumped text, so the round trip also covers JSON escaping of the non-ASCII
    // description.
    const NetworkRange read = NetworkRange::fromJson(nlohmann::ordered_json::parse(json.dump()));
    EXPECT_EQ(read.query(), full.query());
    EXPECT_EQ(read.description(), full.description());
    EXPECT_TRUE(read.isSelected());
    EXPECT_EQ(read.timeouts(), full.timeouts());
    EXPECT_EQ(read.unlock(), full.unlock());
    // The end port is not a JSON key; it is derived again from the query.
    EXPECT_EQ(read.endPort(), 4030);
    EXPECT_EQ(read.toJson(), json);
}

TEST(NetworkRangeTest, JsonReadingDefaultsAndFailures) {
    // A missing key and an explicit null give the same defaults, except for query, which is
    // required.
    for (const char* text : {R"({"query":"10.0.0.1"})",
                             R"({"query":"10.0.0.1","description":null,"isSelected":null,"unlock":null,"timeouts":null})"}) {
        const NetworkRange range = NetworkRange::fromJson(nlohmann::ordered_json::parse(text));
        EXPECT_EQ(range.query(), "10.0.0.1");
        EXPECT_EQ(range.description(), "");
        EXPECT_FALSE(range.isSelected());
        EXPECT_FALSE(range.unlock());
        EXPECT_FALSE(range.timeouts());
    }

    // Wrong JSON types of any key are format failures. A well-typed query still goes through the
    // constructor's checks, so it fails with the same validation messages, or as format when it
    // has too few pieces.
    const struct {
        const char* json;
        Kind kind;
        QString text;
    } failures[] = {
        {R"({})", Kind::format, {}},
        {R"([1])", Kind::format, {}},
        {R"({"query":null})", Kind::format, {}},
        {R"({"query":5})", Kind::format, {}},
        {R"({"query":"10.0.0.1","description":5})", Kind::format, {}},
        {R"({"query":"10.0.0.1","isSelected":"yes"})", Kind::format, {}},
        {R"({"query":"10.0.0.1","unlock":5})", Kind::format, {}},
        {R"({"query":"10.0.0.1","timeouts":[]})", Kind::format, {}},
        {R"({"query":"10.0.0.5:70000"})", Kind::validation, q("Invalid start-range port")},
        {R"({"query":"10.0.0.256"})", Kind::validation,
         q("Invalid address: IP address could not contain numbers over 255")},
        {R"({"query":"10.0"})", Kind::format, {}},
    };
    for (const auto& c : failures) {
        const auto json = nlohmann::ordered_json::parse(c.json);
        expectFailure([&] { (void)NetworkRange::fromJson(json); }, c.kind, c.text, c.json);
    }
}

}  // namespace
