#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "toolkit_services/util/stream_subject.h"

// The model of one validated text field: its text, the error shown under it
// and the validator that gives that error. The view writes typed text into
// textController and calls validate() when the field loses focus (and on
// Enter). Main thread only.
class AppInputController {
public:
    // The error text of a field text; nullopt: valid.
    using Validator = std::function<std::optional<QString>(const QString& text)>;

    explicit AppInputController(Validator validator, QString initialText = QString());
    AppInputController(const AppInputController&) = delete;
    AppInputController& operator=(const AppInputController&) = delete;

    // The editable text.
    StreamSubject<QString> textController;
    // The error shown under the field; nullopt: none.
    StreamSubject<std::optional<QString>> errorStream;
    const Validator validator;

    const QString& text() const { return textController.value(); }
    // Sets the text, then validates it.
    void setText(QString text);
    // Publishes the validator's verdict on the current text on errorStream;
    // returns it.
    std::optional<QString> validate();
    // Closes the subjects.
    void dispose();
};
