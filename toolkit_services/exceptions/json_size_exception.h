#pragma once

#include <stdexcept>
#include <string>

// A JSON text with more values than the parser takes: a malformed answer.
class JsonSizeException : public std::runtime_error {
public:
    explicit JsonSizeException(const std::string& what) : std::runtime_error(what) {}
};
