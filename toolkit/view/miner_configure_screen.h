#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>
#include <vector>

#include "toolkit/view/component/app_page.h"
#include "toolkit/view/miner_group_state.h"
#include "toolkit/view/select_miners_cubit.h"
#include "toolkit_services/services/miners_task_service/miners_task_service.h"
#include "toolkit_services/util/stream_subscription.h"

class FileDialogs;
class Miner;
class MinersService;
class MinerSettingsDelegate;
class MinerSettingsModel;
class QComboBox;
class QLabel;
class QListView;
class QPushButton;
class QToolButton;

// The "Configure miners" page: six filters, the ticked miners, fourteen
// operations over the ticked miners that the filters show, a refresh of all
// known miners, and per QuorrelOS row the cloning of its settings. It never
// talks to a device: every operation is one call of the miners service with
// the IP texts of the selection taken when the button is pressed, started
// and not awaited. On an empty selection every operation does nothing but
// "Install firmware", which says that no stock Antminer is selected.
//
// The selection and the filters live with the page; the miners are those
// handed over when it opened (the service's objects, so rows show refreshed
// readings). Rows show the errors of the last task of the history when it
// is a miners task. From the keyboard the list is one Tab stop: Up and Down
// pick a row, Space ticks it, Enter clones its settings (QuorrelOS rows).
//
// Object names: "minerConfigureScreen"; filters "filterMinerType",
// "filterInstallType", "filterPlatform", "filterFirmware", "filterProfile",
// "filterStatus"; "selectionCount", "selectAll", "selectNone"; the list
// "minerList"; the operations "actionUpdateFirmware", "actionInstallFirmware",
// "actionRemoveFirmware", "actionChangePassword", "actionAddApiKey",
// "actionRemoveApiKey", "actionChangePools", "actionPause", "actionResume",
// "actionRestart", "actionReboot", "actionFindMinerStart",
// "actionFindMinerStop", "actionResetAutotune"; "refreshButton"; the dialog
// "dialogCantInstall".
class MinerConfigureScreen : public AppPage {
    Q_OBJECT
public:
    // The file dialogs go to the firmware pages (which open the platform's without them).
    explicit MinerConfigureScreen(std::vector<std::shared_ptr<Miner>> miners,
                                  std::shared_ptr<FileDialogs> fileDialogs = nullptr, QWidget* parent = nullptr);
    ~MinerConfigureScreen() override;

    SelectedMinersCubit& selection() { return *_cubit; }
    MinerSettingsModel* model() const { return _model; }
    QListView* minerList() const { return _list; }
    MinerSettingsDelegate* rowDelegate() const { return _delegate; }

    // The label of a filter option.
    static QString optionLabel(const QString& anyLabel, const MinerGroupState::Option& option, bool capitalized);

    // The clone of a row's QuorrelOS settings to the selection (its button).
    QCoro::Task<void> cloneFrom(std::shared_ptr<Miner> source);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A confirmed operation: the dialog's title and the two pieces of its
    // message around the count, and the miners-service call (the service's
    // coroutines keep the service alive while they run).
    struct ConfirmedOperation {
        QString title;
        QString before;
        QString after;
        QCoro::Task<void> (*run)(MinersService& service, std::vector<QString> ips);
    };

    QWidget* buildTopRow();
    QWidget* buildActions();
    QPushButton* addAction(QWidget* bar, const QString& text, const QString& objectName);
    void showState(const MinerGroupState& state);
    void showHistory(const MinersTaskService::History& history);
    void placeRefreshButton();

    // The selection as the operations take it.
    std::vector<std::shared_ptr<Miner>> selectedMiners() const;
    static std::vector<QString> ipsOf(const std::vector<std::shared_ptr<Miner>>& miners);
    static QString modelLine(const std::vector<std::shared_ptr<Miner>>& miners);

    QCoro::Task<void> runConfirmed(ConfirmedOperation operation);
    QCoro::Task<void> changePassword();
    QCoro::Task<void> addApiKey();
    QCoro::Task<void> removeApiKey();
    QCoro::Task<void> installFirmware();
    void updateFirmware();
    QCoro::Task<void> changePools();
    void refresh();

    std::unique_ptr<SelectedMinersCubit> _cubit;
    std::shared_ptr<FileDialogs> _fileDialogs;
    MinerSettingsModel* _model = nullptr;
    MinerSettingsDelegate* _delegate = nullptr;
    QListView* _list = nullptr;
    QWidget* _listViewport = nullptr;
    std::vector<QComboBox*> _filters;
    QLabel* _count = nullptr;
    QToolButton* _refresh = nullptr;
    // Declared after what their handlers touch.
    StreamSubscription _stateSubscription;
};
