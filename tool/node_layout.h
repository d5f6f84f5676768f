// The node file's layout as the tool knows it, said once: its name and where the three flag
// words stand. The writer (node_file), the read-back (node_read) and its lines (floor_list) all
// take it from here; the hosts know only the run's own byte (host/file.h).
#pragma once

#include <cstdint>

// The node file, in the node's directory; a host finds it in any case of its letters. A literal,
// which the linker may share with the read-back's texts that end in it.
constexpr const char* kNodeFileName = "node.dat";

// The byte offsets, from 0, of the three 16-bit little-endian flag words, in their order.
constexpr std::uint32_t kAtLeast1200Offset = 101;
constexpr std::uint32_t kAtLeast2400Offset = 103;
constexpr std::uint32_t kHighSpeedOnlyOffset = 121;
constexpr std::uint32_t kWordBytes = 2;

// The words' bytes, from the first word's first to the last word's last (22 bytes): the range
// that a run's lock and the read-back's cover.
constexpr std::uint32_t kWordsStart = kAtLeast1200Offset;
constexpr std::uint32_t kWordsLength = kHighSpeedOnlyOffset + kWordBytes - kWordsStart;

// The length of a node file that holds every word (123): a shorter one holds no floor.
constexpr std::uint32_t kWordsEnd = kWordsStart + kWordsLength;
