#pragma once

#include <stdexcept>
#include <string>

// A value that the store cannot write: a number that is not finite, a text
// that is not UTF-8, binary data, or a key longer than 255 bytes.
class StoreValueError : public std::invalid_argument {
public:
    explicit StoreValueError(const std::string& what) : std::invalid_argument(what) {}
};
