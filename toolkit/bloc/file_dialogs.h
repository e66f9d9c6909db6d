#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

// The platform's file dialogs, as the window's pages and holders use them.
// The window implements it with QFileDialog (opened with open(), never
// exec()); tests with a fake that answers at once. Every call gives the chosen
// path, or nullopt when the operator cancels. Main thread only.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    // One existing file. `filter` as QFileDialog takes it ("CSV (*.csv)"); empty: any file.
    virtual QCoro::Task<std::optional<QString>> openFile(QString title, QString filter = {}) = 0;
    // A file to write (it may exist).
    virtual QCoro::Task<std::optional<QString>> saveFile(QString title, QString filter = {}) = 0;
    // An existing directory.
    virtual QCoro::Task<std::optional<QString>> pickDirectory(QString title) = 0;
};
