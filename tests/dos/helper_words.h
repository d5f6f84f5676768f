// What the DOS test helpers share: reading their command tail word by word, and staying
// resident.
#pragma once

#include <string_view>

extern "C" char __bss_end[];

/// Ends the helper and keeps it in memory, its code and data up to the end of its image, with
/// ERRORLEVEL 0 (21h/31h).
[[noreturn]] inline void stayResident() {
  const unsigned paragraphs = (reinterpret_cast<unsigned>(__bss_end) + 15) / 16;
  asm volatile("int $0x21" : : "a"(0x3100u), "d"(paragraphs));
  __builtin_unreachable();
}

// The words of a command tail, split at blanks.
class Words {
 public:
  explicit Words(std::string_view tail) : rest_(tail) {}

  /// The next word, or an empty one when none is left.
  std::string_view next() {
    while (!rest_.empty() && rest_.front() == ' ') rest_.remove_prefix(1);
    std::size_t length = 0;
    while (length < rest_.size() && rest_[length] != ' ' && rest_[length] != '\r') ++length;
    const std::string_view word(rest_.data(), length);
    rest_.remove_prefix(length);
    return word;
  }

 private:
  std::string_view rest_;
};

/// The value of the decimal or, with `base` 16, hexadecimal number `word`.
inline unsigned numberOf(std::string_view word, unsigned base = 10) {
  unsigned value = 0;
  for (char c : word) {
    const unsigned digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    value = value * base + digit;
  }
  return value;
}
