#include "tool/body.h"

#include "tool/node_file.h"
#include "tool/switch_table.h"

namespace {

// The palette's colours that the screen uses.
constexpr ColourIndex kLightCyan = 11;
constexpr ColourIndex kLightRed = 12;
constexpr ColourIndex kYellow = 14;
constexpr ColourIndex kBrightWhite = 15;

}  // namespace

bool runBody(std::string_view commandTail, Console& console, File& file) {
  console.setColour(kBrightWhite);
  console.writeLine("Tovik  - a TriBBS utility");
  console.setColour(kLightCyan);
  console.writeLine("Sets the slowest caller speed this node accepts");

  const std::optional<SpeedFloor> floor = recognizeSwitch(commandTail);
  openNodeFile(file);
  console.writeLine("");
  console.setColour(kLightRed);

  if (floor) {
    const SwitchRow& row = switchRow(*floor);
    writeNodeFlags(file, row.flags);
    console.writeLine(row.confirmation);
  } else {
    console.writeLine("Valid switches are:");
    console.writeLine("");
    console.setColour(kYellow);
    for (const SwitchRow& row : SwitchTable) {
      console.write("     ");
      console.writeLine(row.switchText);
    }
  }

  closeNodeFile(file);
  console.writeLine("");
  return floor.has_value();
}
