#pragma once

#include <QCoroTask>

#include <cstdint>
#include <optional>

#include "toolkit/view/dialog/app_dialog.h"
#include "toolkit/view/field_error_cubit.h"
#include "toolkit/view/structs/add_api_key.h"

class ApiKeyInput;
class QLineEdit;

// Asks for an API key and its description to add to the miners. Object
// names: "dialogAddApiKey"; the key input's (ApiKeyInput), "descriptionInput",
// "descriptionError", "dialogCancel", "dialogOk".
class AddApiKeyDialog : public AppDialog {
    Q_OBJECT
public:
    class FieldErrApiKeyCubit : public FieldErrorCubit {};
    class FieldErrDescriptionCubit : public FieldErrorCubit {};

    AddApiKeyDialog(int64_t minerCount, const QString& modelLine, QWidget* parent);

    // Checks both inputs (each error set or cleared); closes the dialog when
    // neither has one.
    void submit();
    const std::optional<AddApiKey>& answer() const { return _answer; }

    const FieldErrApiKeyCubit& apiKeyError() const { return _apiKeyError; }
    const FieldErrDescriptionCubit& descriptionError() const { return _descriptionError; }

private:
    FieldErrApiKeyCubit _apiKeyError;
    FieldErrDescriptionCubit _descriptionError;
    ApiKeyInput* _apiKey;
    QLineEdit* _description;
    std::optional<AddApiKey> _answer;
};

// The key as typed and the trimmed description, or none (Cancel, Escape or a
// tap beside the dialog).
QCoro::Task<std::optional<AddApiKey>> dialogAddApiKey(QWidget* parent, int64_t minerCount, QString modelLine);
