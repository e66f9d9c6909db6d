#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit_services/util/stream_subject.h"

class AppInputController;
class CharFilterValidator;
class TypedLengthValidator;
class QLabel;
class QLineEdit;

// A labelled text field bound to a controller's subjects: the label above,
// the line edit with its hint, then the error text (shown while there is one)
// and an optional helper line. A character filter drops every typed or pasted
// character it refuses. The validate action runs when the field loses focus,
// on Enter and when editing completes.
//
// The label is the line edit's buddy, so the field is named by it; a field
// whose label alone is ambiguous on its page (four "Display timeout") takes
// a name of its own (setFieldName). The error and the helper line are its
// accessible description.
//
// Object names: the line edit takes `name`, the error label name + "Error",
// the helper line name + "Helper", the field itself name + "Field".
class AppTextField : public QWidget {
    Q_OBJECT
public:
    explicit AppTextField(const QString& name, const QString& label = QString(), QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return _edit; }
    QLabel* label() const { return _label; }
    QLabel* errorLabel() const { return _error; }
    QLabel* helperLabel() const { return _helper; }

    void setLabelText(const QString& text);
    // The accessible name of the line edit, in place of the label's text.
    void setFieldName(const QString& name);
    void setHint(const QString& hint);
    // A line under the field (empty: none).
    void setHelperText(const QString& text);
    // Keeps only the characters matching the one-character pattern ("[\\d.]").
    void setCharacterFilter(const QString& characterPattern);
    // Masks the text (passwords, keys).
    void setMasked(bool masked);
    // Typing and pasting stop at `length` characters; an "n/length" counter
    // when asked. A longer text from the bound subject is shown whole (its
    // counter over the limit) and typing can only shorten it. Not together
    // with a character filter.
    void setMaxLength(int length, bool showCounter);
    void setTextFont(const QFont& font);

    // Keeps the owner of the bound subjects alive as long as this field.
    void keepAlive(std::shared_ptr<void> owner);
    // Two-way binding of the text: each value of the subject is shown, each
    // change of the text is written back. The subject's owner must be kept
    // alive (keepAlive) as long as the field.
    void bindText(StreamSubject<QString>& text);
    // The subject's text is shown under the field; none hides it.
    void bindError(StreamSubject<std::optional<QString>>& error);
    void setOnValidate(std::function<void()> validate);
    // Text, error and validate() of the controller, kept alive.
    void bind(std::shared_ptr<AppInputController> controller);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runValidate();
    void updateCounter();
    void updateDescription();

    QLabel* _label;
    QLineEdit* _edit;
    QLabel* _error;
    QLabel* _helper;
    QLabel* _counter = nullptr;
    CharFilterValidator* _filter = nullptr;
    TypedLengthValidator* _lengthLimit = nullptr;
    std::function<void()> _validate;
    std::vector<std::shared_ptr<void>> _owners;
};
