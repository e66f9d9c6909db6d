#pragma once

#include <QDialog>
#include <QPointer>

#include <QCoroTask>

#include <optional>
#include <type_traits>
#include <vector>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The frame of the window's dialogs: a title, the content, and a row of
// text buttons at the bottom right in the order they are added (never
// re-ordered by the platform). Opened with open() and awaited with run();
// Escape closes it as a refusal. Every dialog is a window of its own, with
// the dialog role and its title (or, without one, its text) as its
// accessible name.
//
// A dialog that a tap outside closes (OutsideTap::closes) has no window
// frame and leaves its window free for that tap: a see-through backdrop
// over the window takes the click and closes the dialog with
// QDialog::Rejected. Any other dialog is window-modal.
//
// Its buttons are auto-default (as everywhere in the window): Enter presses
// the focused button, and where no button has the focus, the default one:
// the last button added (the accepting one, at the right end), unless
// setDefaultButton() chose another. Texts are shown plain (never as rich
// text).
//
// Object names: "dialogTitle", "dialogContent" (of setContentText),
// "dialogBackdrop" (the backdrop of a dialog that a tap outside closes).
class AppDialog : public QDialog {
    Q_OBJECT
public:
    enum class OutsideTap { ignored, closes };

    AppDialog(const QString& title, OutsideTap outsideTap, QWidget* parent);

    void setTitle(const QString& title);
    QString title() const;
    // A plain text under the title.
    void setContentText(const QString& text);
    // Where the dialog's inputs go, between the title and the buttons.
    QVBoxLayout* contentLayout() const { return _content; }
    // A text button at the right end of the button row; it becomes the default button.
    QPushButton* addButton(const QString& text, const QString& objectName);
    // The button that Enter presses where no button has the focus.
    void setDefaultButton(QPushButton* button);
    QLabel* titleLabel() const { return _title; }
    QLabel* contentLabel() const { return _contentText; }
    // The buttons of the row, in the order they were added.
    const std::vector<QPushButton*>& buttons() const { return _buttonList; }

    // Opens the dialog and completes with its result code when it finishes,
    // or with nothing when it is destroyed first (its parent went away).
    // The dialog deletes itself later once it has finished.
    QCoro::Task<std::optional<int>> run();
    // Runs the dialog and gives its answer() when it was accepted; none when
    // it was refused or destroyed first.
    template <class Dialog, class Answer = std::remove_cvref_t<decltype(std::declval<const Dialog&>().answer())>>
    static QCoro::Task<Answer> answerOf(Dialog* dialog);

    // Opens it: window-modal, or beside a backdrop that a tap on closes it.
    void open() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void updateAccessibleName();

    QLabel* _title;
    QLabel* _contentText = nullptr;
    QVBoxLayout* _content;
    QHBoxLayout* _buttons;
    std::vector<QPushButton*> _buttonList;
    bool _popup;
    QPointer<QWidget> _backdrop;
};

template <class Dialog, class Answer>
QCoro::Task<Answer> AppDialog::answerOf(Dialog* dialog) {
    const QPointer<Dialog> guard(dialog);
    const std::optional<int> code = co_await dialog->run();
    if (guard.isNull() || code != QDialog::Accepted) co_return std::nullopt;
    co_return guard->answer();
}
