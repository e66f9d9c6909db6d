/*
 * Encodes JSON values and keys into the store's framed file format and decodes such files back, so
 * tests can craft inputs and check outputs. A value is one tag byte followed by little-endian
 * fixed-size fields, or by a 32-bit length or count and then the bytes or nested values.
 * frameWithKeyBytes wraps key bytes and a value in a frame that opens with the whole frame's
 * length and ends with a CRC-32 of everything before it. parse walks a file frame by frame,
 * checking each length and checksum before Reader decodes the key and value inside.
 */
#pragma once

// Builds and reads store data files byte by byte, independently of the
// store's own code, so that tests check the file format itself.

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace store_file {

using Json = nlohmann::ordered_json;

// Reflected CRC-32 (polynomial 0xEDB88320, start and final xor all ones), one bit at a time; 0U -
// (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is xored in
// without a branch.
inline std::uint32_t bitwiseCrc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFU;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
    }
    return ~crc;
}

// Low byte first: 50 becomes "\x32\x00\x00\x00".
inline std::string u32(std::uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

// The double's bit pattern is shifted out low byte first, so the bytes are little-endian whatever
// the host's order.
inline std::string f64(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    std::string s;
    for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
    return s;
}

// Tagged values.
inline std::string tNull() { return std::string(1, '\0'); }
// Integers are written as 8-byte doubles under tag 1; Reader::value truncates them back to int64.
inline std::string tInt(double v) { return "\x01" + f64(v); }
inline std::string tDouble(double v) { return "\x02" + f64(v); }
inline std::string tBool(bool v) { return std::string("\x03") + (v ? '\x01' : '\x00'); }
// "ab" becomes "\x04\x02\x00\x00\x00ab".
inline std::string tText(const std::string& s) { return "\x04" + u32(static_cast<std::uint32_t>(s.size())) + s; }
inline std::string tList(const std::vector<std::string>& elements) {
    std::string s = "\x0a" + u32(static_cast<std::uint32_t>(elements.size()));
    for (const auto& e : elements) s += e;
    return s;
}
// Map keys are written as tagged texts, and Reader::value refuses any other key tag.
inline std::string tMap(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string s = "\x0b" + u32(static_cast<std::uint32_t>(entries.size()));
    for (const auto& [k, v] : entries) s += tText(k) + v;
    return s;
}

// The tagged form of a JSON value as the program must write it.
inline std::string tJson(const Json& j) {
    // ordered_json keeps object keys in insertion order, so map entries are written in the order
    // they were given.
    switch (j.type()) {
    case Json::value_t::null: return tNull();
    case Json::value_t::boolean: return tBool(j.get<bool>());
    case Json::value_t::number_integer: return tInt(static_cast<double>(j.get<std::int64_t>()));
    case Json::value_t::number_unsigned: return tInt(static_cast<double>(j.get<std::uint64_t>()));
    case Json::value_t::number_float: return tDouble(j.get<double>());
    case Json::value_t::string: return tText(j.get<std::string>());
    case Json::value_t::array: {
        std::vector<std::string> elements;
        for (const auto& e : j) elements.push_back(tJson(e));
        return tList(elements);
    }
    case Json::value_t::object: {
        std::vector<std::pair<std::string, std::string>> entries;
        for (auto it = j.begin(); it != j.end(); ++it) entries.emplace_back(it.key(), tJson(it.value()));
        return tMap(entries);
    }
    // The remaining kinds (binary, discarded) have no tagged form.
    default: throw std::logic_error("no tagged form");
    }
}

// A whole frame: length, key, value (empty: a deletion), checksum.
inline std::string frameWithKeyBytes(const std::string& keyBytes, const std::string& value) {
    const std::string body = keyBytes + value;
    // The length counts itself and the checksum: a text key "ab" with no value has a 4-byte body,
    // so its length is 4 + 4 + 4 = 12.
    std::string head = u32(static_cast<std::uint32_t>(4 + body.size() + 4)) + body;
    return head + u32(bitwiseCrc32(head));
}
inline std::string frame(const std::string& key, const std::string& value) {
    // Kind 1 marks a text key, followed by a one-byte length and the key's bytes.
    return frameWithKeyBytes(std::string("\x01") + static_cast<char>(key.size()) + key, value);
}
inline std::string frame(const std::string& key, const Json& value) { return frame(key, tJson(value)); }
inline std::string intKeyFrame(std::uint32_t key, const std::string& value) {
    // Kind 0 marks an integer key, written as a 32-bit word.
    return frameWithKeyBytes(std::string(1, '\0') + u32(key), value);
}

struct Frame {
    std::size_t offset = 0;
    std::size_t length = 0;
    int keyKind = -1;
    std::string key;
    bool deletion = false;
    Json value;
    std::size_t valueEnd = 0;  // offset of the value's end inside the frame
};

// Reads little-endian fields from b between pos and end; need throws when fewer than n bytes
// remain, so a value can never run into the checksum that follows it.
class Reader {
public:
    Reader(const std::string& b, std::size_t pos, std::size_t end) : _b(b), _pos(pos), _end(end) {}
    std::size_t pos() const { return _pos; }
    unsigned char byte() {
        need(1);
        return static_cast<unsigned char>(_b[_pos++]);
    }
    std::uint32_t word() {
        need(4);
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(_b[_pos + i])) << (8 * i);
        _pos += 4;
        return v;
    }
    double real() {
        need(8);
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= std::uint64_t(static_cast<unsigned char>(_b[_pos + i])) << (8 * i);
        _pos += 8;
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    std::string bytes(std::size_t n) {
        need(n);
        std::string s = _b.substr(_pos, n);
        _pos += n;
        return s;
    }
    // Only the tags the program writes.
    Json value() {
        const unsigned char tag = byte();
        switch (tag) {
        case 0: return nullptr;
        // Tag 1 holds an integer as a double; trunc drops any fraction before the conversion to
        // int64.
        case 1: return static_cast<std::int64_t>(std::trunc(real()));
        case 2: return real();
        case 3: return byte() != 0;
        case 4: return bytes(word());
        case 10: {
            Json list = Json::array();
            for (std::uint32_t n = word(); n > 0; --n) list.push_back(value());
            return list;
        }
        case 11: {
            Json map = Json::object();
            for (std::uint32_t n = word(); n > 0; --n) {
                if (byte() != 4) throw std::runtime_error("map key is not a text");
                const std::string key = bytes(word());
                map[key] = value();
            }
            return map;
        }
        default: throw std::runtime_error("tag the program never writes: " + std::to_string(tag));
        }
    }

private:
    void need(std::size_t n) const {
        if (_end - _pos < n) throw std::runtime_error("value runs past its frame");
    }
    const std::string& _b;
    std::size_t _pos;
    std::size_t _end;
};

// Every frame of a file the program wrote; throws unless the file parses to
// its end with good checksums.
inline std::vector<Frame> parse(const std::string& file) {
    std::vector<Frame> frames;
    std::size_t pos = 0;
    while (pos < file.size()) {
        // Fewer than 8 bytes cannot hold both the length and the checksum.
        if (file.size() - pos < 8) throw std::runtime_error("torn frame at " + std::to_string(pos));
        Reader head(file, pos, file.size());
        const std::uint32_t length = head.word();
        // A length under 8 could not cover its own word and the checksum; one past the file's end
        // belongs to a torn frame.
        if (length < 8 || length > file.size() - pos) throw std::runtime_error("bad length at " + std::to_string(pos));
        const std::size_t crcAt = pos + length - 4;
        Reader crc(file, crcAt, file.size());
        if (bitwiseCrc32(file.substr(pos, length - 4)) != crc.word()) {
            throw std::runtime_error("bad checksum at " + std::to_string(pos));
        }
        Frame f;
        f.offset = pos;
        f.length = length;
        // The body reader stops at the checksum, so keys and values are bounded by their frame.
        Reader r(file, pos + 4, crcAt);
        f.keyKind = r.byte();
        if (f.keyKind == 1) {
            f.key = r.bytes(r.byte());
        } else {
            f.key = std::to_string(r.word());
        }
        // A frame whose key is followed straight by the checksum has no value and is read as a
        // deletion.
        f.deletion = r.pos() == crcAt;
        if (!f.deletion) f.value = r.value();
        f.valueEnd = r.pos();
        frames.push_back(std::move(f));
        pos += length;
    }
    return frames;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The last value of each key, as a reader of the file sees it.
inline Json lastRecord(const std::vector<Frame>& frames, const std::string& key) {
    // Null both when the key never appears and when its latest frame is a deletion.
    Json last;
    for (const auto& f : frames) {
        if (f.key == key) last = f.deletion ? Json() : f.value;
    }
    return last;
}

}  // namespace store_file
