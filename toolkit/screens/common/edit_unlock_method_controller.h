#pragma once

#include <QString>

#include <optional>

#include "toolkit_services/models/common/unlock_method.h"
#include "toolkit_services/util/stream_subject.h"

// The editing state of the unlock method of one miner type: whether it has
// one ("Enabled"), its kind and its login and password (or API key) texts.
// Main thread only.
class EditUnlockMethodController {
public:
    explicit EditUnlockMethodController(const std::optional<UnlockMethod>& method = std::nullopt);
    EditUnlockMethodController(const EditUnlockMethodController&) = delete;
    EditUnlockMethodController& operator=(const EditUnlockMethodController&) = delete;

    StreamSubject<bool> enabledStream;
    StreamSubject<UnlockTypeEnum> typeStream;
    StreamSubject<QString> loginController;
    StreamSubject<QString> passwordController;

    // Enabled when there is a method; its kind, else password; its texts, else empty.
    void setUnlockSettings(const std::optional<UnlockMethod>& method);
    // None while unticked; else a new method of the kind with both texts as
    // they stand (empty texts included, the login also for kinds without a
    // login field).
    std::optional<UnlockMethod> getUpdatedValue() const;

    void dispose();
};
