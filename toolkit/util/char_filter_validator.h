#pragma once

#include <QRegularExpression>
#include <QValidator>

// A validator that keeps only the characters its pattern accepts: a typed or
// pasted text loses every refused character instead of being refused whole.
// The pattern matches one character ("[\\d.]"). setText() passes through it too.
class CharFilterValidator : public QValidator {
    Q_OBJECT
public:
    explicit CharFilterValidator(const QString& characterPattern, QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;

    // The text with every refused character removed.
    QString filtered(const QString& text) const;

private:
    QRegularExpression _character;
};
