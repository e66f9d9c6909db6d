#pragma once

#include <QCoroTask>

#include <cstdint>
#include <optional>

#include "toolkit/view/dialog/app_dialog.h"
#include "toolkit/view/field_error_cubit.h"
#include "toolkit/view/structs/add_api_key.h"

class ApiKeyInput;

// Asks for the API key to remove from the miners. Object names:
// "dialogRemoveApiKey"; the key input's (ApiKeyInput), "dialogCancel", "dialogOk".
class RemoveApiKeyDialog : public AppDialog {
    Q_OBJECT
public:
    class FieldErrApiKeyCubit : public FieldErrorCubit {};

    RemoveApiKeyDialog(int64_t minerCount, const QString& modelLine, QWidget* parent);

    // Checks the key (its error set or cleared); closes the dialog when valid.
    void submit();
    const std::optional<AddApiKey>& answer() const { return _answer; }

    const FieldErrApiKeyCubit& apiKeyError() const { return _apiKeyError; }

private:
    FieldErrApiKeyCubit _apiKeyError;
    ApiKeyInput* _apiKey;
    std::optional<AddApiKey> _answer;
};

// The key as typed with an empty description, or none (Cancel, Escape or a
// tap beside the dialog).
QCoro::Task<std::optional<AddApiKey>> dialogRemoveApiKey(QWidget* parent, int64_t minerCount, QString modelLine);
