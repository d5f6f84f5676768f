// tovikls: reads back the speed floor of each node directory named, as the switch that sets it.
#include "host/console.h"
#include "host/node_reader.h"
#include "host/process.h"
#include "run/fatal_report.h"
#include "run/floor_list.h"

namespace {

// The exit statuses, so that a script can tell that every node named holds a floor.
constexpr int kEveryFloorSet = 0;
constexpr int kNotEveryFloor = 1;  // or a screen that could not be written

}  // namespace

int main(int argc, char** argv) {
  // A line for each node directory named, or for the current one.
  Console& console = systemConsole();
  const bool allSet = listFloors(commandArguments(argc, argv), console, systemNodeReader());
  int status = allSet ? kEveryFloorSet : kNotEveryFloor;
  // A screen that could not be written fails the run, and standard error says why.
  if (!console.finish()) {
    reportLostOutput(console, "tovikls: ", nullptr);
    status = kNotEveryFloor;
  }
  endProcess(status);
}
