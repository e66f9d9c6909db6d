/*
 * Splits a template into literal and key parts by scanning for brace pairs from left to right.
 */
#include "toolkit_services/util/insertions_packer_part.h"

#include "toolkit_services/util/insertions_packer_error.h"

std::vector<InsertionsPackerPart> InsertionsPackerPart::parseAll(const QString& templ) {
    // A template with no "{" is a single literal part, even when it is empty.
    if (!templ.contains(u'{')) return {InsertionsPackerPart{false, templ}};

    std::vector<InsertionsPackerPart> parts;
    QString rest = templ;
    // Each round takes the literal before the next "{" and the key up to the following "}":
    // "a{x}b" gives "a" and key x here, then "b" after the loop.
    while (rest.contains(u'{')) {
        const qsizetype open = rest.indexOf(u'{');
        if (open > 0) parts.push_back({false, rest.left(open)});
        const QString afterOpen = rest.mid(open + 1);
        const qsizetype close = afterOpen.indexOf(u'}');
        if (close < 0) {
            throw InsertionsPackerError{QStringLiteral("A lack of \"}\" curly bracket")};
        }
        parts.push_back({true, afterOpen.left(close)});
        rest = afterOpen.mid(close + 1);
    }
    // A "}" left after the last insertion has no opening brace.
    if (rest.contains(u'}')) {
        throw InsertionsPackerError{QStringLiteral("Redundant \"}\" curly bracket ")};
    }
    if (!rest.isEmpty()) parts.push_back({false, rest});
    return parts;
}
