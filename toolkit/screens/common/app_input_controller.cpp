/*
 * Keeps a field's text and its current error in two subjects. setText re-runs the validator every
 * time, and validate publishes an error only when it differs from the last one.
 */
#include "toolkit/screens/common/app_input_controller.h"

AppInputController::AppInputController(Validator validator, QString initialText)
    : textController(std::move(initialText)), errorStream(std::nullopt), validator(std::move(validator)) {}

void AppInputController::setText(QString text) {
    textController.add(std::move(text));
    validate();
}

std::optional<QString> AppInputController::validate() {
    // A missing validator makes every text valid.
    std::optional<QString> error = validator ? validator(text()) : std::nullopt;
    // Unchanged errors are not re-added, so followers are not woken when the verdict stays the
    // same.
    if (error != errorStream.value()) errorStream.add(error);
    return error;
}

void AppInputController::dispose() {
    textController.close();
    errorStream.close();
}
