#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "table/cancellation.h"
#include "table/output.h"
#include "table/pod_buffer.h"

// One column: its name, declared type text, key flag, declared length and its values.
// The values are kept back to back in one buffer, indexed in groups of sixteen, so a column of a
// million short values costs its bytes and about one and a half bytes a value more, rather than
// a string object or an offset each. The buffers are made with the first value, and the name and
// the type share one string, so that a column without values, as every column of a new relation
// is, costs little more than its texts. The get... accessors and operator[] return copies, as the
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
  std::string operator[](std::int32_t index) const { return std::string(cell(index)); }
  std::vector<std::string> getValues() const;

  void setName(std::string name);
  void addCell(std::string_view value);
  // REQUIRES: 0 <= index < getSize().
  void removeCell(std::int32_t index);
  // Keeps the first `values` values and drops the rest; nothing when there are no more. Costs
  // the dropped values only, and allocates nothing.
  void truncate(std::size_t values);
  // The type as shown: "VARCHAR" gains its declared length, any other text stands as it is.
  std::string displayedType() const;
  void display(Output& sink = out()) const;

  // In place.
  std::string_view name() const { return std::string_view(text_).substr(0, nameLength_); }
  std::string_view type() const { return std::string_view(text_).substr(nameLength_); }
  std::size_t valueCount() const { return count_; }
  // REQUIRES: index < valueCount(). The value in place; valid until the column changes.
  std::string_view cell(std::size_t index) const {
    assert(index < count_);
    const Values& values = *values_;
    const Group& group = values.groups[index / kGroupSize];
    std::size_t k = index % kGroupSize;
    if (group.first & kWide) {
      const std::uint64_t* bounds = values.wide.data() + (group.first & ~kWide);
      return std::string_view(values.data.data() + bounds[k], bounds[k + 1] - bounds[k]);
    }
    return std::string_view(values.data.data() + group.first + group.lengthsBefore(k),
                            group.lengths[k]);
  }
  // Calls use(i, value) for each of the first `count` values in order, in place, walking the groups
  // rather than indexing each value; looks at the cancellation flag every few thousand.
  template <typename Use>
  void forEachValue(std::size_t count, Use use) const;
  std::size_t valueBytes() const { return values_ ? values_->data.size() : 0; }
  // What the values take in memory: their bytes and their index.
  double storageBytes() const {
    if (!values_) return 0;
    return static_cast<double>(values_->data.size()) +
           sizeof(Group) * static_cast<double>(values_->groups.size()) +
           sizeof(std::uint64_t) * static_cast<double>(values_->wide.size());
  }
  void reserve(std::size_t values, std::size_t bytes);
  // Room for `values` more values of `bytes` bytes in all, grown as appending grows it. Appending
  // that much afterwards allocates nothing, so it cannot fail halfway through a tuple.
  void reserveMore(std::size_t values, std::size_t bytes);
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
  static constexpr std::uint64_t kWide = std::uint64_t{1} << 63;
  static_assert(std::endian::native == std::endian::little, "lengthsBefore reads bytes as words");

  // Sixteen consecutive values: where the first begins and each one's length. A group holding a
  // value longer than kLongestNarrow is wide instead: `first` is kWide and where its bounds begin
  // in `wide`, the begin of its first value then the end of each. Wide groups take their bounds
  // in `wide` in group order.
  struct Group {
    std::uint64_t first;
    std::uint8_t lengths[kGroupSize];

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
    PodBuffer<char> data;           // every value, back to back
    PodBuffer<Group> groups;        // value i is in groups[i / kGroupSize]
    PodBuffer<std::uint64_t> wide;  // kGroupSize + 1 bounds for each wide group
  };

  // The buffers, made if there are none yet.
  Values& values();
  // The group the next value goes in, made wide if it is long: the allocating half of adding a
  // value, which leaves the values as they are when it fails.
  Group& groupForNext(Values& values, std::size_t length);
  // Records the next value, of `length` bytes, in that group; allocates nothing.
  void recordNext(Values& values, Group& group, std::size_t length);
  // Forgets every group from `group` on and the wide bounds they hold.
  void dropGroupsFrom(std::size_t group);

  std::string text_;  // the name, then the type
  std::size_t nameLength_ = 0;
  std::int32_t length_ = 0;
  bool key_ = false;
  std::size_t count_ = 0;
  std::unique_ptr<Values> values_;  // none while there have been no values
};

template <typename Use>
void Attribute::forEachValue(std::size_t count, Use use) const {
  if (count == 0) return;
  const Values& values = *values_;
  for (std::size_t i = 0, g = 0; i < count; ++g) {
    if (g % 256 == 0) cancellation::check();
    const Group& group = values.groups[g];
    std::size_t n = std::min(kGroupSize, count - i);
    if (group.first & kWide) {
      const std::uint64_t* bounds = values.wide.data() + (group.first & ~kWide);
      for (std::size_t k = 0; k < n; ++k)
        use(i + k, std::string_view(values.data.data() + bounds[k], bounds[k + 1] - bounds[k]));
    } else {
      const char* at = values.data.data() + group.first;
      for (std::size_t k = 0; k < n; ++k) {
        use(i + k, std::string_view(at, group.lengths[k]));
        at += group.lengths[k];
      }
    }
    i += n;
  }
}
