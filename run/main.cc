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

[[noreturn]] void endRun(int status) {
  if (!systemConsole().finish()) status = kFailed;
  endProcess(status);
}

}  // namespace

void raiseFatal(const FatalError& error) {
  Console& console = systemConsole();
  reportFatal(error, console, systemFile());
  if (!console.finish()) {
    // The screen could not take the report: standard error says why the run failed, for cron's
    // mail and a log.
    console.useStandardError();
    console.write("tovik: ");
    writeReportLine(error, console);
    console.finish();
  }
  endProcess(kFailed);
}

int main(int argc, char** argv) {
  const bool floorSet = runBody(commandTail(argc, argv), systemConsole(), systemFile());
  endRun(floorSet ? kFloorSet : kSwitchesListed);
}
