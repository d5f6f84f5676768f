// What a run that failed shows: the report line, then, at an interactive console, a key wait.
#pragma once

#include <string_view>

#include "host/console.h"
#include "host/file.h"
#include "tool/fatal_error.h"

/// The message text of failure `code`, or "Unprintable error" for a code it does not know.
std::string_view fatalMessage(FileFailure code);

// An address as the report shows it: two groups of four upper-case hex digits.
struct ReportAddress {
  char text[9];
  std::string_view view() const { return {text, sizeof text}; }
};

/// The address shown for `site`: the tool's segment 0001 and the site as the offset,
/// "0001:0065" for the word at offset 101.
ReportAddress reportAddress(FailSite site);

/// Lets go of `file`'s lock, writes the report to `console`, closes `file`, and at an
/// interactive console waits for a key. The caller then ends the process.
void reportFatal(const FatalError& error, Console& console, File& file);

/// Says on standard error that `console`'s output failed, and why; then, for a failed run, the
/// report line of `error` (null for none); each line after `prefix`, the program's name and a
/// colon ("tovik: "). Finishes the console.
void reportLostOutput(Console& console, std::string_view prefix, const FatalError* error);
