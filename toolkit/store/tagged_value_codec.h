#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

// The store's encoding of one value: a tag byte, then the payload; integers
// little-endian. Written: 0 null, 1 integer (as an IEEE double), 2 floating-point
// number, 3 boolean, 4 text, 10 list, 11 map with text keys. Read as well:
// 5 byte list, 6 integer list, 7 floating-point list, 8 boolean list, 9 text list,
// 16 date and time, 17 big integer, 18 date and time with zone (the dates as
// milliseconds since 1970; a big integer that does not fit 64 bits as its digits).
// JSON integers and floating-point numbers stay apart: 1 and 2.
class TaggedValueCodec {
public:
    enum Tag : unsigned char {
        tagNull = 0,
        tagInt = 1,
        tagDouble = 2,
        tagBool = 3,
        tagString = 4,
        tagByteList = 5,
        tagIntList = 6,
        tagDoubleList = 7,
        tagBoolList = 8,
        tagStringList = 9,
        tagList = 10,
        tagMap = 11,
        tagDateTime = 16,
        tagBigInt = 17,
        tagDateTimeWithZone = 18,
    };

    // Appends the tagged form of the value. Throws StoreValueError for a number
    // that is not finite, a text that is not UTF-8 or binary data.
    static void encode(const nlohmann::ordered_json& value, std::string& out);

    // Decodes the value that starts at data[pos], reading no byte at or past
    // limit; pos ends after it. Throws StoreFormatError: an unknown tag ("Cannot
    // read, unknown typeId: ..."), a value running past limit, invalid UTF-8,
    // an integer that is not finite or does not fit 64 bits. Map entries whose
    // key is not a text are dropped.
    static nlohmann::ordered_json decode(const char* data, std::size_t& pos, std::size_t limit);

    // Whether the bytes are valid UTF-8 (no overlong forms, no surrogates).
    static bool isValidUtf8(const char* data, std::size_t size);
};
