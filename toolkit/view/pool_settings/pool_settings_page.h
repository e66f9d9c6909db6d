#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

#include "toolkit/view/component/app_page.h"
#include "toolkit/view/pool_settings/change_pools_target.h"
#include "toolkit_services/models/tasks/implementations/change_pools_task/pool_change.h"
#include "toolkit_services/models/miners/base/miner_pool.h"

class Navigator;

// The page "Configure pools": the help on worker-name patterns, one row per
// pool slot and the apply button, which closes the page with copies of the
// three slots once all of them validate (else it does nothing: each row
// shows its message). Leaving by the back action gives none and keeps the
// edits in the slots. With the pools of the one selected miner, the page
// shows in slot k that miner's k-th pool where it has one, over the slot, but
// never stores it there: an opening over several miners shows only what the
// operator chose and typed (PoolRow).
//
//   auto target = co_await PoolSettingsPage::open(navigator, count, model, pools);
//
// Object names: "poolSettingsPage", "poolHelp", "poolApply" (and the rows').
class PoolSettingsPage : public AppPage {
    Q_OBJECT
public:
    PoolSettingsPage(int minersCount, QString modelLine, std::optional<std::vector<MinerPool>> pools,
                     QWidget* parent = nullptr);

    // Pushes the page and gives its result.
    static QCoro::Task<std::optional<ChangePoolsTarget>> open(Navigator* navigator, int minersCount, QString modelLine,
                                                              std::optional<std::vector<MinerPool>> pools);

    static QString helpText();

private:
    void apply();

    // What the rows show and the result is made of.
    std::vector<PoolChange> _slots;
};
