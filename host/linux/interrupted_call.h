// A call that a signal interrupts (EINTR) is made again, but never without end: with every
// signal held, nothing else could end the run.
#pragma once

#include <time.h>

#include <cerrno>

// How often, and for how long after the first interruption, a call is made again.
constexpr int kMostTries = 100;
constexpr double kMostInterruptedSeconds = 3;

/// The monotonic clock, in seconds.
inline double secondsNow() {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

/// Makes `call(arguments...)` again while it fails with EINTR, at most kMostTries times in all
/// and only within kMostInterruptedSeconds of the first interruption; answers its last result,
/// with errno as that left it. Kept apart, so that a call that is not interrupted costs no more.
template <typename Call, typename... Arguments>
[[gnu::noinline, gnu::cold]] auto madeAgain(Call call, Arguments... arguments) {
  const double deadline = secondsNow() + kMostInterruptedSeconds;
  auto result = call(arguments...);
  for (int tries = 2; tries < kMostTries && result < 0 && errno == EINTR && secondsNow() < deadline;
       ++tries) {
    result = call(arguments...);
  }
  return result;
}

/// Makes `call(arguments...)`, and makes it again as madeAgain says when a signal interrupts it.
template <typename Call, typename... Arguments>
auto retried(Call call, Arguments... arguments) {
  const auto result = call(arguments...);
  return result < 0 && errno == EINTR ? madeAgain(call, arguments...) : result;
}
