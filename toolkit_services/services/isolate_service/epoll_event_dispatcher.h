#pragma once

#include <QAbstractEventDispatcher>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

struct epoll_event;

// The event dispatcher of the worker threads (Linux): socket notifiers in an
// epoll set, so that a wake-up costs the sockets that are ready, not every
// socket of the thread (the default dispatchers hand all of them to poll()
// on each wake-up, and a worker holds hundreds), and timers in one ordered
// queue. Level-triggered, like poll(): a notifier fires while its socket is
// ready. Made on any thread and handed to QThread::setEventDispatcher()
// before the thread starts; wakeUp() and interrupt() may be called from any
// thread, everything else runs on the thread it serves. The constructor
// throws std::system_error when its epoll set or wake-up cannot be made.
class EpollEventDispatcher final : public QAbstractEventDispatcher {
public:
    EpollEventDispatcher();
    ~EpollEventDispatcher() override;

    bool processEvents(QEventLoop::ProcessEventsFlags flags) override;

    void registerSocketNotifier(QSocketNotifier* notifier) override;
    void unregisterSocketNotifier(QSocketNotifier* notifier) override;

    void registerTimer(int timerId, qint64 interval, Qt::TimerType timerType, QObject* object) override;
    bool unregisterTimer(int timerId) override;
    bool unregisterTimers(QObject* object) override;
    QList<TimerInfo> registeredTimers(QObject* object) const override;
    int remainingTime(int timerId) override;

    void wakeUp() override;
    void interrupt() override;

private:
    using Clock = std::chrono::steady_clock;

    struct Timer {
        qint64 interval = 0;
        Qt::TimerType type = Qt::CoarseTimer;
        QObject* object = nullptr;
        std::multimap<Clock::time_point, int>::iterator queued;
    };
    // The notifiers of one socket, by type (read, write, exception).
    struct Socket {
        QSocketNotifier* notifiers[3] = {nullptr, nullptr, nullptr};
        std::uint64_t serials[3] = {0, 0, 0};
        std::uint32_t events = 0;  // as registered in the epoll set
    };

    void updateInterest(int descriptor, Socket& socket);
    int waitTimeout(bool mayWait) const;
    bool deliverSocketEvents(int ready);
    bool fireTimers();
    void drainWakeUps();

    int _epoll = -1;
    int _wake = -1;
    std::atomic<bool> _wakePending{false};
    std::atomic<bool> _interrupted{false};
    std::unordered_map<int, Socket> _sockets;
    std::uint64_t _nextSerial = 0;
    std::unordered_map<int, Timer> _timers;
    std::multimap<Clock::time_point, int> _timerQueue;
    std::vector<epoll_event> _events;
};
