/*
 * Parses JSON through nlohmann's SAX interface into an ordered_json value, checking a nesting
 * limit and a value budget as events arrive rather than after the tree is built.
 * BoundedJsonParser::parse hands a BoundedBuilder to sax_parse; each scalar event goes through put
 * and each container start through open, and both charge the value count before place stores the
 * value under the open container on top of the frame stack. key() picks the slot that the next
 * value fills, so a repeated key overwrites its earlier value in place. Syntax errors return
 * through parse_error with a message shortened by excerpt.
 */
#include "toolkit_services/util/bounded_json_parser.h"

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "toolkit_services/exceptions/json_depth_exception.h"
#include "toolkit_services/exceptions/json_size_exception.h"

namespace {

using Json = BoundedJsonParser::Json;
using Object = Json::object_t;
using Members = Object::Container;

// Objects with more members than this look keys up in a hash index.
constexpr std::size_t indexedFrom = 16;

// Builds the value from the parser's events, as nlohmann's own DOM builder
// does, with a nesting limit, a budget of values and a key index for large
// objects.
class BoundedBuilder {
public:
    explicit BoundedBuilder(BoundedJsonParser::Limits limits) : _limits(limits) {}

    // The whole parsed value: a top-level scalar itself or the outermost container; parse moves it
    // out once sax_parse returns.
    Json result;

    bool null() { return put(nullptr); }
    bool boolean(bool value) { return put(value); }
    bool number_integer(Json::number_integer_t value) { return put(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return put(value); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return put(value); }
    bool string(Json::string_t& value) { return put(std::move(value)); }
    bool binary(Json::binary_t& value) { return put(Json::binary(std::move(value))); }

    bool start_object(std::size_t) { return open(Json::value_t::object); }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    // Points _member at the slot the following value event fills: the existing member's value for
    // a repeated key, else a new null member appended at the end.
    bool key(Json::string_t& name) {
        Frame& frame = _stack.back();
        Members& members = frame.value->get_ref<Object&>();
        // The index is built once, from every member so far, when a key arrives at an object
        // already holding 16 members; after that each key costs one hash lookup instead of a scan.
        if (!frame.index && members.size() >= indexedFrom) {
            frame.index = std::make_unique<std::unordered_map<std::string, std::size_t>>();
            for (std::size_t i = 0; i < members.size(); ++i) frame.index->emplace(members[i].first, i);
        }
        if (frame.index) {
            // try_emplace both looks the key up and records a new key's position, which is
            // members.size() because the emplace_back below appends it there.
            const auto [it, added] = frame.index->try_emplace(name, members.size());
            if (!added) {
                _member = &members[it->second].second;
                return true;
            }
        } else {
            for (auto& member : members) {
                if (member.first == name) {
                    _member = &member.second;
                    return true;
                }
            }
        }
        members.emplace_back(std::move(name), nullptr);
        _member = &members.back().second;
        return true;
    }

    // Throws rather than returning false, so parse never returns for a text with a syntax error.
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) {
        // The library's text quotes the whole offending token, which may be most of the input.
        std::string what = error.what();
        // Keeps only the detail after the first ": ", cut to 200 bytes; create() builds a fresh
        // message around it with the same id and position.
        if (const auto start = what.find(": "); start != std::string::npos) what.erase(0, start + 2);
        throw Json::parse_error::create(error.id, position, BoundedJsonParser::excerpt(what, 2 * BoundedJsonParser::excerptLength),
                                        nullptr);
    }

private:
    struct Frame {
        Json* value;
        std::unique_ptr<std::unordered_map<std::string, std::size_t>> index;
    };

    // Where the next value goes; a container stays where it is while it is open.
    template <typename V>
    Json* place(V&& value) {
        if (_stack.empty()) {
            result = Json(std::forward<V>(value));
            return &result;
        }
        Json& parent = *_stack.back().value;
        if (parent.is_array()) {
            auto& items = parent.get_ref<Json::array_t&>();
            items.emplace_back(std::forward<V>(value));
            return &items.back();
        }
        *_member = Json(std::forward<V>(value));
        return _member;
    }

    void count() {
        // Every value counts, containers included: with the default 262144 the 262145th value
        // throws.
        if (++_values > _limits.values) {
            throw JsonSizeException("JSON text of more than " + std::to_string(_limits.values) + " values");
        }
    }

    template <typename V>
    bool put(V&& value) {
        count();
        place(std::forward<V>(value));
        return true;
    }

    bool open(Json::value_t type) {
        count();
        // The stack holds only open containers, so the outermost one opens at size 0; with depth
        // 2, [[1]] parses but the third "[" of [[[]]] throws.
        if (_stack.size() >= _limits.depth) {
            throw JsonDepthException("JSON nested deeper than " + std::to_string(_limits.depth) + " levels");
        }
        // place(type) stores an empty container of that type and the frame keeps its address; the
        // key index starts empty.
        _stack.push_back(Frame{place(type), nullptr});
        return true;
    }

    bool close() {
        // sax_parse sends an end event only after its matching start, so the stack is not empty
        // here.
        _stack.pop_back();
        return true;
    }

    BoundedJsonParser::Limits _limits;
    std::vector<Frame> _stack;
    Json* _member = nullptr;
    std::size_t _values = 0;
};

}  // namespace

BoundedJsonParser::Json BoundedJsonParser::parse(const char* begin, const char* end, Limits limits) {
    BoundedBuilder builder(limits);
    // sax_parse is strict by default, so text after the value is a syntax error too.
    Json::sax_parse(begin, end, &builder);
    return std::move(builder.result);
}

std::string BoundedJsonParser::excerpt(std::string_view text, std::size_t length) {
    if (text.size() <= length) return std::string(text);
    std::size_t cut = length;
    // Not inside a multi-byte character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "...";
}

QString BoundedJsonParser::excerpt(const QString& text, qsizetype length) {
    if (text.size() <= length) return text;
    qsizetype cut = length;
    // Length counts UTF-16 units; a low surrogate at the cut means its high surrogate would end
    // the prefix, so that one is dropped too to keep the pair whole.
    if (cut > 0 && text[cut].isLowSurrogate()) --cut;
    return text.left(cut) + QStringLiteral("...");
}
