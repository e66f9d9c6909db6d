#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

#include "toolkit/view/dialog/app_dialog.h"

// A question with the answers "Yes" and "No", in this order, as a dialog
// that a tap beside it closes. "Yes" gives true, "No" false; a tap beside
// the dialog (or Escape) gives no answer. "No" is its default button and
// has the focus when it opens, so a stray Enter or Space deletes nothing.
//
// Object names: "yesNoDialog", "yesNoMessage", "yesButton", "noButton".
class YesNoDialog : public AppDialog {
    Q_OBJECT
public:
    explicit YesNoDialog(QString message, QWidget* parent = nullptr);

    const QString& message() const { return _message; }

    // Asks over the window of `context` and gives the answer once it closes.
    static QCoro::Task<std::optional<bool>> ask(QWidget* context, QString message);

private:
    // The result code of "No" (QDialog::Rejected is no answer).
    static constexpr int kNo = 2;

    QString _message;
};
