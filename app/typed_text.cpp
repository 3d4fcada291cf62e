#include "app/typed_text.h"

#include <climits>
#include <cwchar>

namespace {

constexpr wchar_t kByteBase = 0xDC00;

bool standsForByte(wchar_t c) { return c >= kByteBase && c <= kByteBase + 0xFF; }

struct Decoded {
  wchar_t character;
  std::size_t used;  // bytes
};

// The character that `bytes` begin, or none while they begin one that is not complete (unless
// `ended`). REQUIRES: bytes is not empty.
std::optional<Decoded> decodeFirst(std::string_view bytes, bool ended) {
  auto first = static_cast<unsigned char>(bytes.front());
  if (first < 0x80) return Decoded{static_cast<wchar_t>(first), 1};  // ASCII in every encoding
  wchar_t character;
  std::mbstate_t state{};
  std::size_t used = std::mbrtowc(&character, bytes.data(), bytes.size(), &state);
  if (used == static_cast<std::size_t>(-2) && !ended) return std::nullopt;
  // Only the first byte is given up: the bytes after it may well begin a character.
  if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2))
    return Decoded{static_cast<wchar_t>(kByteBase + first), 1};
  return Decoded{character, used};
}

}  // namespace

std::optional<wchar_t> KeyDecoder::next(bool ended) {
  if (start_ == pending_.size()) return std::nullopt;
  std::optional<Decoded> decoded = decodeFirst(std::string_view(pending_).substr(start_), ended);
  if (!decoded) return std::nullopt;
  start_ += decoded->used;
  if (start_ == pending_.size()) {
    pending_.clear();
    start_ = 0;
  }
  return decoded->character;
}

std::wstring widen(std::string_view bytes) {
  std::wstring characters;
  characters.reserve(bytes.size());
  while (!bytes.empty()) {
    Decoded decoded = *decodeFirst(bytes, /*ended=*/true);
    characters.push_back(decoded.character);
    bytes.remove_prefix(decoded.used);
  }
  return characters;
}

std::string narrow(std::wstring_view characters) {
  std::string bytes;
  bytes.reserve(characters.size());
  std::mbstate_t state{};
  char encoded[MB_LEN_MAX];
  for (wchar_t c : characters) {
    if (c >= 0 && c < 0x80) {
      bytes.push_back(static_cast<char>(c));
    } else if (standsForByte(c)) {
      bytes.push_back(static_cast<char>(c - kByteBase));
    } else {
      std::size_t length = std::wcrtomb(encoded, c, &state);
      if (length == static_cast<std::size_t>(-1))
        state = std::mbstate_t{};  // decoded from these very bytes, so it never happens
      else
        bytes.append(encoded, length);
    }
  }
  return bytes;
}
