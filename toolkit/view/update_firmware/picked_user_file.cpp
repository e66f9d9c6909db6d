/*
 * Picks and checks a firmware archive by path. fromPath splits off the displayed name,
 * pickFirmwareFile asks the dialogs and drops choices that cannot be read, and
 * validateUserFirmwareFile checks the name's ending and the size on disk.
 */
#include "toolkit/view/update_firmware/picked_user_file.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

#include "toolkit/bloc/file_dialogs.h"

PickedUserFile PickedUserFile::fromPath(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // For "/tmp/fw.tar.gz" the name is "fw.tar.gz" and the file is the whole path.
    return {slash < 0 ? path : path.mid(slash + 1), path};
}

bool isReadableUserFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) return false;
    QFile file(path);
    // Only the outcome of opening matters; the QFile closes when it goes out of scope.
    return file.open(QIODevice::ReadOnly);
}

QCoro::Task<std::optional<PickedUserFile>> pickFirmwareFile(std::shared_ptr<FileDialogs> dialogs, QString title) {
    if (!dialogs) co_return std::nullopt;
    const std::optional<QString> path =
        co_await dialogs->openFile(std::move(title), QStringLiteral("Firmware archive (*.tar.gz)"));
    if (!path || !isReadableUserFile(*path)) co_return std::nullopt;
    co_return PickedUserFile::fromPath(*path);
}

std::optional<QString> validateUserFirmwareFile(const PickedUserFile& file) {
    if (!file.name.endsWith(QStringLiteral(".tar.gz"), Qt::CaseSensitive)) {
        return QStringLiteral("Firmware file name has to match pattern \"*.tar.gz\"");
    }
    // A size of 0 or less reads as empty.
    if (QFileInfo(file.file).size() <= 0) return QStringLiteral("File is empty");
    return std::nullopt;
}
