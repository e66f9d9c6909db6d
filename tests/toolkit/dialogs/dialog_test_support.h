#pragma once

#include <QApplication>
#include <QCoroTask>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <optional>

#include "tests/support/test_support.h"

// Helpers for tests that drive the window's dialogs (offscreen).
namespace dialog_test {

// The outcome of a dialog function started by a test.
template <typename T>
struct Pending {
    std::optional<T> value;
    bool done = false;
};

template <typename T>
QCoro::Task<void> keep(QCoro::Task<T> task, std::shared_ptr<Pending<T>> pending) {
    pending->value.emplace(co_await std::move(task));
    pending->done = true;
}

// Starts the dialog function; the test answers the dialog, then waits for `done`.
template <typename T>
std::shared_ptr<Pending<T>> start(QCoro::Task<T> task) {
    auto pending = std::make_shared<Pending<T>>();
    auto running = keep(std::move(task), pending);
    Q_UNUSED(running);
    return pending;
}

inline QCoro::Task<void> keepVoid(QCoro::Task<void> task, std::shared_ptr<Pending<bool>> pending) {
    co_await std::move(task);
    pending->value = true;
    pending->done = true;
}

inline std::shared_ptr<Pending<bool>> startVoid(QCoro::Task<void> task) {
    auto pending = std::make_shared<Pending<bool>>();
    auto running = keepVoid(std::move(task), pending);
    Q_UNUSED(running);
    return pending;
}

// The visible top-level dialog with that object name, or nullptr.
inline QDialog* shownDialog(const QString& name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->objectName() == name) return qobject_cast<QDialog*>(widget);
    }
    return nullptr;
}

// Waits for the dialog to be shown.
inline QDialog* waitForDialog(const QString& name) {
    QDialog* found = nullptr;
    test_support::spinUntil([&] { return (found = shownDialog(name)) != nullptr; });
    return found;
}

// Any visible top-level dialog (of any name), or nullptr.
inline QDialog* anyShownDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog != nullptr && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

inline QString labelText(const QWidget* root, const QString& name) {
    auto* label = root->findChild<QLabel*>(name);
    return label != nullptr ? label->text() : QStringLiteral("<no %1>").arg(name);
}

inline void clickButton(QWidget* root, const QString& name) {
    auto* button = root->findChild<QPushButton*>(name);
    if (button != nullptr) QTest::mouseClick(button, Qt::LeftButton);
}

inline QLineEdit* input(QWidget* root, const QString& name) { return root->findChild<QLineEdit*>(name); }

// Types into an input as the operator would (it takes the focus first).
inline void type(QWidget* root, const QString& name, const QString& text) {
    if (auto* edit = input(root, name)) {
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }
}

// A click on the window beside the dialog, through the platform's window
// (so that a popup sees it).
inline void clickBeside(QWidget* window) {
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

}  // namespace dialog_test
