/*
 * Holds a text field and a Scan button that both submit a range text. Each submission is checked
 * with RangeTextRules::check. A failure goes to errorStream, which the field is bound to show. A
 * success clears the error and passes the callback a new in-use range with an empty description.
 */
#include "toolkit/screens/network_ranges/range_input.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "toolkit/screens/common/app_text_field.h"
#include "toolkit/screens/network_ranges/range_text_rules.h"

RangeInput::RangeInput(std::function<void(NetworkRange)> onRangeSubmitted, QWidget* parent)
    : QWidget(parent), userInput(QString()), errorStream(std::nullopt), _onRangeSubmitted(std::move(onRangeSubmitted)) {
    setObjectName(QStringLiteral("rangeInputBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 0);
    _field = new AppTextField(QStringLiteral("rangeInput"), QStringLiteral("Network addresses range"), this);
    _field->setHint(QStringLiteral("10.0.0.0-10.0.0.255 or shortening 10.0.0.0-255"));
    _field->setCharacterFilter(QStringLiteral("[\\d.:~-]"));
    QFont big = _field->lineEdit()->font();
    big.setPixelSize(20);
    _field->setTextFont(big);
    _field->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _field->bindText(userInput);
    _field->bindError(errorStream);
    layout->addWidget(_field, 1);
    _scan = new QPushButton(QStringLiteral("Scan"), this);
    _scan->setObjectName(QStringLiteral("scanButton"));
    _scan->setFlat(true);
    layout->addWidget(_scan, 0, Qt::AlignVCenter);

    connect(_field->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { handleSubmission(_field->lineEdit()->text()); });
    connect(_scan, &QPushButton::clicked, this, [this] { handleSubmission(userInput.value()); });
}

QLineEdit* RangeInput::lineEdit() const { return _field->lineEdit(); }

void RangeInput::handleSubmission(const QString& text) {
    const auto checked = RangeTextRules::check(text);
    // An error message stops the submission here. The address count returned on success is not
    // used.
    if (const auto* error = std::get_if<QString>(&checked)) {
        errorStream.add(*error);
        return;
    }
    errorStream.add(std::nullopt);
    // The callback is copied before it is called, and an empty function submits nothing. The
    // NetworkRange constructor parses the same text that check has just accepted.
    if (auto submitted = _onRangeSubmitted) submitted(NetworkRange(text, QString(), true));
}
