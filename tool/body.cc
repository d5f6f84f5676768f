#include "tool/body.h"

#include "tool/node_file.h"
#include "tool/switch_table.h"

bool runBody(std::string_view commandTail, Console& console, File& file) {
  console.setColour(15);
  console.writeLine("Tovik  - a TriBBS utility");
  console.setColour(11);
  console.writeLine("Sets the slowest caller speed this node accepts");

  const std::optional<SpeedFloor> floor = recognizeSwitch(commandTail);
  openNodeFile(file);
  console.writeLine("");
  console.setColour(12);

  if (floor) {
    const SwitchRow& row = switchRow(*floor);
    writeNodeFlags(file, row.flags);
    console.writeLine(row.confirmation);
  } else {
    console.writeLine("Valid switches are:");
    console.writeLine("");
    console.setColour(14);
    for (const SwitchRow& row : SwitchTable) {
      console.write("     ");
      console.writeLine(row.switchText);
    }
  }

  closeNodeFile(file);
  console.writeLine("");
  return floor.has_value();
}
