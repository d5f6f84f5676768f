#include "tool/node_read.h"

#include <cstdint>

#include "tool/node_layout.h"

namespace {

// The first two words stand side by side, so two reads take all three.
static_assert(kAtLeast2400Offset == kAtLeast1200Offset + kWordBytes);

// The signed little-endian word at `bytes`.
std::int16_t wordAt(const unsigned char* bytes) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8));
}

// The words of the open node file, or why they could not be had.
FlagsRead readWords(NodeReader& reader) {
  unsigned char first[2 * kWordBytes];
  unsigned char last[kWordBytes];
  const struct {
    std::uint32_t offset;
    unsigned char* bytes;
    std::size_t count;
  } parts[] = {{kAtLeast1200Offset, first, sizeof first},
               {kHighSpeedOnlyOffset, last, sizeof last}};
  for (const auto& part : parts) {
    const BytesRead got = reader.readAt(part.offset, part.bytes, part.count);
    if (got.failure != kFileOk) return {FlagsFound::kFailed, got.failure, {}};
    if (got.count != part.count) return {FlagsFound::kTooShort, kFileOk, {}};
  }
  return {FlagsFound::kRead, kFileOk, {wordAt(first), wordAt(first + 2), wordAt(last)}};
}

}  // namespace

FlagsRead readNodeFlags(NodeReader& reader, const char* directory) {
  const NodeOpened opened = reader.open(directory, kNodeFileName);
  switch (opened.found) {
    case NodeFound::kOpened:
      break;
    case NodeFound::kNone:
      return {FlagsFound::kNoNodeFile, kFileOk, {}};
    case NodeFound::kDirectory:
      return {FlagsFound::kDirectory, kFileOk, {}};
    case NodeFound::kTwoNames:
      return {FlagsFound::kTwoNodeFiles, kFileOk, {}};
    case NodeFound::kFailed:
      return {FlagsFound::kFailed, opened.failure, {}};
  }
  // The words from the first one's first byte to the last one's last, locked for reading so that
  // a run's lock on them is waited for: the floor read is one that a run wrote whole.
  const FileFailure locked = reader.lockForReading(kWordsStart, kWordsLength);
  const FlagsRead read =
      locked == kFileOk ? readWords(reader) : FlagsRead{FlagsFound::kFailed, locked, {}};
  reader.close();  // and the lock with it
  return read;
}
