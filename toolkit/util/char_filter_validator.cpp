/*
 * Filters text one character at a time. Each character is matched alone against the anchored
 * pattern; the characters that match are joined, and the cursor moves back by the removed
 * characters that stood before it. The result is always Acceptable.
 */
#include "toolkit/util/char_filter_validator.h"

CharFilterValidator::CharFilterValidator(const QString& characterPattern, QObject* parent)
    : QValidator(parent),
      _character(QRegularExpression::anchoredPattern(characterPattern)) {}

QValidator::State CharFilterValidator::validate(QString& input, int& pos) const {
    QString kept;
    kept.reserve(input.size());
    int keptBeforeCursor = 0;
    for (int i = 0; i < input.size(); ++i) {
        const QString one(input.at(i));
        if (_character.match(one).hasMatch()) {
            kept.append(one);
            if (i < pos) ++keptBeforeCursor;
        }
    }
    input = kept;
    // With pattern "[\\d.]", input "1a2" and cursor 3 become "12" with cursor 2.
    pos = keptBeforeCursor;
    return Acceptable;
}

QString CharFilterValidator::filtered(const QString& text) const {
    QString copy = text;
    // The cursor sits at the end, as if the text had been typed; the position that comes back is
    // thrown away.
    int pos = static_cast<int>(copy.size());
    validate(copy, pos);
    return copy;
}
