#pragma once

#include <QRegularExpression>
#include <QValidator>

class QLineEdit;

// The filter of the pools page's worker input: of what the operator types
// or pastes, only the characters matching [\d.A-z{}] are kept (digits, ".",
// "{", "}" and the range from "A" to "z"), and no more than the field has
// room for up to 128 characters. Text already in the field stays as it is,
// so a worker name read from a miner is shown and kept unchanged.
class WorkerInputValidator : public QValidator {
    Q_OBJECT
public:
    static constexpr int maxLength = 128;

    // Installs itself on the field (which owns it).
    explicit WorkerInputValidator(QLineEdit* field);

    State validate(QString& input, int& pos) const override;
    // Puts a text into the field unfiltered.
    void setTextAsIs(const QString& text);

    static bool accepts(QChar character);

private:
    QLineEdit* _field;
    QString _accepted;
};
