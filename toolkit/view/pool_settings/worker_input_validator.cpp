/*
 * Filters what is inserted into a worker field while leaving the text already there untouched. The
 * constructor installs the validator and copies each text the field reports into _accepted.
 * validate() compares the proposed input with that baseline, keeps only accepted inserted
 * characters up to the room left under maxLength, and moves the cursor to match.
 */
#include "toolkit/view/pool_settings/worker_input_validator.h"

#include "toolkit/util/inserted_span.h"

#include <QLineEdit>

#include <algorithm>

WorkerInputValidator::WorkerInputValidator(QLineEdit* field)
    : QValidator(field), _field(field), _accepted(field->text()) {
    field->setValidator(this);
    // Every change, typed or set from code, becomes the baseline the next edit is compared with.
    connect(field, &QLineEdit::textChanged, this, [this](const QString& text) { _accepted = text; });
}

bool WorkerInputValidator::accepts(QChar character) {
    static const QRegularExpression allowed(QRegularExpression::anchoredPattern(QStringLiteral("[\\d.A-z{}]")));
    return allowed.match(QString(character)).hasMatch();
}

QValidator::State WorkerInputValidator::validate(QString& input, int& pos) const {
    const qsizetype newSize = input.size();
    const auto [head, tail, insertedSize] = InsertedSpan::between(_accepted, input);
    // Deletions and unchanged text pass as they are.
    if (insertedSize <= 0) return Acceptable;
    // Room is what maxLength leaves beside the text that was already there: with 125 old
    // characters, 3 more fit.
    const qsizetype room = std::max<qsizetype>(0, maxLength - (newSize - insertedSize));
    QString kept;
    qsizetype keptBeforeCursor = 0;
    for (qsizetype i = 0; i < insertedSize; ++i) {
        const QChar c = input.at(head + i);
        if (!accepts(c) || kept.size() >= room) continue;
        kept.append(c);
        if (head + i < pos) ++keptBeforeCursor;
    }
    if (kept.size() == insertedSize) return Acceptable;
    const qsizetype removed = insertedSize - kept.size();
    // A cursor after the insertion moves back by the dropped count; one inside it lands after the
    // kept characters that preceded it.
    if (pos >= head + insertedSize) {
        pos -= static_cast<int>(removed);
    } else if (pos > head) {
        pos = static_cast<int>(head + keptBeforeCursor);
    }
    input = input.left(head) + kept + input.right(tail);
    return Acceptable;
}

void WorkerInputValidator::setTextAsIs(const QString& text) {
    _accepted = text;
    _field->setText(text);
}
