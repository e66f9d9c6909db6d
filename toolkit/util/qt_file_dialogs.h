#pragma once

#include <QPointer>
#include <QWidget>

#include "toolkit/bloc/file_dialogs.h"

// The platform's file dialogs through QFileDialog, opened window-modally with
// open() over `parent` and awaited (never exec()). A dialog closed any other
// way than by choosing counts as cancelled.
class QtFileDialogs : public FileDialogs {
public:
    explicit QtFileDialogs(QWidget* parent = nullptr) : _parent(parent) {}

    void setParent(QWidget* parent) { _parent = parent; }

    QCoro::Task<std::optional<QString>> openFile(QString title, QString filter = {}) override;
    QCoro::Task<std::optional<QString>> saveFile(QString title, QString filter = {}) override;
    QCoro::Task<std::optional<QString>> pickDirectory(QString title) override;

private:
    enum class Kind { open, save, directory };
    QCoro::Task<std::optional<QString>> ask(Kind kind, QString title, QString filter);

    QPointer<QWidget> _parent;
};
