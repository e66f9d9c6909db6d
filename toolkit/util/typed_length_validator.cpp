/*
 * Limits how many characters an edit may add to a QLineEdit, trimming the inserted part instead of
 * refusing the whole edit. The field's last text is tracked as _accepted, and validate() compares
 * the proposed input against it.
 */
#include "toolkit/util/typed_length_validator.h"

#include "toolkit/util/inserted_span.h"

#include <QLineEdit>

#include <algorithm>

TypedLengthValidator::TypedLengthValidator(QLineEdit* field, int limit)
    : QValidator(field), _field(field), _limit(limit), _accepted(field->text()) {
    field->setValidator(this);
    connect(field, &QLineEdit::textChanged, this, [this](const QString& text) { _accepted = text; });
}

void TypedLengthValidator::setTextAsIs(const QString& text) {
    _accepted = text;
    _field->setText(text);
}

QValidator::State TypedLengthValidator::validate(QString& input, int& pos) const {
    const qsizetype newSize = input.size();
    if (newSize <= _limit) return Acceptable;
    const auto [head, tail, insertedSize] = InsertedSpan::between(_accepted, input);
    if (insertedSize <= 0) return Acceptable;
    // With limit 5, 4 characters outside the inserted span and 3 inserted, kept is 1 and 2
    // characters are dropped; the cursor moves back by those 2.
    const qsizetype kept = std::max<qsizetype>(0, _limit - (newSize - insertedSize));
    // Nothing removed and nothing fits: the edit is undone.
    if (kept == 0 && newSize - insertedSize == _accepted.size()) return Invalid;
    const qsizetype dropped = insertedSize - kept;
    if (pos >= head + insertedSize) {
        pos -= static_cast<int>(dropped);
    } else if (pos > head + kept) {
        pos = static_cast<int>(head + kept);
    }
    input = input.left(head) + input.mid(head, kept) + input.right(tail);
    return Acceptable;
}
