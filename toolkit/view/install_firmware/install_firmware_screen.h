#pragma once

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

#include "toolkit/view/component/app_page.h"
#include "toolkit_services/models/tasks/implementations/install_firmware_task/install_fw_force_model_enum.h"
#include "toolkit_services/util/stream_subject.h"
#include "toolkit_services/util/stream_subscription.h"

class FileDialogs;
class Miner;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The page "Install firmware": the firmware folder, name, version, number of
// threads, SSH port and forced model of an install on the given stock
// Antminers. "Install firmware" builds the install task (its parallel limit
// is the number of threads) and hands it to the task service without waiting,
// then closes the page; missing or unreadable inputs open the "Not enough
// data" dialog instead. An SSH port that reads but lies outside 1 to 65535
// starts nothing either: "Port must be from 1 to 65535" shows under its field
// (also when the field loses focus). The inputs are remembered for the next
// opening whenever the page closes.
//
// Object names: "installFirmwareScreen", "installFolderPath",
// "installSelectFolder", "installFirmwareName", "installFirmwareVersion",
// "installThreads", "installSshPort", "installSshPortError",
// "installMinerModel", "installTargets", "installFirmwareButton".
class InstallFirmwareScreen : public AppPage {
    Q_OBJECT
public:
    // Without file dialogs the page opens the platform's over itself.
    InstallFirmwareScreen(std::vector<std::shared_ptr<Miner>> miners, std::shared_ptr<FileDialogs> dialogs = nullptr,
                          QWidget* parent = nullptr);
    ~InstallFirmwareScreen() override;

    static QString folderPickerTitle();
    static QString detectAutomaticallyText();
    // The message under the SSH port field: none unless the text reads as an
    // integer outside 1 to 65535.
    static std::optional<QString> portError(const QString& text);

    // Asks for the folder; a cancelled picker keeps the folder.
    QCoro::Task<void> _onSelectFirmwaresFolder();
    // Starts the install, or shows why it cannot start.
    QCoro::Task<void> _onInstallFirmware();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void remember() const;
    void showFolder(const std::optional<QString>& folder);
    // Shows or clears the port message; true when there is one.
    bool checkPort();

    std::vector<std::shared_ptr<Miner>> _miners;
    std::shared_ptr<FileDialogs> _dialogs;
    StreamSubject<std::optional<QString>> _firmwaresDir;
    StreamSubject<std::optional<InstallFwForceModelEnum>> _minerModel;
    QLineEdit* _nameController = nullptr;
    QLineEdit* _versionController = nullptr;
    QLineEdit* _threadsController = nullptr;
    QLineEdit* _portController = nullptr;
    QLabel* _portError = nullptr;
    QLabel* _folderLabel = nullptr;
    QComboBox* _modelBox = nullptr;
    bool _starting = false;
    StreamSubscription _folderSubscription;
};
