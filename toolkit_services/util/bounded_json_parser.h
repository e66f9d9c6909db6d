#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// Parses every JSON text that comes from outside the program: device answers,
// the pages' embedded objects, settings files. Copying, dumping and comparing
// a JSON value recurse once per nesting level, so a text nested deeper than
// maxDepth is refused here, before any such use. Each parsed value costs
// about a hundred bytes whatever its length in the text ("{}" is two), so a
// text of more than maxValues values is refused too. Objects are built in time
// linear in their member count (the ordered object type alone looks every
// new key up one by one). Any thread.
class BoundedJsonParser {
public:
    using Json = nlohmann::ordered_json;

    // Far above any device record (none comes near 64 levels).
    static constexpr std::size_t maxDepth = 512;
    // Values of every kind, containers included, repeated keys' values too.
    // Far above any device record or file (the largest hold a few thousand),
    // and a hostile text costs some tens of MiB at most.
    static constexpr std::size_t maxValues = 262144;
    // The most of a text that an error message quotes.
    static constexpr std::size_t excerptLength = 100;

    // The bounds of a parse: every caller takes the defaults but the tests
    // of the bounds themselves.
    struct Limits {
        std::size_t depth = maxDepth;
        std::size_t values = maxValues;
    };

    // Throws nlohmann::json::parse_error for a syntax error (its message
    // quotes at most excerptLength bytes of the text), JsonDepthException
    // for a text nested deeper than maxDepth and JsonSizeException for one of
    // more than maxValues values. A repeated key keeps its first place and
    // takes the last value.
    static Json parse(const char* begin, const char* end, Limits limits);
    static Json parse(const char* begin, const char* end) { return parse(begin, end, Limits{}); }
    static Json parse(std::string_view text, Limits limits) {
        return parse(text.data(), text.data() + text.size(), limits);
    }
    static Json parse(const QByteArray& text) { return parse(text.constData(), text.constData() + text.size()); }
    static Json parse(std::string_view text) { return parse(text.data(), text.data() + text.size()); }
    static Json parse(const QString& text) { return parse(text.toUtf8()); }

    // At most `length` bytes of the UTF-8 text, cut at a character boundary,
    // with "..." when it was cut.
    static std::string excerpt(std::string_view text, std::size_t length = excerptLength);
    static QString excerpt(const QString& text, qsizetype length = excerptLength);
};
