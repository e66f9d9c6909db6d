/*
 * Shows the platform file dialog to open a file, save one or pick a directory, and returns the
 * chosen path through an awaitable task. The three public methods only choose a Kind for ask().
 * ask() configures a QFileDialog, records the first selected path when the dialog is accepted, and
 * awaits DialogRunner::run.
 */
#include "toolkit/util/qt_file_dialogs.h"

#include <QApplication>
#include <QFileDialog>

#include "toolkit/util/dialog_runner.h"

QCoro::Task<std::optional<QString>> QtFileDialogs::openFile(QString title, QString filter) {
    return ask(Kind::open, std::move(title), std::move(filter));
}

QCoro::Task<std::optional<QString>> QtFileDialogs::saveFile(QString title, QString filter) {
    return ask(Kind::save, std::move(title), std::move(filter));
}

QCoro::Task<std::optional<QString>> QtFileDialogs::pickDirectory(QString title) {
    return ask(Kind::directory, std::move(title), QString());
}

QCoro::Task<std::optional<QString>> QtFileDialogs::ask(Kind kind, QString title, QString filter) {
    // Without a set parent, the dialog falls back to the active window, which may be null.
    QWidget* parent = _parent ? _parent.data() : QApplication::activeWindow();
    auto* dialog = new QFileDialog(parent, title);
    dialog->setObjectName(QStringLiteral("fileDialog"));
    switch (kind) {
        case Kind::open:
            dialog->setFileMode(QFileDialog::ExistingFile);
            dialog->setAcceptMode(QFileDialog::AcceptOpen);
            break;
        case Kind::save:
            dialog->setFileMode(QFileDialog::AnyFile);
            dialog->setAcceptMode(QFileDialog::AcceptSave);
            break;
        case Kind::directory:
            dialog->setFileMode(QFileDialog::Directory);
            dialog->setOption(QFileDialog::ShowDirsOnly);
            break;
    }
    if (!filter.isEmpty()) dialog->setNameFilter(filter);
    QString chosen;
    // The lambda captures the local by reference; the local lives in the coroutine frame across
    // the co_await below.
    QObject::connect(dialog, &QFileDialog::accepted, dialog, [dialog, &chosen] {
        const QStringList files = dialog->selectedFiles();
        if (!files.isEmpty()) chosen = files.first();
    });
    const auto code = co_await DialogRunner::run(dialog);
    // A missing code, any result other than Accepted, or an empty selection all become nullopt.
    if (!code || *code != QDialog::Accepted || chosen.isEmpty()) co_return std::nullopt;
    co_return chosen;
}
