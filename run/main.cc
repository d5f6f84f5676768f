// tovik: sets the speed floor of the node whose directory it runs in.
#include "host/console.h"
#include "host/file.h"
#include "host/process.h"
#include "run/fatal_report.h"
#include "tool/body.h"

namespace {

// The exit statuses, so that a script can tell a night that set nothing from one that did.
constexpr int kFloorSet = 0;
constexpr int kFailed = 1;  // the fatal report, or a screen that could not be written
constexpr int kSwitchesListed = 2;

// Ends the process with `status`, or with kFailed when the screen lost text: standard error
// then says so, and gives the report of `error`, for cron's mail and a log.
[[noreturn]] void endRun(int status, const FatalError* error) {
  Console& console = systemConsole();
  if (!console.finish()) {
    reportLostOutput(console, "tovik: ", error);
    status = kFailed;
  }
  endProcess(status);
}

}  // namespace

void raiseFatal(const FatalError& error) {
  reportFatal(error, systemConsole(), systemFile());
  endRun(kFailed, &error);
}

int main(int argc, char** argv) {
  const bool floorSet = runBody(commandTail(argc, argv), systemConsole(), systemFile());
  endRun(floorSet ? kFloorSet : kSwitchesListed, nullptr);
}
