#pragma once

#include <cstddef>
#include <cstdint>

// CRC-32 as zlib computes it (reflected polynomial 0xEDB88320, initial value
// and final XOR 0xFFFFFFFF). crc32("123456789") is 0xCBF43926.
std::uint32_t crc32(const char* data, std::size_t size);
