#include "app/typed_text.h"

#include <climits>
#include <cwchar>

namespace {

constexpr wchar_t kByteBase = 0xDC00;

bool standsForByte(wchar_t c) { return c >= kByteBase && c <= kByteBase + 0xFF; }

}  // namespace

std::optional<wchar_t> KeyDecoder::next(bool ended) {
  if (pending_.empty()) return std::nullopt;
  wchar_t character;
  std::mbstate_t state{};
  std::size_t used = std::mbrtowc(&character, pending_.data(), pending_.size(), &state);
  if (used == static_cast<std::size_t>(-2) && !ended) return std::nullopt;
  if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
    // Only the first byte is given up: the bytes after it may well begin a character.
    character = kByteBase + static_cast<unsigned char>(pending_[0]);
    used = 1;
  } else if (used == 0) {
    used = 1;  // a NUL byte
  }
  pending_.erase(0, used);
  return character;
}

std::wstring widen(std::string_view bytes) {
  KeyDecoder decoder;
  for (char byte : bytes) decoder.add(byte);
  std::wstring characters;
  while (std::optional<wchar_t> c = decoder.next(/*ended=*/true)) characters.push_back(*c);
  return characters;
}

std::string narrow(std::wstring_view characters) {
  std::string bytes;
  std::mbstate_t state{};
  char encoded[MB_LEN_MAX];
  for (wchar_t c : characters) {
    if (standsForByte(c)) {
      bytes.push_back(static_cast<char>(c - kByteBase));
      continue;
    }
    std::size_t length = std::wcrtomb(encoded, c, &state);
    if (length == static_cast<std::size_t>(-1))
      state = std::mbstate_t{};  // decoded from these very bytes, so it never happens
    else
      bytes.append(encoded, length);
  }
  return bytes;
}
