#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class FieldErrorCubit;
class QLabel;
class SecretLineEdit;

// The "Api Key" input of the API key dialogs: only the letters A to Z, a to z
// and the digits 0 to 9 are kept (typed or pasted), masked with a reveal
// control, a length counter against 32 that never cuts longer input, and the
// line of its error holder under it. Each change clears the error.
//
// Object names: "apiKeyInput", "apiKeyCounter", "apiKeyError".
class ApiKeyInput : public QWidget {
    Q_OBJECT
public:
    ApiKeyInput(FieldErrorCubit& error, QWidget* parent);

    SecretLineEdit* input() const { return _input; }
    QString text() const;

    // The message for a key as typed, or none for a valid one.
    static std::optional<QString> validate(const QString& key);

private:
    SecretLineEdit* _input;
    QLabel* _counter;
};
