// tovik: sets the speed floor of the node whose directory it runs in.
#include "host/command_line.h"
#include "host/console.h"
#include "host/file.h"
#include "run/fatal_report.h"
#include "tool/body.h"

int main(int argc, char** argv) {
  Console& console = systemConsole();
  File& nodeFile = systemFile();
  int status = 0;

  try {
    runBody(commandTail(argc, argv), console, nodeFile);
  } catch (const FatalError& error) {
    reportFatal(error, console, nodeFile);
    status = 1;
  }

  if (!console.finish()) status = 1;
  return status;
}
