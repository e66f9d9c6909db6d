#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

class FileDialogs;

// One firmware archive picked on disk. Only its path is kept: the archive is
// read by the upload itself, never held in memory here.
struct PickedUserFile {
    // The part of the path after its last "/" (the whole path without one).
    QString name;
    // The path of the file on disk.
    QString file;

    static PickedUserFile fromPath(const QString& path);
    bool operator==(const PickedUserFile&) const = default;
};

// Whether the file exists, is a file and can be opened for reading.
bool isReadableUserFile(const QString& path);

// Asks for one file with the title and the filter "*.tar.gz"; none when the
// dialog is cancelled or the file cannot be read.
QCoro::Task<std::optional<PickedUserFile>> pickFirmwareFile(std::shared_ptr<FileDialogs> dialogs, QString title);

// "Firmware file name has to match pattern \"*.tar.gz\"" when the name does
// not end with ".tar.gz" (letter case counts), else "File is empty" when the
// file on disk is empty, else none.
std::optional<QString> validateUserFirmwareFile(const PickedUserFile& file);
