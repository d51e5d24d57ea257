// The MD5 compression function in its implementations; MD5Transform picks one.
#pragma once

#include <cstdint>

// Compresses the 64-byte little-endian block into state (A, B, C, D).
void MD5TransformPortable(std::uint32_t state[4], const std::uint8_t* block);
