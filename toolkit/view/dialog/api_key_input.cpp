/*
 * Builds the API key field used by the add and remove key dialogs, with its label, masked input, a
 * length counter and an error line bound to a caller-owned error holder. The static validate()
 * does not read the widget; the dialogs pass it the widget's text on submit.
 */
#include "toolkit/view/dialog/api_key_input.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "toolkit/app/app_theme.h"
#include "toolkit/util/char_filter_validator.h"
#include "toolkit/view/component/field_error_text.h"
#include "toolkit/view/component/secret_line_edit.h"
#include "toolkit/view/field_error_cubit.h"

namespace {
// The one length shared by the counter's limit and the exact-length check in validate().
constexpr int kKeyLength = 32;
}

ApiKeyInput::ApiKeyInput(FieldErrorCubit& error, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    auto* label = new QLabel(QStringLiteral("Api Key"), this);
    label->setFont(AppTheme::bodySmall());
    layout->addWidget(label);

    _input = new SecretLineEdit(this);
    _input->setObjectName(QStringLiteral("apiKeyInput"));
    label->setBuddy(_input);
    // Input is kept to the one character class per character, whether typed or pasted, but its
    // length is not capped.
    _input->setValidator(new CharFilterValidator(QStringLiteral("[A-Za-z0-9]"), _input));
    layout->addWidget(_input);

    auto* under = new QHBoxLayout;
    auto* errorLine = new FieldErrorText(error, this);
    errorLine->setObjectName(QStringLiteral("apiKeyError"));
    under->addWidget(errorLine, 1);
    _counter = new QLabel(this);
    _counter->setObjectName(QStringLiteral("apiKeyCounter"));
    _counter->setFont(AppTheme::bodySmall());
    under->addWidget(_counter, 0, Qt::AlignTop | Qt::AlignRight);
    layout->addLayout(under);

    // Recomputed on every change; for example five typed characters show "5/32".
    auto count = [this] { _counter->setText(QStringLiteral("%1/%2").arg(_input->text().size()).arg(kKeyLength)); };
    count();
    // The error holder is captured by reference, so it must outlive this widget; the dialogs keep
    // it as a member.
    connect(_input, &QLineEdit::textChanged, this, [count, &error] {
        count();
        error.cleanErr();
    });
}

QString ApiKeyInput::text() const { return _input->text(); }

// The cases are checked in order: empty gives the holder's empty-error text, 32 characters are
// then matched against the pattern, and any other length gets the length message. For example, 31
// characters give the length message, and 32 characters with a "-" give "Api Key invalid".
std::optional<QString> ApiKeyInput::validate(const QString& key) {
    static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z0-9]{32}$"));
    if (key.isEmpty()) return FieldErrorCubit::emptyErrorText();
    if (key.size() == kKeyLength) {
        if (pattern.match(key).hasMatch()) return std::nullopt;
        return QStringLiteral("Api Key invalid");
    }
    return QStringLiteral("Api Key have to be 32 char len");
}
