#pragma once

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <memory>

#include "toolkit/bloc/state_holders.h"
#include "toolkit/screens/main/main_screen_actions.h"
#include "toolkit_services/util/stream_subscription.h"

#include "toolkit/screens/main/main_screen.h"
class MinersTaskService;
#include "toolkit/util/navigator.h"
class NetworkRangesHandOver;
class QtFileDialogs;

// The window's application object. start() creates the services in their
// order (settings from the settings holder, logging without console output,
// the worker pool, the discoverer and the task service, the miners service
// with the miners holder as its receiver), follows the ranges holder and the
// settings service, and hands over the stored ranges once; build() makes the
// top-level window "Toolkit" with the main window as its home page.
// dispose() ends the subscriptions; shutdown(), the program's end, also ends
// every background job (waiting for it) and disposes the services (the
// miners service, the task service, the worker pool, logging), before the
// window and the application object go. Main thread only.
class QuorrelToolkitApp {
public:
    // The smallest window: every page shows all its controls from this size up.
    static constexpr QSize kMinimumWindowSize{640, 480};
    // The window's first size where the screen has room for it.
    static constexpr QSize kFirstWindowSize{1280, 800};
    // Room kept on the screen for the window manager's frame around the window.
    static constexpr QSize kFrameAllowance{16, 48};

    // The first size of a window on a screen of that available area (in the
    // window's units): kFirstWindowSize where it fits with its frame, else
    // what fits, never below kMinimumWindowSize.
    static QSize firstWindowSize(const QRect& available);
    // Gives the window its first size on its screen and centres it there.
    static void placeFirstTime(QWidget* window);

    explicit QuorrelToolkitApp(std::shared_ptr<StateHolders> holders);
    ~QuorrelToolkitApp();
    QuorrelToolkitApp(const QuorrelToolkitApp&) = delete;
    QuorrelToolkitApp& operator=(const QuorrelToolkitApp&) = delete;

    // The services and subscriptions (initState).
    void start();
    // The top-level window; the caller shows it.
    QWidget* build();
    void dispose();
    void shutdown();

    const std::shared_ptr<StateHolders>& holders() const { return _holders; }
    QWidget* window() const { return _window; }
    Navigator* navigator() const { return _navigator; }
    MainScreen* mainScreen() const { return _mainScreen; }
    std::shared_ptr<QtFileDialogs> fileDialogs() const { return _fileDialogs; }

    // What the main window's buttons reach (the miners service and the other screens).
    MainScreenActions mainScreenActions();
    // Hands a ranges list to the miners service; a refused list is reported
    // in an error card and logged, and changes nothing (false).
    static bool handOverRanges(std::vector<NetworkRange> ranges);

private:
    std::shared_ptr<StateHolders> _holders;
    std::shared_ptr<QtFileDialogs> _fileDialogs;
    std::shared_ptr<MinersTaskService> _tasks;
    // Passes on only the ranges lists whose content changed (not a re-sort).
    std::shared_ptr<NetworkRangesHandOver> _rangesHandOver;
    StreamSubscription _networkRangesSubscription;
    StreamSubscription _settingsSubscription;
    QPointer<QWidget> _window;
    QPointer<Navigator> _navigator;
    QPointer<MainScreen> _mainScreen;
};
