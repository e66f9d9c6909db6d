/*
 * Turns a JSON value into a tagged binary form and back for the store's frames. encode walks the
 * value recursively and refuses with StoreValueError what it cannot write. Each value it writes is
 * one tag byte, followed by little-endian fixed-width numbers, u32 lengths and counts, and raw
 * UTF-8 text. decode works through Reader, which advances the caller's position within a limit and
 * throws StoreFormatError on anything short, malformed or unknown. The reader accepts more tags
 * than the writer produces, and it folds typed lists, dates and big integers into plain JSON.
 */
#include "toolkit/store/tagged_value_codec.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "toolkit/store/store_format_error.h"
#include "toolkit/store/store_value_error.h"

namespace {

using Json = nlohmann::ordered_json;

// Deeper nesting than any record of the program; guards the recursion.
constexpr int kMaxDepth = 256;

// Writes the least significant byte first, so 0x01020304 becomes the bytes 04 03 02 01;
// Reader::u32 reassembles them in the same order.
void putU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFFU));
}

// Stores the raw IEEE bit pattern of the double, least significant byte first, so f64 restores it
// bit for bit.
void putDouble(std::string& out, double d) {
    const auto bits = std::bit_cast<std::uint64_t>(d);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFFU));
}

// Used for both string values and object keys, so every written key carries the string tag that
// Reader::value expects when it reads a map key.
void putText(std::string& out, const std::string& text) {
    if (!TaggedValueCodec::isValidUtf8(text.data(), text.size())) {
        throw StoreValueError("Cannot write a text that is not valid UTF-8");
    }
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) throw StoreValueError("Text too long to store");
    out.push_back(static_cast<char>(TaggedValueCodec::tagString));
    putU32(out, static_cast<std::uint32_t>(text.size()));
    out.append(text);
}

// Counts are written as u32, so a collection with more than 4294967295 elements is refused rather
// than truncated.
void putCount(std::string& out, std::size_t count) {
    if (count > std::numeric_limits<std::uint32_t>::max()) throw StoreValueError("Collection too large to store");
    putU32(out, static_cast<std::uint32_t>(count));
}

// depth counts the enclosing arrays and objects and is 0 for the top value; a value inside 257
// nested containers is refused before the recursion goes any deeper.
void encodeValue(const Json& value, std::string& out, int depth) {
    if (depth > kMaxDepth) throw StoreValueError("Value nested too deeply to store");
    switch (value.type()) {
    case Json::value_t::null:
        out.push_back(static_cast<char>(TaggedValueCodec::tagNull));
        return;
    case Json::value_t::boolean:
        out.push_back(static_cast<char>(TaggedValueCodec::tagBool));
        out.push_back(value.get<bool>() ? '\x01' : '\x00');
        return;
    // Both integer kinds are written as their double value under the integer tag, and the decoder
    // gives them back as integer-typed JSON; a float keeps its own tag and comes back as a double,
    // so 3 and 3.0 stay distinct.
    case Json::value_t::number_integer:
        out.push_back(static_cast<char>(TaggedValueCodec::tagInt));
        putDouble(out, static_cast<double>(value.get<std::int64_t>()));
        return;
    case Json::value_t::number_unsigned:
        out.push_back(static_cast<char>(TaggedValueCodec::tagInt));
        putDouble(out, static_cast<double>(value.get<std::uint64_t>()));
        return;
    case Json::value_t::number_float: {
        const double d = value.get<double>();
        if (!std::isfinite(d)) throw StoreValueError("Cannot write a number that is not finite");
        out.push_back(static_cast<char>(TaggedValueCodec::tagDouble));
        putDouble(out, d);
        return;
    }
    case Json::value_t::string:
        putText(out, value.get_ref<const std::string&>());
        return;
    case Json::value_t::array:
        out.push_back(static_cast<char>(TaggedValueCodec::tagList));
        putCount(out, value.size());
        for (const Json& element : value) encodeValue(element, out, depth + 1);
        return;
    // Members are written in the ordered_json's insertion order, each as a tagged key text
    // followed by its value.
    case Json::value_t::object:
        out.push_back(static_cast<char>(TaggedValueCodec::tagMap));
        putCount(out, value.size());
        for (auto it = value.begin(); it != value.end(); ++it) {
            putText(out, it.key());
            encodeValue(it.value(), out, depth + 1);
        }
        return;
    // Binary and discarded values leave the switch and reach the throw below.
    case Json::value_t::binary:
    case Json::value_t::discarded:
        break;
    }
    throw StoreValueError("Cannot write binary data");
}

// Bounds-checked cursor over one frame. _pos is a reference to the caller's position, so after a
// decode it points just past the value read, and every read checks against _limit first.
class Reader {
public:
    Reader(const char* data, std::size_t& pos, std::size_t limit) : _data(data), _pos(pos), _limit(limit) {}

    // Tests _pos > _limit before subtracting, so the unsigned difference cannot wrap; a position
    // already past the limit fails for any n, even zero.
    void need(std::size_t n) const {
        if (_pos > _limit || _limit - _pos < n) throw StoreFormatError("A value runs past the end of its frame");
    }
    unsigned char u8() {
        need(1);
        return static_cast<unsigned char>(_data[_pos++]);
    }
    std::uint32_t u32() {
        need(4);
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(_data[_pos + i])) << (8 * i);
        _pos += 4;
        return v;
    }
    double f64() {
        need(8);
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(_data[_pos + i])) << (8 * i);
        _pos += 8;
        return std::bit_cast<double>(bits);
    }
    std::int64_t integer() {
        const double d = f64();
        // Within [-2^63, 2^63): every such double converts exactly after truncation.
        if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) {
            throw StoreFormatError("An integer value is not finite or does not fit 64 bits");
        }
        return static_cast<std::int64_t>(std::trunc(d));
    }
    std::string text() {
        const std::uint32_t n = u32();
        return bytes(n);
    }
    // Every text read through here must be valid UTF-8, so a byte sequence that encode would have
    // refused is also refused on load.
    std::string bytes(std::size_t n) {
        need(n);
        std::string s(_data + _pos, n);
        _pos += n;
        if (!TaggedValueCodec::isValidUtf8(s.data(), s.size())) throw StoreFormatError("A text is not valid UTF-8");
        return s;
    }
    // A count of elements of at least minSize bytes each must fit in what is left.
    std::uint32_t count(std::size_t minSize) {
        const std::uint32_t n = u32();
        // Rejects a count that cannot fit before any element is read: 1000 elements of at least 8
        // bytes each need 8000 bytes left. A minSize of 1 covers elements of at least a tag or one
        // byte, 2 covers a map entry's two tags, and 4 covers a text's length.
        if (minSize > 0) need(static_cast<std::size_t>(n) * minSize);
        return n;
    }

    Json value(int depth);

private:
    const char* _data;
    std::size_t& _pos;
    std::size_t _limit;
};

// Dispatches on one tag byte. Scalar tags return directly, while container tags read a count and
// then their elements. Only general lists and maps recurse with depth + 1, so typed lists add no
// nesting.
Json Reader::value(int depth) {
    if (depth > kMaxDepth) throw StoreFormatError("A value is nested too deeply");
    const unsigned char tag = u8();
    switch (tag) {
    case TaggedValueCodec::tagNull:
        return Json(nullptr);
    case TaggedValueCodec::tagInt:
        return Json(integer());
    case TaggedValueCodec::tagDouble:
        return Json(f64());
    case TaggedValueCodec::tagBool:
        return Json(u8() != 0);
    case TaggedValueCodec::tagString:
        return Json(text());
    // Typed lists hold bare elements with no per-element tag; each one becomes an ordinary JSON
    // array of integers, doubles, booleans or texts.
    case TaggedValueCodec::tagByteList: {
        const std::uint32_t n = count(1);
        Json list = Json::array();
        for (std::uint32_t i = 0; i < n; ++i) list.push_back(static_cast<std::int64_t>(u8()));
        return list;
    }
    case TaggedValueCodec::tagIntList: {
        const std::uint32_t n = count(8);
        Json list = Json::array();
        for (std::uint32_t i = 0; i < n; ++i) list.push_back(integer());
        return list;
    }
    case TaggedValueCodec::tagDoubleList: {
        const std::uint32_t n = count(8);
        Json list = Json::array();
        for (std::uint32_t i = 0; i < n; ++i) list.push_back(f64());
        return list;
    }
    case TaggedValueCodec::tagBoolList: {
        const std::uint32_t n = count(1);
        Json list = Json::array();
        for (std::uint32_t i = 0; i < n; ++i) list.push_back(u8() != 0);
        return list;
    }
    case TaggedValueCodec::tagStringList: {
        const std::uint32_t n = count(4);
        Json list = Json::array();
        for (std::uint32_t i = 0; i < n; ++i) list.push_back(text());
        return list;
    }
    case TaggedValueCodec::tagList: {
        const std::uint32_t n = count(1);
        Json list = Json::array();
        for (std::uint32_t i = 0; i < n; ++i) list.push_back(value(depth + 1));
        return list;
    }
    case TaggedValueCodec::tagMap: {
        const std::uint32_t n = count(2);
        Json map = Json::object();
        for (std::uint32_t i = 0; i < n; ++i) {
            Json key = value(depth + 1);
            Json entry = value(depth + 1);
            // A key that is not a text is read and then dropped; when a text key repeats, the
            // value read last is kept.
            if (key.is_string()) map[key.get<std::string>()] = std::move(entry);
        }
        return map;
    }
    // A date comes back as the plain integer it was stored with, not as a date type.
    case TaggedValueCodec::tagDateTime:
        return Json(integer());
    // A big integer is stored as its decimal characters after a one-byte length, so it holds at
    // most 255 characters.
    case TaggedValueCodec::tagBigInt: {
        const unsigned char n = u8();
        need(n);
        std::string digits(_data + _pos, n);
        _pos += n;
        // Allows one leading minus and then requires at least one digit and nothing but digits, so
        // "" and "-" are refused and stoll never sees spaces or a plus sign.
        std::size_t i = (!digits.empty() && digits[0] == '-') ? 1 : 0;
        if (i == digits.size()) throw StoreFormatError("A big integer has no digits");
        for (; i < digits.size(); ++i) {
            if (digits[i] < '0' || digits[i] > '9') throw StoreFormatError("A big integer holds a character that is not a digit");
        }
        // Digits that fit 64 bits become an integer, so "-42" gives -42. stoll throws out_of_range
        // for a number such as twenty nines, and the digits are then returned as a text.
        try {
            std::size_t used = 0;
            const long long v = std::stoll(digits, &used);
            if (used == digits.size()) return Json(static_cast<std::int64_t>(v));
        } catch (const std::out_of_range&) {
        }
        return Json(digits);
    }
    // The byte after the milliseconds is read only to step past it; only the milliseconds are
    // returned.
    case TaggedValueCodec::tagDateTimeWithZone: {
        const std::int64_t ms = integer();
        u8();
        return Json(ms);
    }
    default:
        break;
    }
    // Any tag byte without a case above ends decoding here, and the message includes the tag's
    // number.
    throw StoreFormatError("Cannot read, unknown typeId: " + std::to_string(tag) +
                           ". Did you forget to register an adapter?");
}

}  // namespace

void TaggedValueCodec::encode(const nlohmann::ordered_json& value, std::string& out) { encodeValue(value, out, 0); }

// Decodes exactly one value starting at pos and leaves pos just after it; any bytes between that
// point and limit are not checked here.
nlohmann::ordered_json TaggedValueCodec::decode(const char* data, std::size_t& pos, std::size_t limit) {
    Reader reader(data, pos, limit);
    return reader.value(0);
}

// A lead byte from 0x80 to 0xBF, or from 0xF8 up, is refused, as is any sequence that is overlong,
// above U+10FFFF or a surrogate.
bool TaggedValueCodec::isValidUtf8(const char* data, std::size_t size) {
    const auto* s = reinterpret_cast<const unsigned char*>(data);
    std::size_t i = 0;
    while (i < size) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra = 0;
        std::uint32_t cp = 0;
        std::uint32_t min = 0;
        // The lead byte decides how many continuation bytes follow, the payload bits it
        // contributes, and the smallest code point that this length may encode.
        if ((c & 0xE0U) == 0xC0U) {
            extra = 1, cp = c & 0x1FU, min = 0x80;
        } else if ((c & 0xF0U) == 0xE0U) {
            extra = 2, cp = c & 0x0FU, min = 0x800;
        } else if ((c & 0xF8U) == 0xF0U) {
            extra = 3, cp = c & 0x07U, min = 0x10000;
        } else {
            return false;
        }
        // Needs more than extra bytes from i. A three-byte lead E2 with only two bytes left gives
        // size - i = 2, which is not more than 2, so the check fails.
        if (size - i <= extra) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0U) != 0x80U) return false;
            cp = (cp << 6) | (s[i + k] & 0x3FU);
        }
        // C0 80 decodes to 0, below its minimum of 0x80, and is refused as overlong; code points
        // past U+10FFFF and the surrogates D800 to DFFF are refused too.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}
