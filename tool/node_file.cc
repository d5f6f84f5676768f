#include "tool/node_file.h"

#include <cstdint>

#include "tool/fatal_error.h"
#include "tool/node_layout.h"

namespace {

void raiseOnFailure(FileFailure failure, FailSite site) {
  if (failure != kFileOk) raiseFatal(FatalError{failure, site});
}

}  // namespace

void openNodeFile(File& file) { raiseOnFailure(file.openForWriting(kNodeFileName), kOpenSite); }

void writeNodeFlags(File& file, NodeFlags flags) {
  // Another run that has taken the lock, or a program that locked the words, stops the first
  // word: nothing is written.
  const struct {
    FailSite offset;  // a failing write is reported at its word's offset
    std::int16_t value;
  } words[] = {
      {kAtLeast1200Offset, flags.atLeast1200},
      {kAtLeast2400Offset, flags.atLeast2400},
      {kHighSpeedOnlyOffset, flags.highSpeedOnly},
  };
  raiseOnFailure(file.guardWords(kWordsStart, kWordsLength), words[0].offset);
  for (const auto& word : words) {
    const auto bits = static_cast<std::uint16_t>(word.value);
    const unsigned char bytes[2] = {static_cast<unsigned char>(bits & 0xFF),
                                    static_cast<unsigned char>(bits >> 8)};
    raiseOnFailure(file.writeAt(word.offset, bytes, sizeof bytes), word.offset);
  }
  // A run told to end ends now, with all three in, and the board may read the words again.
  file.wordsWritten();
  // The words are written only once they are on the medium: a disk that refuses them there
  // fails the last word, before any confirmation.
  raiseOnFailure(file.commit(), words[2].offset);
  file.releaseWords();
}

void closeNodeFile(File& file) { raiseOnFailure(file.close(), kCloseSite); }
