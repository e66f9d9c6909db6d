/*
 * Keeps one process-wide count of the descriptors that device sockets may not use, and tells the
 * SocketBudget after every change. workersFor uses the same sums to choose how many workers fit
 * under an open-files limit.
 */
#include "toolkit_services/repositories/base/descriptor_reserve.h"

#include <dirent.h>

#include <algorithm>

#include "toolkit_services/repositories/base/socket_budget.h"

DescriptorReserve& DescriptorReserve::instance() {
    // Never destroyed: worker threads may end while the process exits.
    static DescriptorReserve* const reserve = new DescriptorReserve();
    return *reserve;
}

// Counts the entries of /proc/self/fd, skipping names that start with '.'. Where that directory
// cannot be opened, the count is 0.
int DescriptorReserve::openDescriptors() {
    DIR* directory = ::opendir("/proc/self/fd");
    if (directory == nullptr) return 0;
    int count = 0;
    while (const dirent* entry = ::readdir(directory)) {
        if (entry->d_name[0] != '.') ++count;
    }
    ::closedir(directory);
    // The directory's own descriptor is not the process's.
    return std::max(count - 1, 0);
}

void DescriptorReserve::measureBaseline() {
    // exchange lets only the first caller take the measurement, even when several threads call at
    // once.
    if (_measured.exchange(true)) return;
    _baseline.store(openDescriptors());
    changed();
}

void DescriptorReserve::setFrontEndThreads(int threads) {
    _frontEndThreads.store(std::max(threads, 0));
    changed();
}

void DescriptorReserve::workerStarted() {
    ++_liveWorkers;
    changed();
}

void DescriptorReserve::workerEnded() {
    --_liveWorkers;
    changed();
}

std::int64_t DescriptorReserve::fixedNeeds() const {
    // With a baseline of 10, no front-end threads and no sanitizer, this is 10 + 8 + 0 + 0 = 18.
    return std::int64_t{_baseline.load()} + laterNeeds + _frontEndThreads.load() + sanitizerNeeds;
}

std::int64_t DescriptorReserve::reserved() const {
    return fixedNeeds() + std::int64_t{perWorker} * std::max(_liveWorkers.load(), 0);
}

std::int64_t DescriptorReserve::reservedFor(int workers) const {
    return fixedNeeds() + std::int64_t{perWorker} * std::max(workers, 0);
}

std::int64_t DescriptorReserve::deviceSocketsFor(std::uint64_t openFilesLimit, int workers) const {
    // The limit is capped at INT32_MAX before it is subtracted from, so a limit at the top of the
    // uint64 range is never read as a negative int64.
    const auto limit = static_cast<std::int64_t>(std::min<std::uint64_t>(openFilesLimit, INT32_MAX));
    return limit - reservedFor(workers);
}

int DescriptorReserve::workersFor(int wanted, std::uint64_t openFilesLimit) const {
    int workers = std::max(wanted, 1);
    while (workers > 1 && deviceSocketsFor(openFilesLimit, workers) < minDeviceSockets) --workers;
    return workers;
}

void DescriptorReserve::changed() { SocketBudget::instance().reserveChanged(); }
