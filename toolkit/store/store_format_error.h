#pragma once

#include <stdexcept>
#include <string>

// The data file holds bytes that cannot be decoded (a frame with a good
// checksum whose key or value is malformed). Not repaired: opening fails.
class StoreFormatError : public std::runtime_error {
public:
    explicit StoreFormatError(const std::string& what) : std::runtime_error(what) {}
};
