/*
 * Shows and edits the thread count with two radio buttons and a digit field, all kept in step with
 * TaskTreadCountCubit. Clicks, presses on the field and edits change the cubit first and then call
 * showCount. showCount copies the shared text into the field and sets the read-only state and the
 * checked option from the count. The listen subscription repeats that for every published count,
 * and the select handler the cubit calls from setAndSelect fills, focuses and selects the field.
 */
#include "toolkit/view/update_firmware/tread_count_input.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "toolkit/util/char_filter_validator.h"
#include "toolkit/view/update_firmware/task_tread_count_cubit.h"

TreadCountInput::TreadCountInput(TaskTreadCountCubit& count, QWidget* parent) : QWidget(parent), _count(count) {
    setObjectName(QStringLiteral("treadCountInput"));
    setFixedWidth(400);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QLabel(QStringLiteral("Threads amount to update firmware:"), this);
    heading->setObjectName(QStringLiteral("threadsHeading"));
    QFont font = heading->font();
    font.setPixelSize(16);
    heading->setFont(font);
    column->addWidget(heading);

    _infinite = new QRadioButton(QStringLiteral("Infinite"), this);
    _infinite->setObjectName(QStringLiteral("threadsInfinite"));
    column->addWidget(_infinite);

    auto* second = new QHBoxLayout;
    _limited = new QRadioButton(this);
    _limited->setObjectName(QStringLiteral("threadsLimited"));
    // The option's title is the field beside it.
    _limited->setAccessibleName(QStringLiteral("Limited thread amount"));
    second->addWidget(_limited);
    auto* fieldColumn = new QVBoxLayout;
    fieldColumn->setSpacing(2);
    auto* label = new QLabel(QStringLiteral("Thread amount"), this);
    QFont small = label->font();
    small.setPixelSize(12);
    label->setFont(small);
    fieldColumn->addWidget(label);
    _field = new QLineEdit(this);
    _field->setObjectName(QStringLiteral("threadsAmount"));
    label->setBuddy(_field);
    // Digits only and at most 5 of them, so the largest count typed is 99999 and no sign can be
    // entered.
    _field->setValidator(new CharFilterValidator(QStringLiteral("[0-9]"), _field));
    _field->setMaxLength(5);
    _field->setInputMethodHints(Qt::ImhDigitsOnly);
    // The filter is needed because a read-only field still receives mouse presses.
    _field->installEventFilter(this);
    fieldColumn->addWidget(_field);
    second->addLayout(fieldColumn, 1);
    column->addLayout(second);

    // The group makes the two options exclusive.
    auto* group = new QButtonGroup(this);
    group->addButton(_infinite);
    group->addButton(_limited);

    _count.setSelectHandler([this] {
        // The text is set only when it differs, so the selection below covers the current text.
        if (_field->text() != TaskTreadCountCubit::text()) _field->setText(TaskTreadCountCubit::text());
        _field->setFocus();
        _field->selectAll();
    });
    showCount(_count.state());
    connect(_infinite, &QRadioButton::clicked, this, [this] {
        _count.set(0);
        showCount(0);
    });
    connect(_limited, &QRadioButton::clicked, this, [this] {
        // A click on the option already chosen keeps the count.
        if (_count.state() != 0) return;
        _count.setAndSelect();
        showCount(_count.state());
    });
    connect(_field, &QLineEdit::textEdited, this, &TreadCountInput::onEdited);
    _subscription = _count.listen([this](const int& value) { showCount(value); });
}

bool TreadCountInput::eventFilter(QObject* watched, QEvent* event) {
    // While the count is 0 a press on the field switches to a count of 1, selected, and the press
    // itself is consumed.
    if (watched == _field && event->type() == QEvent::MouseButtonPress && _count.state() == 0) {
        _count.setAndSelect();
        showCount(_count.state());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TreadCountInput::onEdited(const QString& text) {
    bool read = false;
    // "007" reads as 7, set writes "7" and showCount replaces the field text, so the zeros vanish;
    // "0" chooses Infinite and empties the text; an empty field fails to parse and becomes 1,
    // selected.
    const int value = text.toInt(&read);
    if (read) {
        _count.set(value);
    } else {
        _count.setAndSelect();
    }
    showCount(_count.state());
}

void TreadCountInput::showCount(int count) {
    const QString& text = TaskTreadCountCubit::text();
    // Setting only on difference keeps the cursor where the operator is typing.
    if (_field->text() != text) _field->setText(text);
    _field->setReadOnly(count == 0);
    _infinite->setChecked(count == 0);
    _limited->setChecked(count != 0);
    // Focus is moved only when the widget is shown and the field lacks it.
    if (count != 0 && isVisible() && !_field->hasFocus()) _field->setFocus();
}
