#pragma once

#include <QCoroTask>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

#include <vector>

#include "toolkit/view/component/app_page.h"
#include "toolkit_services/util/stream_subscription.h"

class CheckedSettingsCubit;
class CloneLayoutCheckboxCubit;
class Navigator;
class QPushButton;

// The page "Clone settings": the cloneable settings of one QuorrelOS miner
// as a tree of ticked entries, the layout option, the target addresses, and
// the button that closes the page with the map of the ticked entries (with
// "layout" last when the layout goes along). Leaving by the back action
// gives none. With targets of another model the cooling, overclock and misc
// settings of "miner" are left out and a warning says so.
//
// The button is disabled while the result would hold no value at all
// (nothing ticked and no layout), so an empty clone is never started.
//
//   auto map = co_await SettingsToCloneScreen::open(navigator, cloneable, layout, mismatch, ips);
//
// Object names: "settingsToCloneScreen", "cloneTree", "cloneLayoutRow",
// "cloneLayoutCheck", "cloneModelWarning", "cloneTargets", "cloneButton";
// the rows "cloneRow:<path>", their boxes "cloneCheck:<path>".
class SettingsToCloneScreen : public AppPage {
    Q_OBJECT
public:
    // Throws an AppException when the map holds a null or a list.
    SettingsToCloneScreen(nlohmann::ordered_json settings, std::optional<nlohmann::ordered_json> layout,
                          bool modelMismatch, QStringList ips, QWidget* parent = nullptr);
    ~SettingsToCloneScreen() override;

    // Pushes the page and gives its result.
    static QCoro::Task<std::optional<nlohmann::ordered_json>> open(Navigator* navigator,
                                                                    nlohmann::ordered_json settings,
                                                                    std::optional<nlohmann::ordered_json> layout,
                                                                    bool modelMismatch, QStringList ips);

    // Without "cooling", "overclock" and "misc" under a "miner" map.
    static nlohmann::ordered_json cleanCoolingOverclockMisc(nlohmann::ordered_json map);
    // Whether a JSON value holds a text, number or boolean anywhere.
    static bool holdsValue(const nlohmann::ordered_json& value);

    // The map the button would close the page with.
    nlohmann::ordered_json result() const;
    // The settings the tree shows (cleaned for another model).
    const nlohmann::ordered_json& settings() const { return _settings; }

private:
    void updateButton();
    void onClone();

    nlohmann::ordered_json _settings;
    std::unique_ptr<CheckedSettingsCubit> _checked;
    std::unique_ptr<CloneLayoutCheckboxCubit> _layout;
    QPushButton* _button = nullptr;
    std::vector<StreamSubscription> _subscriptions;
};
