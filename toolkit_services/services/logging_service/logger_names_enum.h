#pragma once

#include <QString>

// The program's loggers; a logger's name is the value's name.
enum class LoggerNamesEnum { exceptions, isolate, tasks, minerDiscoverer };

QString loggerName(LoggerNamesEnum name);
