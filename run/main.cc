// tovik: sets the speed floor of the node whose directory it runs in.
#include "host/console.h"
#include "host/file.h"
#include "host/process.h"
#include "run/fatal_report.h"
#include "tool/body.h"

namespace {

// Ends the process: status 1 after the fatal report, or when the screen could not be written.
[[noreturn]] void endRun(int status) {
  if (!systemConsole().finish()) status = 1;
  endProcess(status);
}

}  // namespace

void raiseFatal(const FatalError& error) {
  reportFatal(error, systemConsole(), systemFile());
  endRun(1);
}

int main(int argc, char** argv) {
  runBody(commandTail(argc, argv), systemConsole(), systemFile());
  endRun(0);
}
