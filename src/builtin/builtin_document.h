#pragma once
// The program's own document, linked into the executable.
#include <cstdint>
#include <span>

namespace builtin {
std::span<const uint8_t> Document();
}  // namespace builtin
