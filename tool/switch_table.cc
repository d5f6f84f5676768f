#include "tool/switch_table.h"

namespace {

std::string_view dropLeadingBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

}  // namespace

std::optional<SpeedFloor> recognizeSwitch(std::string_view commandTail) {
  std::string_view tail = dropLeadingBlanks(commandTail);
  std::size_t end = 0;
  while (end < tail.size() && tail[end] != '\r' && tail[end] != '\0') ++end;
  tail.remove_suffix(tail.size() - end);

  if (tail.size() > 3) tail.remove_prefix(tail.size() - 3);
  const std::string_view kept = dropLeadingBlanks(tail);
  char upper[3];
  for (std::size_t i = 0; i < kept.size(); ++i) {
    char c = kept[i];
    upper[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }

  std::string_view candidate(upper, kept.size());
  for (const SwitchRow& row : SwitchTable) {
    if (candidate == row.switchText) return row.floor;
  }
  return std::nullopt;
}

const SwitchRow& switchRow(SpeedFloor floor) {
  return SwitchTable[static_cast<std::size_t>(floor)];
}

std::optional<SpeedFloor> floorOfFlags(NodeFlags flags) {
  for (const SwitchRow& row : SwitchTable) {
    if (row.flags.atLeast1200 == flags.atLeast1200 && row.flags.atLeast2400 == flags.atLeast2400 &&
        row.flags.highSpeedOnly == flags.highSpeedOnly) {
      return row.floor;
    }
  }
  return std::nullopt;
}
