#pragma once

#include <QLabel>

#include "toolkit_services/util/stream_subscription.h"

class FieldErrorCubit;

// The red line under an input that shows its FieldErrorCubit's message, and
// is empty while there is none. It follows the holder while both live (the
// holder may go first). Starts from the holder's current message.
class FieldErrorText : public QLabel {
    Q_OBJECT
public:
    explicit FieldErrorText(FieldErrorCubit& holder, QWidget* parent = nullptr);

private:
    void showMessage(const std::optional<QString>& message);

    StreamSubscription _subscription;
};
