#pragma once
// Test support: what fatal error a step raises.

#include <optional>

#include "textio/textio.h"

namespace support {

// The fatal error that `step()` raises; none when it returns.
template <typename Step>
std::optional<textio::FatalError> FatalOf(Step&& step) {
  try {
    step();
  } catch (const textio::FatalError& error) {
    return error;
  }
  return std::nullopt;
}

// The number of the fatal error that `step()` raises; 0 when it returns.
template <typename Step>
int FailureOf(Step&& step) {
  const std::optional<textio::FatalError> error = FatalOf(step);
  return error ? error->number : 0;
}

}  // namespace support
