#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "toolkit_services/models/network_range/network_range.h"
#include "toolkit_services/util/stream_subject.h"

class AppTextField;
class QLineEdit;
class QPushButton;

// The range field of the ranges page: a large text field ("Network addresses
// range") that keeps only digits and ". : ~ -", with the button "Scan". Enter
// submits the field's text, "Scan" the latest text. A submitted text that
// makes a valid range (start, end and the address cap) is handed on as a
// range in use and clears the error; any failure shows its text under the
// field. The field keeps its text either way.
//
// Object names: "rangeInput" (line edit), "rangeInputError", "scanButton".
class RangeInput : public QWidget {
    Q_OBJECT
public:
    explicit RangeInput(std::function<void(NetworkRange)> onRangeSubmitted, QWidget* parent = nullptr);

    // The latest text of the field.
    StreamSubject<QString> userInput;
    StreamSubject<std::optional<QString>> errorStream;

    QLineEdit* lineEdit() const;
    void handleSubmission(const QString& text);

private:
    std::function<void(NetworkRange)> _onRangeSubmitted;
    AppTextField* _field;
    QPushButton* _scan;
};
