#pragma once

#include <optional>
#include <string>
#include <string_view>

// The line editor holds a line as wide characters of the terminal's encoding, while a line that
// reaches the database is bytes, exactly as typed. A byte that starts no character of the
// encoding stands in the editor as U+DC00 plus the byte, a lone surrogate that no encoding
// decodes to, so that it comes back as the byte it was.

// Decodes the bytes of the keys typed, one character at a time; each byte is looked at a fixed
// number of times, however many are pending.
class KeyDecoder {
 public:
  void add(char byte) { pending_.push_back(byte); }
  // The next character the bytes added make. Empty while they begin one that is not complete
  // (unless `ended`: no more bytes will come) and when none are left.
  std::optional<wchar_t> next(bool ended = false);

 private:
  std::string pending_;
  std::size_t start_ = 0;  // bytes of pending_ decoded already
};

// Bytes as the editor's characters, and back: narrow(widen(b)) == b for all bytes b.
std::wstring widen(std::string_view bytes);
std::string narrow(std::wstring_view characters);
