#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

#include "toolkit/screens/common/overlay_card_dialog.h"

// A modal question with the answers "Yes" and "No", in this order. "Yes"
// gives true, "No" false; a click beside the card (or Escape) gives no answer.
// The focus starts on "No", so a stray Enter or Space deletes nothing.
//
// Object names: "yesNoDialog", "yesNoMessage", "yesButton", "noButton".
class YesNoDialog : public OverlayCardDialog {
    Q_OBJECT
public:
    explicit YesNoDialog(QString message, QWidget* parent = nullptr);

    const QString& message() const { return _message; }

    // Shows the question over the window of `context` and gives the answer once it closes.
    static QCoro::Task<std::optional<bool>> ask(QWidget* context, QString message);

private:
    QString _message;
};
