/*
 * Checks the store's CRC-32 and the tagged value codec, which turns JSON values into tagged bytes
 * and reads them back. The expected bytes come from the builder helpers (tNull, tInt, tText, u32,
 * f64 and the like), so each case compares the codec against a frame assembled separately. The
 * round trips check both the bytes written and the value read, including whether a number stays
 * floating-point. Further tables cover tags that are only ever read, damaged frames that must
 * raise StoreFormatError with an exact message, and values that encode must refuse with
 * StoreValueError.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/toolkit/store/store_file_builder.h"
#include "toolkit/store/crc32.h"
#include "toolkit/store/store_format_error.h"
#include "toolkit/store/store_value_error.h"
#include "toolkit/store/tagged_value_codec.h"

namespace {

using Json = nlohmann::ordered_json;
using namespace store_file;

// Decodes one value from the start of the buffer and also requires that every byte was consumed,
// so trailing bytes left behind by a wrong length fail the calling test.
Json decodeAll(const std::string& bytes) {
    std::size_t pos = 0;
    Json value = TaggedValueCodec::decode(bytes.data(), pos, bytes.size());
    EXPECT_EQ(pos, bytes.size());
    return value;
}

TEST(Crc32, MatchesTheCheckValueOfZlib) {
    const std::string text = "123456789";
    // 0xCBF43926 is the standard CRC-32 check value for the nine ASCII digits; a zero-length call
    // with a null pointer must return 0.
    EXPECT_EQ(crc32(text.data(), text.size()), 0xCBF43926U);
    EXPECT_EQ(crc32(nullptr, 0), 0U);
}

TEST(TaggedValueCodec, WritesEachJsonTypeWithItsTagAndReadsItBack) {
    // Json is ordered_json, so the map case expects its keys written in insertion order, b then a,
    // not sorted.
    const struct {
        const char* name;
        Json value;
        std::string bytes;
    } cases[] = {
        {"null", nullptr, tNull()},
        {"true", true, tBool(true)},
        {"false", false, tBool(false)},
        {"integer", 42, tInt(42)},
        {"negative integer", -7, tInt(-7)},
        {"unsigned", Json(std::uint64_t{5}), tInt(5)},
        {"whole floating-point", 30.0, tDouble(30.0)},
        {"floating-point", 0.25, tDouble(0.25)},
        {"text", "10.0.0.1-255", tText("10.0.0.1-255")},
        {"non-ASCII text", "Chip t\xcb\x9a", tText("Chip t\xcb\x9a")},
        {"empty list", Json::array(), tList({})},
        {"list", Json::array({1, "a", nullptr}), tList({tInt(1), tText("a"), tNull()})},
        {"map in order", Json::parse(R"({"b":1,"a":{"c":true}})"),
         tMap({{"b", tInt(1)}, {"a", tMap({{"c", tBool(true)}})}})},
    };
    // Unsigned 5 is written with the same frame as signed 5, and whole 30.0 keeps its
    // floating-point frame.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        TaggedValueCodec::encode(c.value, out);
        EXPECT_EQ(out, c.bytes);
        const Json back = decodeAll(out);
        EXPECT_EQ(back, c.value);
        // nlohmann json compares 30.0 equal to 30, so this check is what catches a whole double
        // coming back as an integer.
        EXPECT_EQ(back.is_number_float(), c.value.is_number_float());
    }
}

// Hand-built frames for tags the encoder never produces; each must read as a plain JSON value. An
// integer frame holding -2.75 gives -2 and integer lists drop fractions the same way. A nonzero
// boolean byte reads as true. The date tags give the integer of their stored double, and the zone
// byte is consumed. A big integer is a length byte then decimal digits: it becomes a number when
// it fits 64 bits and otherwise stays text. A map entry whose key is not a text is dropped.
TEST(TaggedValueCodec, ReadsTheTagsItNeverWrites) {
    const struct {
        const char* name;
        std::string bytes;
        Json value;
    } cases[] = {
        {"integer with a fraction", tInt(-2.75), -2},
        {"byte list", "\x05" + u32(3) + std::string("\x01\x02\xff"), Json::array({1, 2, 255})},
        {"integer list", "\x06" + u32(2) + f64(3) + f64(-4.5), Json::array({3, -4})},
        {"floating-point list", "\x07" + u32(1) + f64(1.5), Json::array({1.5})},
        {"boolean list", "\x08" + u32(2) + std::string("\x00\x07", 2), Json::array({false, true})},
        {"text list", "\x09" + u32(2) + u32(1) + "a" + u32(0), Json::array({"a", ""})},
        {"date and time", "\x10" + f64(1709297867766.0), 1709297867766},
        {"big integer", "\x11" + std::string("\x03") + "-12", -12},
        {"big integer past 64 bits", "\x11" + std::string("\x14") + "12345678901234567890", "12345678901234567890"},
        {"date and time with zone", "\x12" + f64(1000.0) + std::string("\x01"), 1000},
        {"map with a key that is not a text", "\x0b" + u32(2) + tInt(1) + tBool(true) + tText("k") + tNull(),
         Json::parse(R"({"k":null})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeAll(c.bytes), c.value);
    }
}

// Each frame must throw StoreFormatError with exactly this text, and a decode that returns counts
// as a failure. A text claiming 10 bytes with 3 present, or a list claiming 0xFFFFFFFF items, gets
// the past-the-end message. UTF-8 that encodes a surrogate counts as invalid. 1e19 is above the
// largest signed 64-bit value, about 9.22e18, so it is refused even though it is finite.
TEST(TaggedValueCodec, RefusesDamagedValues) {
    const struct {
        const char* name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"unknown tag", "\x0c", "Cannot read, unknown typeId: 12. Did you forget to register an adapter?"},
        {"unknown tag 255", "\xff", "Cannot read, unknown typeId: 255. Did you forget to register an adapter?"},
        {"empty", "", "A value runs past the end of its frame"},
        {"short double", "\x02\x00\x00", "A value runs past the end of its frame"},
        {"text longer than its frame", "\x04" + u32(10) + "abc", "A value runs past the end of its frame"},
        {"list longer than its frame", "\x0a" + u32(0xFFFFFFFFU) + tNull(), "A value runs past the end of its frame"},
        {"invalid UTF-8", tText("\xc3\x28"), "A text is not valid UTF-8"},
        {"encoded surrogate", tText("\xed\xa0\x80"), "A text is not valid UTF-8"},
        {"integer not finite", tInt(std::numeric_limits<double>::quiet_NaN()),
         "An integer value is not finite or does not fit 64 bits"},
        {"integer too large", tInt(1e19), "An integer value is not finite or does not fit 64 bits"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t pos = 0;
        try {
            TaggedValueCodec::decode(c.bytes.data(), pos, c.bytes.size());
            ADD_FAILURE() << "decoded";
        } catch (const StoreFormatError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// encode must throw StoreValueError for non-finite doubles, even when they are nested in a map,
// for invalid UTF-8 in a text or in a key (the overlong two-byte NUL counts as invalid), and for
// binary values.
TEST(TaggedValueCodec, RefusesToWriteWhatCannotBeReadBack) {
    const struct {
        const char* name;
        Json value;
    } cases[] = {
        {"NaN", std::numeric_limits<double>::quiet_NaN()},
        {"infinity in a map", Json{{"t", std::numeric_limits<double>::infinity()}}},
        {"invalid UTF-8 text", std::string("\xff")},
        {"invalid UTF-8 key", Json{{std::string("\xc0\x80"), 1}}},
        {"binary", Json::binary({1, 2})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        EXPECT_THROW(TaggedValueCodec::encode(c.value, out), StoreValueError);
    }
}

}  // namespace
