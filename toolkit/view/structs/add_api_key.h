#pragma once

#include <QString>

// The answer of the API key dialogs: the key as typed and its description
// (trimmed; empty from the remove dialog).
struct AddApiKey {
    QString key;
    QString description;

    bool operator==(const AddApiKey&) const = default;
};
