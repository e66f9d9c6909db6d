#pragma once

#include <stdexcept>
#include <string>

// A JSON text nested deeper than the parser takes: a malformed answer.
class JsonDepthException : public std::runtime_error {
public:
    explicit JsonDepthException(const std::string& what) : std::runtime_error(what) {}
};
