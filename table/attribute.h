#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/cancellation.h"
#include "base/output.h"
#include "base/pod_buffer.h"
#include "base/short_text.h"
#include "table/cell.h"
#include "table/value_dictionary.h"

// The type whose values are 32-bit integers, compared and ordered as numbers.
inline constexpr std::string_view kIntegerType = "INTEGER";

// One column: its name, declared type text, key flag, declared length and its values.
// The values are indexed in groups of sixteen, each group held in one of three ways, chosen by
// its first value: as numbers (values such as 42 or n42, a short prefix then a number written
// the one way numbers are, within 255 of one another), as one-byte codes of the column's
// dictionary (values that repeat), or as text, back to back in one buffer. A value that does not
// fit its group's way turns the group into text. Numbers and codes cost a byte a value and a
// group's header, text its bytes and about one and a half bytes a value more; every value reads
// back byte for byte as it came. The buffers are made with the first value, and the name and the
// type share one string, so that a column without values, as every column of a new relation is,
// costs little more than its texts. The get... accessors and operator[] return copies, as the
// model asks; the operators read in place through name(), type(), cell() and valueCount().
class Attribute {
 public:
  Attribute() = default;
  Attribute(std::string name, std::string type, bool key);  // length 20
  Attribute(std::string name, std::string type, bool key, std::int32_t length);
  Attribute(const Attribute& other);
  Attribute(Attribute&& other) noexcept;
  Attribute& operator=(const Attribute& other);
  Attribute& operator=(Attribute&& other) noexcept;
  ~Attribute();

  // Copies.
  std::string getName() const { return std::string(name()); }
  std::string getType() const { return std::string(type()); }
  // The value count.
  std::int32_t getSize() const { return static_cast<std::int32_t>(count_); }
  std::int32_t getLength() const { return length_; }
  bool isKey() const { return key_; }
  // REQUIRES: 0 <= index < getSize(). A copy of the value.
  std::string operator[](std::int32_t index) const { return std::string(cell(index).view()); }
  std::vector<std::string> getValues() const;

  void setName(std::string name);
  void addCell(std::string_view value);
  // REQUIRES: 0 <= index < getSize().
  void removeCell(std::int32_t index);
  // Keeps the first `values` values and drops the rest; nothing when there are no more. Costs
  // the dropped values and a walk back over the groups of numbers before them, and allocates
  // nothing.
  void truncate(std::size_t values);
  // The type as shown: "VARCHAR" gains its declared length, any other text stands as it is.
  std::string displayedType() const;
  void display(Output& sink = out()) const;

  // In place.
  std::string_view name() const { return std::string_view(text_).substr(0, nameLength_); }
  std::string_view type() const { return std::string_view(text_).substr(nameLength_); }
  // Of the one type whose values are read as numbers, kIntegerType.
  bool isInteger() const { return type() == kIntegerType; }
  std::size_t valueCount() const { return count_; }
  // REQUIRES: index < valueCount(). The value, in place or written out; valid until the column
  // changes.
  Cell cell(std::size_t index) const {
    assert(index < count_);
    return valueIn(*values_, values_->groups[index / kGroupSize], index % kGroupSize);
  }
  // Calls use(i, value) for each of the first `count` values in order, in place, walking the groups
  // rather than indexing each value; looks at the cancellation flag every few thousand.
  template <typename Use>
  void forEachValue(std::size_t count, Use use) const {
    forEachValueIn(0, count, use);
  }
  // The same for the values from `begin` up to `end`.
  template <typename Use>
  void forEachValueIn(std::size_t begin, std::size_t end, Use use) const {
    // A number is written after its prefix, which is written once for a run of numbers that
    // share it; a number one more than the one before adds one to its digits.
    char text[Cell::kLongestPrefix + Cell::kLongestDigits + 1];
    // The prefix in `text`: an entry of the dictionary, known by where it stands and its size
    // (an empty entry may stand where the next begins).
    std::string_view written;
    std::size_t size = 0;
    std::uint64_t last = 0;
    forEachHeldIn(begin, end, use, [&](std::size_t i, std::string_view prefix, std::uint64_t n) {
      char* digits = text + prefix.size();
      if (prefix.data() != written.data() || prefix.size() != written.size()) {
        if (!prefix.empty()) std::memcpy(text, prefix.data(), prefix.size());  // may be no pointer
        written = prefix;
      } else if (n == last + 1 && Cell::increment(digits, text + size)) {
        last = n;
        return use(i, std::string_view(text, size));
      }
      size = static_cast<std::size_t>(std::to_chars(digits, text + sizeof text, n).ptr - text);
      last = n;
      use(i, std::string_view(text, size));
    });
  }
  // The same, but a value held as a number comes as number(i, its prefix, its number).
  template <typename Text, typename Number>
  void forEachHeldIn(std::size_t begin, std::size_t end, Text text, Number number) const {
    forEachEncodedIn(begin, end, text, number,
                     [&](std::size_t i, std::uint8_t, std::string_view value) { text(i, value); });
  }
  // The same, and a value held as a code of the column's dictionary comes as code(i, the code,
  // the value): a code stands for one value throughout the column.
  template <typename Text, typename Number, typename Code>
  void forEachEncodedIn(std::size_t begin, std::size_t end, Text text, Number number,
                        Code code) const;
  // The bytes of the values as they came, however they are held.
  std::size_t valueBytes() const { return textBytes_; }
  // What the values take in memory: their bytes, their index and their dictionary.
  double storageBytes() const {
    if (!values_) return 0;
    return static_cast<double>(values_->data.size() + sizeof(Group) * values_->groups.size() +
                               sizeof(std::uint64_t) * values_->wide.size() +
                               values_->dictionary.storageBytes());
  }
  void reserve(std::size_t values, std::size_t bytes);
  // A copy with room for `values` values of `bytes` bytes in all, as reserve() makes it, whose
  // buffers are copied on every core.
  Attribute copyWithRoom(std::size_t values, std::size_t bytes) const;
  // Room for `values` more values of `bytes` bytes in all, grown as appending grows it. Appending
  // that much afterwards allocates nothing, so it cannot fail halfway through a tuple.
  void reserveMore(std::size_t values, std::size_t bytes) {
    // Most often, as in a load, one short value that the buffers already have room for.
    if (values == 1 && bytes <= kLongestNarrow && values_ &&
        values_->data.capacity() - values_->data.size() >= bytes + kSpellOutBytes &&
        (count_ % kGroupSize != 0 || values_->groups.size() < values_->groups.capacity()))
      return;
    growFor(values, bytes);
  }
  // REQUIRES: index < valueCount(), otherIndex < other.valueCount(). True when the two values
  // are the same bytes; two numbers or two codes are compared as they are held.
  bool sameValue(std::size_t index, const Attribute& other, std::size_t otherIndex) const {
    const Group& a = values_->groups[index / kGroupSize];
    const Group& b = other.values_->groups[otherIndex / kGroupSize];
    std::size_t k = index % kGroupSize;
    std::size_t j = otherIndex % kGroupSize;
    if (a.kind() == kNumbers && b.kind() == kNumbers)
      return a.base() + a.lengths[k] == b.base() + b.lengths[j] &&
             sameShortText(values_->dictionary.entry(a.prefixCode()),
                           other.values_->dictionary.entry(b.prefixCode()));
    return cell(index) == other.cell(otherIndex);
  }
  // REQUIRES: index < valueCount(). Asks the processor to fetch where value `index` is held.
  void prefetch(std::size_t index) const {
    __builtin_prefetch(values_->groups.data() + index / kGroupSize);
  }
  // The codes of another column's dictionary in this one's, found as they are first needed, so
  // that values copied between columns are read as they are held: numbers as numbers, codes as
  // codes, with no text written out or read again.
  class CodeMap {
    friend class Attribute;
    static constexpr std::uint16_t kNone = UINT16_MAX;
    std::uint16_t prefixes_[ValueDictionary::kCodes] = {};  // 0 unknown, else kNone or a code + 1
    std::uint16_t values_[ValueDictionary::kCodes] = {};
  };
  // REQUIRES: index < from.valueCount(); `map` is kept for one `from` and this column. Appends
  // value `index` of `from`.
  void appendFrom(const Attribute& from, std::size_t index, CodeMap& map);
  // REQUIRES: `from` is another column. Appends the values of `from` whose flag is set, in
  // order, read as they are held.
  void appendKept(const Attribute& from, const std::vector<std::uint8_t>& keep);
  // The same column with no values: name, type, key and length only.
  Attribute emptyCopy() const;
  // The same column holding only the values whose flag is set, in order; a value without a
  // flag is left out.
  Attribute keptValues(const std::vector<std::uint8_t>& keep) const;

  // The model's interface beyond what the program uses; nothing in the program calls it.
  void clearAllValues();

 private:
  static constexpr std::size_t kGroupSize = 16;
  static constexpr std::size_t kLongestNarrow = UINT8_MAX;
  // The kinds of group, in the top two bits of Group::first.
  static constexpr std::uint64_t kText = 0;
  static constexpr std::uint64_t kNumbers = 1;
  static constexpr std::uint64_t kWide = 2;
  static constexpr std::uint64_t kCodes = 3;
  static constexpr int kKindShift = 62;
  static constexpr std::uint64_t kLow = (std::uint64_t{1} << kKindShift) - 1;
  // A group of numbers: its prefix's code above the lowest value it can hold.
  static constexpr int kPrefixShift = 54;
  static constexpr std::uint64_t kBase = (std::uint64_t{1} << kPrefixShift) - 1;
  // Codes the dictionary gives whole values, the rest being kept for the prefixes of numbers.
  static constexpr std::size_t kValueCodes = 192;
  // What turning a group into text may append beyond the value that turns it.
  static constexpr std::size_t kSpellOutBytes =
      kGroupSize * (Cell::kLongestPrefix + Cell::kLongestDigits);
  static_assert(std::endian::native == std::endian::little, "lengthsBefore reads bytes as words");

  // Sixteen consecutive values. Text: `first` is where the first begins in `data`, `lengths` each
  // one's length. Wide text, for a group holding a value longer than kLongestNarrow: `first`
  // tells where its bounds begin in `wide`, the begin of its first value then the end of each;
  // wide groups take their bounds in `wide` in group order. Codes: `first` is where the group's
  // text would begin in `data`, `lengths` each value's code. Numbers: `first` holds the
  // prefix's code and a base, `lengths` each value's number less the base.
  struct Group {
    std::uint64_t first;
    std::uint8_t lengths[kGroupSize];

    std::uint64_t kind() const { return first >> kKindShift; }
    std::uint64_t low() const { return first & kLow; }
    std::uint8_t prefixCode() const { return static_cast<std::uint8_t>(low() >> kPrefixShift); }
    std::uint64_t base() const { return first & kBase; }
    // The sum of the first k lengths, k < kGroupSize, in a few word operations.
    std::size_t lengthsBefore(std::size_t k) const {
      std::uint64_t low;
      std::uint64_t high;
      std::memcpy(&low, lengths, sizeof low);
      std::memcpy(&high, lengths + 8, sizeof high);
      // A shift by 64 would be undefined, hence the two cases.
      low &= k >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * k)) - 1;
      high &= k <= 8 ? 0 : (std::uint64_t{1} << (8 * (k - 8))) - 1;
      constexpr std::uint64_t kEven = 0x00FF00FF00FF00FFull;
      // Four 16-bit lanes of at most 4 x 255, then their sum in the top lane.
      std::uint64_t pairs =
          (low & kEven) + ((low >> 8) & kEven) + (high & kEven) + ((high >> 8) & kEven);
      return (pairs * 0x0001000100010001ull) >> 48;
    }
  };
  struct Values {
    PodBuffer<char> data;           // the values held as text, back to back
    PodBuffer<Group> groups;        // value i is in groups[i / kGroupSize]
    PodBuffer<std::uint64_t> wide;  // kGroupSize + 1 bounds for each wide group
    ValueDictionary dictionary;     // the codes of groups of codes and of numbers' prefixes
  };

  // Value k of `group`.
  static Cell valueIn(const Values& values, const Group& group, std::size_t k) {
    switch (group.kind()) {
      case kText:
        return std::string_view(values.data.data() + group.first + group.lengthsBefore(k),
                                group.lengths[k]);
      case kWide: {
        const std::uint64_t* bounds = values.wide.data() + group.low();
        return std::string_view(values.data.data() + bounds[k], bounds[k + 1] - bounds[k]);
      }
      case kCodes:
        return values.dictionary.entry(group.lengths[k]);
      default:
        return Cell(values.dictionary.entry(group.prefixCode()), group.base() + group.lengths[k]);
    }
  }
  // The buffers, made if there are none yet.
  Values& values();
  // reserveMore() when the room is not known to be there.
  void growFor(std::size_t values, std::size_t bytes);
  // Chooses the way of a group by its first value, which it does not record.
  static void startGroup(Values& values, Group& group, std::string_view value);
  // Records `value` as value k of a group of numbers or codes; false when it does not fit.
  static bool heldEncoded(Values& values, Group& group, std::size_t k, std::string_view value);
  // Turns a group of numbers or codes holding k values into text, with room for `more` bytes.
  static void spellOut(Values& values, Group& group, std::size_t k, std::size_t more);
  // Makes a text group holding k values wide, for a long value.
  static void widen(Values& values, Group& group, std::size_t k);
  // The code in this column of code `code` of `from`'s dictionary, known or found.
  static bool mapped(std::uint16_t& known, const ValueDictionary& from, std::uint8_t code,
                     ValueDictionary& into, std::size_t codes, std::uint8_t& found);
  // Appends a whole group of `from`'s values as it is held; false, having appended nothing,
  // when this column's dictionary has no room for its codes or the group is wide.
  // REQUIRES: valueCount() is a multiple of kGroupSize; the group holds kGroupSize values.
  bool appendGroup(const Values& from, const Group& group, CodeMap& map);
  // Appends the values of `from` at the `n` positions given, n <= kGroupSize, as one group: of
  // numbers or of codes when they all are such in `from` and fit one group, else value by value.
  // REQUIRES: valueCount() is a multiple of kGroupSize.
  void appendGathered(const Attribute& from, const std::size_t* positions, std::size_t n,
                      CodeMap& map);
  // How the values of `source` at the `n` positions could be held as one group: kNumbers when
  // all are numbers of the first one's prefix, with the lowest and highest of them; kCodes when
  // all are codes; kText otherwise.
  static std::uint64_t commonKind(const Values& source, const std::size_t* positions, std::size_t n,
                                  std::uint64_t& low, std::uint64_t& high);
  // Fills `group` with those values held as `kind` (kNumbers from `low` to `high`, or kCodes)
  // in this column's dictionary; false when they do not fit one group so.
  bool gathered(const Values& source, const std::size_t* positions, std::size_t n, CodeMap& map,
                std::uint64_t kind, std::uint64_t low, std::uint64_t high, Group& group);
  class LineWriter;
  // REQUIRES: valueCount() > 0. Each value, then an end of line.
  void writeLines(Output& o) const;
  // The bytes of value k of `group` as text.
  static std::size_t sizeIn(const Values& values, const Group& group, std::size_t k);
  // The bytes of the first n values of `group` as text, n > 0.
  static std::size_t sizesIn(const Values& values, const Group& group, std::size_t n);
  // Where the text of the first `values` values ends in `data`.
  std::size_t dataEnd(std::size_t values) const;
  // Forgets every group from `group` on and the wide bounds they hold.
  void dropGroupsFrom(std::size_t group);

  std::string text_;  // the name, then the type
  std::size_t nameLength_ = 0;
  std::int32_t length_ = 0;
  bool key_ = false;
  std::size_t count_ = 0;
  std::size_t textBytes_ = 0;       // what valueBytes() tells
  std::unique_ptr<Values> values_;  // none while there have been no values
};

template <typename Text, typename Number, typename Code>
void Attribute::forEachEncodedIn(std::size_t begin, std::size_t end, Text text, Number number,
                                 Code code) const {
  if (begin >= end) return;
  const Values& values = *values_;
  for (std::size_t g = begin / kGroupSize, walked = 0; g * kGroupSize < end; ++g, ++walked) {
    if (walked % 256 == 0) cancellation::check();
    const Group& group = values.groups[g];
    std::size_t i = g * kGroupSize;
    std::size_t from = begin > i ? begin - i : 0;
    std::size_t to = std::min(kGroupSize, end - i);
    if (group.kind() == kText) {
      const char* at = values.data.data() + group.first + group.lengthsBefore(from);
      for (std::size_t k = from; k < to; ++k) {
        text(i + k, std::string_view(at, group.lengths[k]));
        at += group.lengths[k];
      }
    } else if (group.kind() == kNumbers) {
      std::string_view prefix = values.dictionary.entry(group.prefixCode());
      for (std::size_t k = from; k < to; ++k)
        number(i + k, prefix, group.base() + group.lengths[k]);
    } else if (group.kind() == kCodes) {
      for (std::size_t k = from; k < to; ++k)
        code(i + k, group.lengths[k], values.dictionary.entry(group.lengths[k]));
    } else {
      const std::uint64_t* bounds = values.wide.data() + group.low();
      for (std::size_t k = from; k < to; ++k)
        text(i + k, std::string_view(values.data.data() + bounds[k], bounds[k + 1] - bounds[k]));
    }
  }
}
