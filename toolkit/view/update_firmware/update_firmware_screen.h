#pragma once

#include <QCoroTask>

#include <memory>
#include <vector>

#include "toolkit/view/component/app_page.h"
#include "toolkit_services/util/stream_subscription.h"

class FileDialogs;
class Miner;
class PickedUserFileCubit;
class QLabel;
class TaskTreadCountCubit;
class UserFileErrCubit;

// The page "Update firmware": the firmware archive (a click on the file box,
// or Space or Enter while it has the focus, picks it), its error line, the thread count and the button that starts
// the update of the given miners through the miners service, without
// waiting, and closes the page. The file is checked when it is picked and
// again when the update starts: it must exist, be readable, be named
// "*.tar.gz" and not be empty; only its path is kept.
//
// Object names: "updateFirmwareScreen", "updateFileBox", "updateFileIcon",
// "updateFileName", "updateFileError", "updateFirmwareButton" (and the
// thread count's).
class UpdateFirmwareScreen : public AppPage {
    Q_OBJECT
public:
    // Without file dialogs the page opens the platform's over itself.
    UpdateFirmwareScreen(std::vector<std::shared_ptr<Miner>> miners, std::shared_ptr<FileDialogs> dialogs = nullptr,
                         QWidget* parent = nullptr);
    ~UpdateFirmwareScreen() override;

    // Asks for the file and checks it.
    QCoro::Task<void> pickFirmWareFile();
    // Starts the update when a good file is picked; else nothing.
    void updateFirmWare();

    // The first miner's model as the miners table shows it.
    QString modelText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showFile();

    std::vector<std::shared_ptr<Miner>> _miners;
    std::shared_ptr<FileDialogs> _dialogs;
    std::unique_ptr<PickedUserFileCubit> _pickedFile;
    std::unique_ptr<UserFileErrCubit> _fileError;
    std::unique_ptr<TaskTreadCountCubit> _threads;
    QWidget* _fileBox = nullptr;
    QLabel* _fileIcon = nullptr;
    QLabel* _fileName = nullptr;
    bool _started = false;
    std::vector<StreamSubscription> _subscriptions;
};
