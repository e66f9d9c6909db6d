/*
 * Builds a labelled QLineEdit with error, helper and optional counter labels beneath it, and wires
 * it to stream subjects. bindText and bindError show each subject value in the widgets and write
 * edits back. bind does both for an AppInputController, holds the controller in _owners and routes
 * the validate action to it. runValidate is reached from Enter, from editingFinished and from
 * focus-out seen by the event filter. setMaxLength installs a TypedLengthValidator in place of
 * QLineEdit's own limit, and the counter reads that validator's limit.
 */
#include "toolkit/screens/common/app_text_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QVBoxLayout>

#include "toolkit/app/app_colors.h"
#include "toolkit/app/app_theme.h"
#include "toolkit/screens/common/app_input_controller.h"
#include "toolkit/util/char_filter_validator.h"
#include "toolkit/util/typed_length_validator.h"
#include "toolkit/screens/common/subject_binding.h"

AppTextField::AppTextField(const QString& name, const QString& label, QWidget* parent) : QWidget(parent) {
    setObjectName(name + QStringLiteral("Field"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(2);

    _label = new QLabel(label, this);
    _label->setObjectName(name + QStringLiteral("Label"));
    _label->setFont(AppTheme::bodySmall());
    _label->setStyleSheet(AppTheme::labelStyle(AppColors::of(AppColors::blueGrey600)));
    // An empty label is hidden, so no blank row stays above the edit.
    _label->setVisible(!label.isEmpty());
    layout->addWidget(_label);

    _edit = new QLineEdit(this);
    _edit->setObjectName(name);
    // Lets eventFilter see the edit's focus-out and run the validate action.
    _edit->installEventFilter(this);
    _label->setBuddy(_edit);
    layout->addWidget(_edit);

    // The row under the edit holds the error and helper labels stacked on the left. setMaxLength
    // later appends the counter on the right, finding this row as the last item of the outer
    // layout.
    auto* below = new QHBoxLayout;
    below->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    _error = new QLabel(this);
    _error->setObjectName(name + QStringLiteral("Error"));
    _error->setFont(AppTheme::bodySmall());
    _error->setWordWrap(true);
    _error->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::of(AppColors::red700).name()));
    _error->hide();
    texts->addWidget(_error);
    _helper = new QLabel(this);
    _helper->setObjectName(name + QStringLiteral("Helper"));
    _helper->setFont(AppTheme::bodySmall());
    _helper->setWordWrap(true);
    _helper->setStyleSheet(AppTheme::labelStyle(AppColors::of(AppColors::blueGrey600)));
    _helper->hide();
    texts->addWidget(_helper);
    below->addLayout(texts, 1);
    layout->addLayout(below);

    connect(_edit, &QLineEdit::returnPressed, this, &AppTextField::runValidate);
    connect(_edit, &QLineEdit::editingFinished, this, &AppTextField::runValidate);
}

void AppTextField::setLabelText(const QString& text) {
    _label->setText(text);
    _label->setVisible(!text.isEmpty());
}

void AppTextField::setFieldName(const QString& name) { _edit->setAccessibleName(name); }

void AppTextField::setHint(const QString& hint) { _edit->setPlaceholderText(hint); }

void AppTextField::setHelperText(const QString& text) {
    _helper->setText(text);
    _helper->setVisible(!text.isEmpty());
    updateDescription();
}

void AppTextField::updateDescription() {
    QStringList lines;
    // Uses isHidden rather than isVisible, so the error counts even before the field itself is
    // shown. An error label with empty text adds nothing.
    if (!_error->isHidden() && !_error->text().isEmpty()) lines << _error->text();
    if (!_helper->text().isEmpty()) lines << _helper->text();
    // Empty: the hint describes the field.
    _edit->setAccessibleDescription(lines.join(QStringLiteral(". ")));
}

void AppTextField::setCharacterFilter(const QString& characterPattern) {
    if (_filter == nullptr) {
        _filter = new CharFilterValidator(characterPattern, this);
        _edit->setValidator(_filter);
        return;
    }
    // The new validator is installed before the old one is released. deleteLater defers the old
    // one's destruction until control returns to the event loop.
    auto* old = _filter;
    _filter = new CharFilterValidator(characterPattern, this);
    _edit->setValidator(_filter);
    old->deleteLater();
}

void AppTextField::setMasked(bool masked) { _edit->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal); }

void AppTextField::setMaxLength(int length, bool showCounter) {
    // QLineEdit::setMaxLength() would cut the text already shown.
    if (_lengthLimit == nullptr) {
        // The validator is created on the first call and only retargeted on later calls, so the
        // edit keeps a single length validator.
        _lengthLimit = new TypedLengthValidator(_edit, length);
    } else {
        _lengthLimit->setLimit(length);
    }
    if (showCounter && _counter == nullptr) {
        _counter = new QLabel(this);
        _counter->setObjectName(_edit->objectName() + QStringLiteral("Counter"));
        _counter->setFont(AppTheme::bodySmall());
        _counter->setStyleSheet(AppTheme::labelStyle(AppColors::of(AppColors::blueGrey600)));
        // The counter goes into the last item of the outer layout, which is the row built in the
        // constructor. If that item is not a QHBoxLayout, the counter is created but never placed.
        if (auto* below = qobject_cast<QHBoxLayout*>(layout()->itemAt(layout()->count() - 1)->layout())) {
            below->addWidget(_counter, 0, Qt::AlignRight | Qt::AlignTop);
        }
        // Connected only when the counter is first created, so repeated calls do not stack
        // connections.
        connect(_edit, &QLineEdit::textChanged, this, &AppTextField::updateCounter);
    }
    if (_counter != nullptr) _counter->setVisible(showCounter);
    // Refreshes at once. For example, text "abc" with limit 64 shows "3/64".
    updateCounter();
}

void AppTextField::setTextFont(const QFont& font) { _edit->setFont(font); }

void AppTextField::updateCounter() {
    if (_counter == nullptr) return;
    // _lengthLimit is set here, because the counter is only created in setMaxLength after the
    // validator exists.
    _counter->setText(QStringLiteral("%1/%2").arg(_edit->text().size()).arg(_lengthLimit->limit()));
}

void AppTextField::keepAlive(std::shared_ptr<void> owner) {
    if (owner) _owners.push_back(std::move(owner));
}

void AppTextField::bindText(StreamSubject<QString>& text) {
    // The lambda writes back through this pointer. It stays valid only while the subject's owner
    // lives, which is why the owner must be kept alive with keepAlive.
    StreamSubject<QString>* subject = &text;
    SubjectBinding::follow(this, text, [this](const QString& value) {
        // Equal text is skipped, which ends the echo with the textChanged write-back below and
        // leaves the cursor where it is.
        if (_edit->text() == value) return;
        if (_lengthLimit != nullptr) {
            // Goes through the validator, so a value longer than the limit is shown whole instead
            // of being cut.
            _lengthLimit->setTextAsIs(value);
        } else {
            _edit->setText(value);
        }
    });
    connect(_edit, &QLineEdit::textChanged, this, [subject](const QString& value) {
        // A closed subject is no longer written. The equality check stops the value just shown
        // from being added again.
        if (!subject->isClosed() && subject->value() != value) subject->add(value);
    });
}

void AppTextField::bindError(StreamSubject<std::optional<QString>>& error) {
    SubjectBinding::follow(this, error, [this](const std::optional<QString>& value) {
        _error->setText(value.value_or(QString()));
        // nullopt hides the label. An empty string leaves it visible with no text, and
        // updateDescription then ignores it.
        _error->setVisible(value.has_value());
        updateDescription();
    });
}

void AppTextField::setOnValidate(std::function<void()> validate) { _validate = std::move(validate); }

void AppTextField::bind(std::shared_ptr<AppInputController> controller) {
    if (!controller) return;
    // The validate lambda keeps only this raw pointer. The shared_ptr passed to keepAlive keeps it
    // valid for the field's lifetime.
    AppInputController* raw = controller.get();
    keepAlive(controller);
    bindText(raw->textController);
    bindError(raw->errorStream);
    setOnValidate([raw] { raw->validate(); });
}

void AppTextField::runValidate() {
    // Copies the function before calling it, so the call runs intact even if it replaces
    // _validate.
    if (auto validate = _validate) validate();
}

bool AppTextField::eventFilter(QObject* watched, QEvent* event) {
    // Passes the event on to the base class, so focus handling continues as usual.
    if (watched == _edit && event->type() == QEvent::FocusOut) runValidate();
    return QWidget::eventFilter(watched, event);
}
