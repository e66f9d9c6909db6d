#pragma once

#include <QLineEdit>

class QAction;

// A text input for a password or an API key: its characters are hidden
// behind "•" until the operator reveals them with the eye at its right end
// (the action "revealSecret"; a second press hides them again). No
// autocorrection or suggestions, no copy of the hidden text.
class SecretLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit SecretLineEdit(QWidget* parent = nullptr);

    bool isRevealed() const { return echoMode() == QLineEdit::Normal; }
    void setRevealed(bool revealed);
    QAction* revealAction() const { return _reveal; }

private:
    QAction* _reveal;
};
