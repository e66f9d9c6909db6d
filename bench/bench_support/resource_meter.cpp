/*
 * Reads process figures on Linux. CPU time comes from getrusage, resident set sizes from scanning
 * /proc/self/status, and descriptor counts from listing /proc/self/fd. The peak is reset by
 * writing to /proc/self/clear_refs. DescriptorSampler polls openDescriptors every 2 ms on its own
 * thread until it is destroyed, keeping the highest count in an atomic that peak() reads.
 */
#include "bench/bench_support/resource_meter.h"

#include <malloc.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Looks for the line that starts with "name:". For example, "VmRSS:   12345 kB" gives 12345,
// because stoll skips the leading blanks and stops at " kB". Gives -1 when no line matches or the
// file cannot be opened.
std::int64_t statusField(const char* name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(name) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) return std::stoll(line.substr(prefix.size()));
    }
    return -1;
}

}  // namespace

std::chrono::duration<double> ResourceMeter::cpuTime() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double user = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6;
    const double system = usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    return std::chrono::duration<double>(user + system);
}

std::int64_t ResourceMeter::rssKiB() { return statusField("VmRSS"); }

std::int64_t ResourceMeter::peakRssKiB() { return statusField("VmHWM"); }

void ResourceMeter::resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    // Writing 5 to clear_refs makes the kernel reset VmHWM to the current resident set.
    clear << "5";
}

void ResourceMeter::trimHeap() { malloc_trim(0); }

int ResourceMeter::openDescriptors() {
    int count = 0;
    std::error_code error;
    // The error_code overload ends the loop instead of throwing when the directory cannot be read.
    // The count includes the descriptor the iterator itself holds open.
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        ++count;
    }
    return count;
}

DescriptorSampler::DescriptorSampler()
    : _thread([this] {
          while (_running.load()) {
              const int now = ResourceMeter::openDescriptors();
              // Only this thread writes _peak, so the separate load and store cannot lose a higher
              // value.
              if (now > _peak.load()) _peak.store(now);
              std::this_thread::sleep_for(std::chrono::milliseconds(2));
          }
      }) {}

DescriptorSampler::~DescriptorSampler() {
    // Clearing the flag before join lets the loop end within one 2 ms sleep.
    _running.store(false);
    _thread.join();
}
