/*
 * Gives each distinct short value a one-byte code, in order of arrival, through a hash table with
 * linear probing. A lookup probes the slots from the value's hash; a miss makes room in all three
 * buffers before it writes to them, so a failed allocation leaves the codes already given valid.
 */
#include "table/value_dictionary.h"

#include <algorithm>
#include <cstring>

std::size_t ValueDictionary::hash(std::string_view value) {
  std::uint64_t h = 0xCBF29CE484222325ull ^ value.size();
  for (unsigned char c : value) h = (h ^ c) * 0x100000001B3ull;
  return static_cast<std::size_t>(h ^ (h >> 29));
}

// Without memory the value stays text, which the column has made room for.
bool ValueDictionary::makeRoom(std::size_t bytes) {
  if (text_.size() + bytes > text_.capacity() &&
      !text_.tryReserve(std::max<std::size_t>(32, 2 * (text_.size() + bytes))))
    return false;
  // The first bound, 0, with the entry's own.
  if (std::max<std::size_t>(bounds_.size(), 1) + 1 > bounds_.capacity() &&
      !bounds_.tryReserve(std::max<std::size_t>(8, 2 * bounds_.capacity())))
    return false;
  if (bounds_.empty()) bounds_.push_back(0);
  // Half the slots stay free, so every probe ends at a 0. With 16 slots, the ninth entry gives 18
  // > 16 and the table grows.
  if (2 * (size() + 1) > slots_.size()) {
    // Twice as many slots, every entry placed anew.
    PodBuffer<std::uint16_t> grown;
    if (!grown.tryReserve(std::max<std::size_t>(16, 2 * slots_.size()))) return false;
    grown.resize(grown.capacity());
    std::size_t mask = grown.size() - 1;
    for (std::size_t c = 0; c < size(); ++c) {
      std::size_t at = hash(entry(static_cast<std::uint8_t>(c))) & mask;
      while (grown[at] != 0) at = (at + 1) & mask;
      grown[at] = static_cast<std::uint16_t>(c + 1);
    }
    slots_ = std::move(grown);
  }
  return true;
}

bool ValueDictionary::code(std::string_view value, std::uint8_t& code, std::size_t codes) {
  if (value.size() > kLongest) return false;
  std::size_t h = hash(value);
  // Without slots this wraps around, and is computed again below before use.
  std::size_t mask = slots_.size() - 1;
  std::size_t at = h & mask;
  if (!slots_.empty()) {
    for (; slots_[at] != 0; at = (at + 1) & mask)
      if (entry(static_cast<std::uint8_t>(slots_[at] - 1)) == value) {
        code = static_cast<std::uint8_t>(slots_[at] - 1);
        return true;
      }
  }
  // Values coded earlier are still found above once the codes run out.
  if (size() >= std::min(codes, kCodes)) return false;
  std::size_t slotsBefore = slots_.size();
  if (!makeRoom(value.size())) return false;
  // Growing placed the entries anew, so the free slot found before no longer holds.
  if (slots_.size() != slotsBefore) {
    mask = slots_.size() - 1;
    for (at = h & mask; slots_[at] != 0;) at = (at + 1) & mask;
  }
  // Taken before the push to bounds_, which raises size().
  code = static_cast<std::uint8_t>(size());
  slots_[at] = static_cast<std::uint16_t>(size() + 1);
  text_.append(value.data(), value.size());
  bounds_.push_back(static_cast<std::uint32_t>(text_.size()));
  return true;
}
