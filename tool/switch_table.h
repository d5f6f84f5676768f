// The four speed floors, their switches, flags and confirmations, and how a switch is found.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "tool/node_file.h"

enum class SpeedFloor { k300Baud, k1200Baud, k2400Baud, kHighSpeedOnly };

struct SwitchRow {
  std::string_view switchText;  // as typed, upper case: "/3", "/HS"
  SpeedFloor floor;
  NodeFlags flags;
  std::string_view confirmation;
};

// The rows in the order they are tested and listed.
inline constexpr std::array<SwitchRow, 4> SwitchTable = {{
    {"/3", SpeedFloor::k300Baud, {0, 0, 0}, "300 baud minimum"},
    {"/12", SpeedFloor::k1200Baud, {1, 0, 0}, "1200 baud minimum"},
    {"/24", SpeedFloor::k2400Baud, {1, 1, 0}, "2400 baud minimum"},
    {"/HS", SpeedFloor::kHighSpeedOnly, {1, 1, 1}, "High Speed only"},
}};

// Each floor's row stands where its value counts, which switchRow relies on.
static_assert([] {
  for (std::size_t i = 0; i < SwitchTable.size(); ++i) {
    if (static_cast<std::size_t>(SwitchTable[i].floor) != i) return false;
  }
  return true;
}());

// The flags follow one rule: each is 1 from its floor up, so that a lower floor clears what a
// higher one set.
static_assert([] {
  for (const SwitchRow& row : SwitchTable) {
    const bool from1200 = row.floor >= SpeedFloor::k1200Baud;
    const bool from2400 = row.floor >= SpeedFloor::k2400Baud;
    const bool highSpeed = row.floor == SpeedFloor::kHighSpeedOnly;
    if (row.flags.atLeast1200 != from1200 || row.flags.atLeast2400 != from2400 ||
        row.flags.highSpeedOnly != highSpeed) {
      return false;
    }
  }
  return true;
}());

/// The floor whose switch ends the command tail, or nothing when no switch does.
std::optional<SpeedFloor> recognizeSwitch(std::string_view commandTail);

/// The floor whose row has `flags`, or nothing when no switch writes them.
std::optional<SpeedFloor> floorOfFlags(NodeFlags flags);

/// The table row of `floor`.
const SwitchRow& switchRow(SpeedFloor floor);
