#pragma once

#include <QString>

#include <chrono>
#include <deque>
#include <memory>
#include <vector>

class QTimer;

// The "not detected yet" warnings of the probes in flight, on one timer for
// all of them (a scan has thousands of probes in flight; two timers each
// would cost more than the probes). Each stage logs its warning on the
// "minerDiscoverer" logger for every probe still running that long after it
// started. Main thread only.
class ProbeWarnings {
public:
    struct Stage {
        std::chrono::milliseconds delay;
        QString message;
    };

    // Ends the watch of one probe when finished or destroyed.
    class Watch {
    public:
        Watch() = default;
        Watch(Watch&&) noexcept = default;
        Watch& operator=(Watch&& other) noexcept;
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;
        ~Watch() { finish(); }

        void finish();

    private:
        friend class ProbeWarnings;
        struct Entry;
        Watch(std::weak_ptr<ProbeWarnings> owner, std::shared_ptr<Entry> entry)
            : _owner(std::move(owner)), _entry(std::move(entry)) {}

        std::weak_ptr<ProbeWarnings> _owner;
        std::shared_ptr<Entry> _entry;
    };

    // Stages in increasing delay.
    static std::shared_ptr<ProbeWarnings> create(std::vector<Stage> stages);
    ~ProbeWarnings();

    ProbeWarnings(const ProbeWarnings&) = delete;
    ProbeWarnings& operator=(const ProbeWarnings&) = delete;

    // Starts watching the probe of an address.
    Watch watch(const QString& ip);

    // Probes watched and not finished (for tests).
    std::size_t watched() const { return _active; }

private:
    using Clock = std::chrono::steady_clock;

    explicit ProbeWarnings(std::vector<Stage> stages);
    void finished(const std::shared_ptr<Watch::Entry>& entry);
    void dropFinishedFronts();
    void onTimer();
    void arm();

    std::weak_ptr<ProbeWarnings> _self;
    std::vector<Stage> _stages;
    // Per stage, the probes waiting for it, in start order (so in due order).
    std::vector<std::deque<std::shared_ptr<Watch::Entry>>> _queues;
    std::unique_ptr<QTimer> _timer;
    std::size_t _active = 0;
};
