#include "run/floor_list.h"

#include "run/fatal_report.h"
#include "run/shown_name.h"
#include "tool/node_layout.h"
#include "tool/node_read.h"
#include "tool/switch_table.h"

namespace {

// Writes `value` in decimal.
void writeNumber(Console& console, int value) {
  char digits[7];  // "-32768"
  char* start = digits + sizeof digits;
  const bool negative = value < 0;
  unsigned rest = negative ? 0U - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    *--start = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (negative) *--start = '-';
  console.write({start, static_cast<std::size_t>(digits + sizeof digits - start)});
}

// Why a directory holds no floor, for each of the reasons that need no more than their words.
struct Reason {
  FlagsFound found;
  std::string_view text;
};

constexpr Reason kReasons[] = {
    {FlagsFound::kNoNodeFile, "no node.dat"},
    {FlagsFound::kTooShort, "node.dat shorter than 123 bytes"},
    {FlagsFound::kDirectory, "node.dat is a directory"},
    {FlagsFound::kTwoNodeFiles, "two node.dat names that differ in case"},
};

// Literal, as the manuals' check (.ci/docs) reads them: a change to the layout's name or length
// must change the texts too.
static_assert(std::string_view(kNodeFileName) == "node.dat", "the reasons name node.dat");
static_assert(kWordsEnd == 123, "the short file's reason says 123 bytes");

// Writes what `read` found after the directory's name: true when it is a switch's floor.
bool writeFloor(const FlagsRead& read, Console& console) {
  if (read.found == FlagsFound::kFailed) {
    console.write(fatalMessage(read.failure));
    return false;
  }
  for (const Reason& reason : kReasons) {
    if (reason.found == read.found) {
      console.write(reason.text);
      return false;
    }
  }
  const std::optional<SpeedFloor> floor = floorOfFlags(read.flags);
  if (floor) {
    console.write(switchRow(*floor).switchText);
    return true;
  }
  console.write("words ");
  writeNumber(console, read.flags.atLeast1200);
  console.write(" ");
  writeNumber(console, read.flags.atLeast2400);
  console.write(" ");
  writeNumber(console, read.flags.highSpeedOnly);
  console.write(", which no switch writes");
  return false;
}

}  // namespace

bool listFloors(std::span<char* const> directories, Console& console, NodeReader& reader) {
  static char current[] = ".";
  static char* const here[] = {current};
  if (directories.empty()) directories = here;
  bool allSet = true;
  const HighBytes& high = consoleHighBytes();
  for (const char* directory : directories) {
    writeShownName(console, directory, high);
    console.write(": ");
    if (!writeFloor(readNodeFlags(reader, directory), console)) allSet = false;
    console.endLine();
  }
  return allSet;
}
