/*
 * Converts a cgminer reply to a JSON object. Text starting with '{' is parsed as JSON, text
 * starting with STATUS is split into key=value pairs, and anything else is wrapped under
 * raw_response. When the JSON parse fails with a syntax error, the text goes through a chain of
 * textual repairs and is parsed once more. Those repairs use countCharacter and the regex helpers
 * to find unbalanced quotes, braces and brackets outside string literals.
 */
#include "toolkit_services/repositories/cgminer/cgminer_reply_decoder.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <stdexcept>
#include <string>
#include <unordered_map>

#include "toolkit_services/dto/miner/cgminer/cgminer_json_reader.h"
#include "toolkit_services/util/bounded_json_parser.h"

namespace {

using Json = nlohmann::ordered_json;

// Counts the characters ch that stand alone as a user-perceived character,
// so one followed by a combining mark does not count.
qsizetype countCharacter(const QString& text, QChar ch) {
    // Pure ASCII text has no combining marks, so a plain count is enough.
    bool ascii = true;
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) return text.count(ch);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != ch) continue;
        finder.setPosition(i);
        // The character must start a grapheme and the next position must start another; for
        // example, a '"' followed by U+0301 is not counted.
        if (!finder.isAtBoundary()) continue;
        finder.setPosition(i + 1);
        if (finder.isAtBoundary()) ++count;
    }
    return count;
}

// Matches a last member left incomplete (a comma, a quoted key, then at most a colon, an opening
// quote and a word), plus any closers after it, at the end of the text.
const QRegularExpression& danglingMember() {
    static const QRegularExpression re(QStringLiteral("(, ?\"[\\w ]*\":?\"?\\w*)[}\\]]*\\z"));
    return re;
}
const QRegularExpression& trailingSeparator() {
    static const QRegularExpression re(QStringLiteral("[.,] ?\\z"));
    return re;
}
const QRegularExpression& quotedString() {
    static const QRegularExpression re(QStringLiteral("\"[^\"]*\""));
    return re;
}
const QRegularExpression& bracketStretch() {
    static const QRegularExpression re(QStringLiteral("\\[[^\\]]*\\]"));
    return re;
}
const QRegularExpression& braceStretch() {
    static const QRegularExpression re(QStringLiteral("\\{[^\\}]*\\}"));
    return re;
}

}  // namespace

Json CgminerReplyDecoder::handleJsonConversion(const QString& text) {
    try {
        return decodeData(text);
    } catch (const nlohmann::json::parse_error&) {
        return decodeData(tryToFixJson(text));
    }
}

Json CgminerReplyDecoder::decodeData(const QString& text) {
    if (text.startsWith(u'{')) {
        qsizetype end = text.size();
        while (end > 0 && text[end - 1].unicode() == 0) --end;
        const QByteArray utf8 = text.left(end).toUtf8();
        Json value = BoundedJsonParser::parse(utf8);
        if (!value.is_object()) throw std::invalid_argument("cgminer reply is not a JSON object");
        return value;
    }
    if (text.startsWith(QStringLiteral("STATUS"))) return decodePlainText(text);
    Json raw = Json::object();
    raw["raw_response"] = CgminerJsonReader::toStd(text);
    return raw;
}

Json CgminerReplyDecoder::decodePlainText(const QString& text) {
    Json entry = Json::object();
    Json::object_t::Container& members = entry.get_ref<Json::object_t&>();
    // A repeated key keeps its first place and takes the last value; the
    // index spares a search through every earlier piece.
    std::unordered_map<std::string, std::size_t> index;
    const QStringList pieces = text.split(u',');
    for (const QString& piece : pieces) {
        const qsizetype eq = piece.indexOf(u'=');
        // A piece without '=' becomes a key with an empty value.
        const QString key = eq < 0 ? piece : piece.left(eq);
        const QString value = eq < 0 ? QString() : piece.mid(eq + 1);
        Json parsed;
        if (auto number = CgminerJsonReader::parseInteger(value)) {
            parsed = *number;
        } else {
            parsed = CgminerJsonReader::toStd(value);
        }
        std::string k = CgminerJsonReader::toStd(key);
        // For example, "A=1,B=2,A=3" leaves A first, with the value parsed from 3, and B second.
        const auto [it, added] = index.try_emplace(k, members.size());
        if (added) {
            members.emplace_back(std::move(k), std::move(parsed));
        } else {
            members[it->second].second = std::move(parsed);
        }
    }
    Json result = Json::object();
    result["STATUS"] = Json::array({std::move(entry)});
    return result;
}

QString CgminerReplyDecoder::tryToFixJson(const QString& text) {
    QString fixed = text;
    fixed.replace(QStringLiteral("}{"), QStringLiteral("},{"));

    // An odd quote count means a string was cut short, so it is closed first.
    if (countCharacter(fixed, u'"') % 2 != 0) fixed.append(u'"');

    // For example, {"a":1,"b gets its closing quote above, then loses ,"b" here, leaving {"a":1 to
    // be closed below.
    fixed.remove(danglingMember());
    fixed.remove(trailingSeparator());

    QString skeleton = fixed;
    // Removing string literals keeps braces and brackets inside values out of the counts.
    skeleton.remove(quotedString());

    qsizetype braces = countCharacter(skeleton, u'{') - countCharacter(skeleton, u'}');
    qsizetype brackets = countCharacter(skeleton, u'[') - countCharacter(skeleton, u']');

    skeleton.remove(bracketStretch());
    skeleton.remove(braceStretch());
    // Closed [..] and {..} stretches are stripped once; if no '{' remains, a ']' is appended
    // before any '}'.
    bool listFirst = !skeleton.contains(u'{');

    // Example: [{"a":1 gives braces 1, brackets 1 and listFirst false, so '}' and then ']' are
    // appended, giving [{"a":1}]. Each append flips which closer comes next.
    while (!(braces <= 0 && brackets < 1)) {
        if (listFirst && brackets > 0) {
            fixed.append(u']');
            --brackets;
            listFirst = false;
        } else if (braces > 0) {
            fixed.append(u'}');
            --braces;
            listFirst = true;
        } else {
            listFirst = !listFirst;
        }
    }
    return fixed;
}
