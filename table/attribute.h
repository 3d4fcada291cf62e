#pragma once

#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One column: its name, declared type text, key flag, declared length and its values.
// The values are kept back to back in one buffer, so a column of a million short values costs
// a few bytes a value rather than a string object each. The get... accessors and operator[]
// return copies, as the model asks; the operators read in place through name(), type(), cell()
// and valueCount().
class Attribute {
 public:
  Attribute() = default;
  Attribute(std::string name, std::string type, bool key);  // length 20
  Attribute(std::string name, std::string type, bool key, std::int32_t length);

  // Copies.
  std::string getName() const { return name_; }
  std::string getType() const { return type_; }
  // The value count.
  std::int32_t getSize() const { return static_cast<std::int32_t>(ends_.size()); }
  std::int32_t getLength() const { return length_; }
  bool isKey() const { return key_; }
  // REQUIRES: 0 <= index < getSize(). A copy of the value.
  std::string operator[](std::int32_t index) const { return std::string(cell(index)); }
  std::vector<std::string> getValues() const;

  void setName(std::string name) { name_ = std::move(name); }
  void addCell(std::string_view value);
  // REQUIRES: 0 <= index < getSize().
  void removeCell(std::int32_t index);
  // The type as shown: "VARCHAR" gains its declared length, any other text stands as it is.
  std::string displayedType() const;
  void display() const;
  // Keeps the first `values` values. REQUIRES: values <= valueCount().
  void truncate(std::size_t values);

  // In place.
  const std::string& name() const { return name_; }
  const std::string& type() const { return type_; }
  std::size_t valueCount() const { return ends_.size(); }
  // REQUIRES: index < valueCount(). The value in place; valid until the column changes.
  std::string_view cell(std::size_t index) const {
    assert(index < ends_.size());
    std::size_t begin = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(data_).substr(begin, ends_[index] - begin);
  }
  std::size_t valueBytes() const { return data_.size(); }
  // What the values take in memory: their bytes and one offset each.
  double storageBytes() const {
    return static_cast<double>(data_.size()) + 8 * static_cast<double>(ends_.size());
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
  std::string name_;
  std::string type_;
  bool key_ = false;
  std::int32_t length_ = 0;
  std::string data_;                // every value, back to back
  std::vector<std::uint64_t> ends_;  // value i ends at ends_[i]
};
