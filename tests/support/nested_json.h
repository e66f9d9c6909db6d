#pragma once

#include <cstddef>
#include <string>

namespace test_support {

// A JSON text of `depth` nested lists around `inner`: "[[[inner]]]".
inline std::string nestedJsonLists(std::size_t depth, const std::string& inner = {}) {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

// The nesting that no JSON text from outside may reach (far above the parser's limit).
constexpr std::size_t hostileDepth = 100000;

}  // namespace test_support
