#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

#include "bench/bench_support/simulator_process.h"

class QuorrelToolkitApp;
class StateHolders;

// The real window, offscreen, over simulated miners of the five families:
// five blocks of /24s on 127.<block>.0.0/16 (62 unless told), one family
// each, served by four simulator processes (one more per 5,000 miners from
// 25,000 up, so that each stays within an open-files limit of 20,000), with
// the window's store in a temporary folder and the unknown miners taken.
// Main thread; needs a QApplication with the theme.
class WindowBench {
public:
    // Starts the simulator (it stops by itself after `simulatorLifetime`) and
    // stores the settings and the ranges; the window is not open yet.
    WindowBench(int miners, double refreshSeconds, int rediscoverEvery, std::chrono::seconds simulatorLifetime,
                int block = 62);
    // Disposes the window and the services.
    ~WindowBench();

    // A window benchmark's start, as the program's: the
    // offscreen platform, the application with the window's theme, standard
    // output flushed by line.
    static std::unique_ptr<QApplication> startApplication(int& argc, char** argv);
    // Argument `index` of the command line as a number, or `fallback`.
    static double argument(int argc, char** argv, int index, double fallback);
    WindowBench(const WindowBench&) = delete;
    WindowBench& operator=(const WindowBench&) = delete;

    // Starts the services, runs `servicesStarted` (the task service exists
    // then, and the first discovery has been handed over), then builds the
    // window at 1280x800 and shows it.
    void open(const std::function<void()>& servicesStarted = {});

    StateHolders& holders() const { return *_holders; }
    QuorrelToolkitApp& toolkit() const { return *_toolkit; }
    QWidget& window() const { return *_window; }

private:
    SimulatorProcess _simulator;
    QTemporaryDir _storeDir;
    std::shared_ptr<StateHolders> _holders;
    std::unique_ptr<QuorrelToolkitApp> _toolkit;
    std::unique_ptr<QWidget> _window;
};
