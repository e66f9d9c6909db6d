#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Miner;
class QWidget;

// What the main window hands to others: the miners-service calls of its
// buttons and the pages and dialogs of other screens. The application object
// fills it; an empty page entry makes its button open nothing (for screens
// that are not there yet).
struct MainScreenActions {
    // "Unlock": the texts of the unlock dialog, none when empty or blank.
    std::function<void(std::optional<QString> apiKey, std::optional<QString> password, bool skipUnlocked)>
        unlockMiners;
    // "Re-scan network": forget the known miners and discover afresh (nothing
    // while a discovery from scratch of the same ranges runs). Ranges the
    // miners service refused are handed over again, to be refused aloud.
    std::function<void()> rediscover;
    std::function<QWidget*()> networkRangesPage;
    // The configure-miners page over the unlocked miners, in table order.
    std::function<QWidget*(std::vector<std::shared_ptr<Miner>> unlocked)> configureMinersPage;
    std::function<QWidget*()> settingsPage;
    // The miners list export, shown from the drawer over `context`.
    std::function<void(QWidget* context)> exportMinersList;
};
