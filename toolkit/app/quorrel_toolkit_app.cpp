#include "toolkit/app/quorrel_toolkit_app.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

#include "toolkit/bloc/background_job.h"
#include "toolkit/bloc/miner_list_settings_cubit.h"
#include "toolkit/bloc/miners_cubit.h"
#include "toolkit/bloc/network_ranges_cubit.h"
#include "toolkit/bloc/settings_cubit.h"
#include "toolkit/screens/main/ip_ranges_info.h"
#include "toolkit/screens/main/main_screen.h"
#include "toolkit/screens/miners_export/configure_miners_export_helper.h"
#include "toolkit/screens/network_ranges/edit_network_range.h"
#include "toolkit/screens/network_ranges/network_ranges_hand_over.h"
#include "toolkit/screens/network_ranges/network_ranges_screen.h"
#include "toolkit/screens/settings/settings_screen.h"
#include "toolkit/util/navigator.h"
#include "toolkit/util/overlay_host.h"
#include "toolkit/util/qt_file_dialogs.h"
#include "toolkit_services/exceptions/error_text.h"
#include "toolkit_services/repositories/base/descriptor_reserve.h"
#include "toolkit/view/miner_configure_screen.h"
#include "toolkit_services/services/isolate_service/isolate_service.h"
#include "toolkit_services/services/logging_service/app_logger.h"
#include "toolkit_services/services/logging_service/logging_service.h"
#include "toolkit_services/services/miner_discoverer/miner_discoverer.h"
#include "toolkit_services/services/miners_service/miners_service.h"
#include "toolkit_services/services/miners_task_service/miners_task_service.h"
#include "toolkit_services/services/notification_service/notification_service.h"
#include "toolkit_services/util/detach.h"
#include "toolkit_services/services/settings_service/settings_service.h"

namespace {

std::vector<NetworkRange> latestRangeValues(const NetworkRangesCubit& ranges) {
    std::vector<NetworkRange> values;
    values.reserve(ranges.latestRanges().size());
    for (const auto& range : ranges.latestRanges()) values.push_back(*range);
    return values;
}

}  // namespace

QuorrelToolkitApp::QuorrelToolkitApp(std::shared_ptr<StateHolders> holders)
    : _holders(std::move(holders)), _fileDialogs(std::make_shared<QtFileDialogs>()) {}

QuorrelToolkitApp::~QuorrelToolkitApp() { dispose(); }

void QuorrelToolkitApp::start() {
    // The main window registers the presenter when it is built, after the
    // stored ranges are handed over: a refusal posted then waits for it.
    NotificationService::instance().holdUntilPresenter();

    // 1. The holders (created and restored on first use).
    auto miners = _holders->miners();
    auto networkRanges = _holders->networkRanges();
    auto settings = _holders->settings();
    networkRanges->setFileDialogs(_fileDialogs);

    // 2-5. The services, in order; the background threads (and the file
    // dialogs' two) take a descriptor each when they start, after the pool.
    auto* settingsService = SettingsService::initialize(settings->state().settings);
    LoggingService::initialize(settingsService, false);
    DescriptorReserve::instance().setFrontEndThreads(BackgroundJob::maxThreadCount() + 4);
    IsolateService::initialize();
    _tasks = MinersTaskService::initialize(std::make_shared<MinerDiscoverer>(settingsService), settingsService);

    // 6. Every map of known miners replaces the miners list.
    std::weak_ptr<MinersCubit> weakMiners = miners;
    auto minersService = MinersService::initialize([weakMiners](const MinersMap& known) {
        if (auto holder = weakMiners.lock()) holder->setMinersList(known);
    });

    // 7. Every published ranges list whose content changed goes to the miners
    // service (a list that was only re-sorted would wipe the known miners).
    _rangesHandOver = std::make_shared<NetworkRangesHandOver>(&QuorrelToolkitApp::handOverRanges);
    std::weak_ptr<NetworkRangesHandOver> weakHandOver = _rangesHandOver;
    _networkRangesSubscription = networkRanges->listen([weakHandOver](const NetworkRangesCubitState& state) {
        if (auto handOver = weakHandOver.lock()) handOver->onRanges(state.rangeValues());
    });
    // 8. The stored ranges, once, when there are any.
    if (!networkRanges->state().ranges.empty()) _rangesHandOver->handOver(networkRanges->state().rangeValues());

    // 9. Every published settings record is stored.
    std::weak_ptr<SettingsCubit> weakSettings = settings;
    _settingsSubscription = settingsService->settings().listen([weakSettings](const AppSettings& next) {
        if (auto holder = weakSettings.lock()) holder->saveSettings(next);
    });
}

bool QuorrelToolkitApp::handOverRanges(std::vector<NetworkRange> ranges) {
    auto service = MinersService::instance();
    if (!service) return false;
    try {
        service->setNetworkRanges(std::move(ranges));
        return true;
    } catch (...) {
        // Refused (too many addresses, a range that cannot be expanded): the
        // known miners stay; the operator is told why.
        const QString reason = errorText(std::current_exception());
        AppLogger(LoggerNamesEnum::exceptions).w(QStringLiteral("Network ranges not scanned: ") + reason);
        NotificationService::instance().add(
            std::make_shared<ErrorNotification>(QStringLiteral("Network ranges not scanned"), reason));
        return false;
    }
}

MainScreenActions QuorrelToolkitApp::mainScreenActions() {
    MainScreenActions actions;
    actions.unlockMiners = [](std::optional<QString> apiKey, std::optional<QString> password, bool skipUnlocked) {
        if (auto service = MinersService::instance()) {
            detach(service->unlockMiners(std::move(apiKey), std::move(password), skipUnlocked),
                   QStringLiteral("Unlock"));
        }
    };
    actions.configureMinersPage = [dialogs = _fileDialogs](std::vector<std::shared_ptr<Miner>> unlocked) -> QWidget* {
        return new MinerConfigureScreen(std::move(unlocked), dialogs);
    };
    std::weak_ptr<NetworkRangesCubit> weakRanges = _holders->networkRanges();
    std::weak_ptr<NetworkRangesHandOver> weakHandOver = _rangesHandOver;
    actions.networkRangesPage = [weakRanges, weakHandOver]() -> QWidget* {
        auto ranges = weakRanges.lock();
        if (!ranges) return nullptr;
        auto* page = new NetworkRangesScreen(ranges);
        // "Select ips" discovers afresh even when no tick changed.
        QObject::connect(page, &NetworkRangesScreen::selectionApplied, page, [weakRanges, weakHandOver] {
            auto ranges = weakRanges.lock();
            if (auto handOver = weakHandOver.lock(); handOver && ranges) handOver->handOver(latestRangeValues(*ranges));
        });
        return page;
    };
    actions.rediscover = [weakRanges, weakHandOver] {
        auto service = MinersService::instance();
        if (!service) return;
        // Ranges the miners service refused are asked for again: it refuses
        // them aloud once more, and the ranges in use are not swept.
        auto ranges = weakRanges.lock();
        if (auto handOver = weakHandOver.lock(); handOver && ranges) {
            const std::vector<NetworkRange> latest = latestRangeValues(*ranges);
            if (!handOver->isInUse(latest)) {
                handOver->handOver(latest);
                return;
            }
        }
        // A click while a discovery from scratch of these ranges runs (a
        // double click, a re-scan after a hand-over) would sweep them twice.
        if (service->isDiscoveringAfresh()) return;
        detach(service->discoverMiners(true), QStringLiteral("Re-scan network"));
    };
    auto holders = _holders;
    std::shared_ptr<FileDialogs> fileDialogs = _fileDialogs;
    actions.settingsPage = [holders, fileDialogs]() -> QWidget* {
        return new SettingsScreen(SettingsService::instance(), fileDialogs, holders->networkRanges());
    };
    actions.exportMinersList = [holders, fileDialogs](QWidget* context) {
        // The miners the table shows now, in its order; the helper deletes itself when closed.
        auto* helper = new ConfigureMinersExportHelper(context, holders->miners()->state().miners, fileDialogs);
        helper->show();
    };
    return actions;
}

QSize QuorrelToolkitApp::firstWindowSize(const QRect& available) {
    if (!available.isValid()) return kFirstWindowSize;
    return kFirstWindowSize.boundedTo(available.size() - kFrameAllowance).expandedTo(kMinimumWindowSize);
}

void QuorrelToolkitApp::placeFirstTime(QWidget* window) {
    if (window == nullptr) return;
    const QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect();
    window->resize(firstWindowSize(available));
    if (available.isValid()) {
        const QSize outer = window->size() + kFrameAllowance;
        window->move(available.topLeft() + QPoint(std::max(0, (available.width() - outer.width()) / 2),
                                                  std::max(0, (available.height() - outer.height()) / 2)));
    }
}

QWidget* QuorrelToolkitApp::build() {
    auto* window = new QWidget;
    window->setObjectName(QStringLiteral("toolkitWindow"));
    window->setWindowTitle(QStringLiteral("Toolkit"));
    window->setMinimumSize(kMinimumWindowSize);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* navigator = new Navigator;
    layout->addWidget(navigator);
    OverlayHost::attach(window);
    _fileDialogs->setParent(window);
    MainScreen::Holders holders{_holders->miners(), _holders->networkRanges(), _holders->minerListSettings()};
    auto* home = new MainScreen(std::move(holders), _tasks, mainScreenActions());
    // The strip shows the ranges being scanned, not a list the miners service refused.
    if (_rangesHandOver) home->ipRangesInfo()->followRangesInUse(_rangesHandOver->inUse());
    navigator->push(home);
    _window = window;
    _navigator = navigator;
    _mainScreen = home;
    return window;
}

void QuorrelToolkitApp::dispose() {
    _settingsSubscription.cancel();
    _networkRangesSubscription.cancel();
}

void QuorrelToolkitApp::shutdown() {
    dispose();
    // No job may read a font or a copy after what it reads is gone.
    BackgroundJob::stopAll();
    if (auto miners = MinersService::instance()) miners->dispose();
    if (auto tasks = MinersTaskService::instance()) tasks->dispose();
    IsolateService::dispose();
    LoggingService::dispose();
}
