#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// Turns the text of a cgminer API reply into a JSON object. Replies come as a
// JSON object (often followed by NUL bytes, sometimes cut short or with glued
// objects) or in the plain-text form "STATUS=S,When=17,...".
class CgminerReplyDecoder {
public:
    // Decodes the reply; a JSON syntax error is retried once on the repaired
    // text. Throws on anything that still cannot be decoded.
    static nlohmann::ordered_json handleJsonConversion(const QString& text);

    // One decoding attempt, without repair. A JSON syntax error is thrown as
    // nlohmann::json::parse_error; a JSON value that is not an object as
    // std::invalid_argument. Text of neither form gives {"raw_response": text}.
    static nlohmann::ordered_json decodeData(const QString& text);

    // The plain-text form: {"STATUS": [one object of every key=value piece]}.
    static nlohmann::ordered_json decodePlainText(const QString& text);

    // Repairs common damage: glued objects, an open string, a dangling member,
    // a trailing "." or ",", and missing closing braces and brackets.
    static QString tryToFixJson(const QString& text);
};
