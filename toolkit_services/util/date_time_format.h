#pragma once

#include <QString>

#include <chrono>

// Local date and time as "YYYY-MM-DD<separator>hh:mm:ss.mmm", followed by three
// more digits of microseconds when they are not zero.
QString formatLocalDateTime(std::chrono::system_clock::time_point time, char separator = ' ');
