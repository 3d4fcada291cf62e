#include "table/attribute.h"

#include <algorithm>
#include <utility>

#include "table/cancellation.h"
#include "table/messages.h"
#include "table/output.h"

Attribute::Attribute(std::string name, std::string type, bool key)
    : Attribute(std::move(name), std::move(type), key, 20) {}

Attribute::Attribute(std::string name, std::string type, bool key, std::int32_t length)
    : text_(std::move(name)), nameLength_(text_.size()), length_(length), key_(key) {
  text_ += type;
}

Attribute::Attribute(const Attribute& other)
    : text_(other.text_),
      nameLength_(other.nameLength_),
      length_(other.length_),
      key_(other.key_),
      count_(other.count_),
      values_(other.values_ ? std::make_unique<Values>(*other.values_) : nullptr) {}

Attribute::Attribute(Attribute&& other) noexcept
    : text_(std::move(other.text_)),
      nameLength_(std::exchange(other.nameLength_, 0)),
      length_(other.length_),
      key_(other.key_),
      count_(std::exchange(other.count_, 0)),
      values_(std::move(other.values_)) {}

Attribute& Attribute::operator=(const Attribute& other) {
  if (this != &other) *this = Attribute(other);
  return *this;
}

Attribute& Attribute::operator=(Attribute&& other) noexcept {
  text_ = std::move(other.text_);
  nameLength_ = std::exchange(other.nameLength_, 0);
  length_ = other.length_;
  key_ = other.key_;
  count_ = std::exchange(other.count_, 0);
  values_ = std::move(other.values_);
  return *this;
}

Attribute::~Attribute() = default;

void Attribute::setName(std::string name) {
  std::size_t length = name.size();
  name += type();
  text_ = std::move(name);
  nameLength_ = length;
}

Attribute::Values& Attribute::values() {
  if (!values_) values_ = std::make_unique<Values>();
  return *values_;
}

Attribute::Group& Attribute::groupForNext(Values& values, std::size_t length) {
  if (count_ == values.groups.size() * kGroupSize)
    values.groups.push_back(Group{values.data.size(), {}});
  Group& group = values.groups.back();
  if (length > kLongestNarrow && !(group.first & kWide)) {
    std::size_t at = values.wide.size();
    values.wide.resize(at + kGroupSize + 1);
    std::uint64_t bound = group.first;
    values.wide[at] = bound;
    for (std::size_t k = 0; k < count_ % kGroupSize; ++k)
      values.wide[at + k + 1] = bound += group.lengths[k];
    group.first = kWide | at;
  }
  return group;
}

void Attribute::recordNext(Values& values, Group& group, std::size_t length) {
  std::size_t k = count_ % kGroupSize;
  if (group.first & kWide) {
    std::uint64_t* bounds = values.wide.data() + (group.first & ~kWide);
    bounds[k + 1] = bounds[k] + length;
  } else {
    group.lengths[k] = static_cast<std::uint8_t>(length);
  }
  ++count_;
}

void Attribute::dropGroupsFrom(std::size_t group) {
  Values& values = *values_;
  for (std::size_t g = group; g < values.groups.size(); ++g)
    if (values.groups[g].first & kWide) {
      values.wide.resize(values.groups[g].first & ~kWide);
      break;
    }
  values.groups.resize(std::min(group, values.groups.size()));
}

void Attribute::addCell(std::string_view value) {
  Values& values = this->values();
  Group& group = groupForNext(values, value.size());
  values.data.append(value.data(), value.size());
  recordNext(values, group, value.size());
}

void Attribute::removeCell(std::int32_t index) {
  assert(index >= 0 && index < getSize());
  auto position = static_cast<std::size_t>(index);
  // The values after it move down a place and regroup; built aside, so that a shortage of
  // memory leaves the column as it was.
  Attribute rest = emptyCopy();
  rest.reserve(count_ - 1, values_->data.size() - cell(position).size());
  for (std::size_t i = 0; i < count_; ++i)
    if (i != position) rest.addCell(cell(i));
  *this = std::move(rest);
}

void Attribute::truncate(std::size_t values) {
  if (values >= count_) return;
  PodBuffer<char>& data = values_->data;
  data.resize(values == 0 ? 0 : cell(values - 1).data() + cell(values - 1).size() - data.data());
  // A group partly kept stays as it is: its later slots are written again as values come.
  dropGroupsFrom((values + kGroupSize - 1) / kGroupSize);
  count_ = values;
}

std::vector<std::string> Attribute::getValues() const {
  std::vector<std::string> values;
  values.reserve(count_);
  for (std::size_t i = 0; i < count_; ++i) values.emplace_back(cell(i));
  return values;
}

std::string Attribute::displayedType() const {
  std::string shown(type());
  if (shown != "VARCHAR") return shown;
  shown += '(';
  shown += std::to_string(length_);
  shown += ')';
  return shown;
}

void Attribute::display(Output& o) const {
  o << messages::kColumnRule << name() << '\n' << displayedType() << "\n\n";
  forEachValue(count_, [&](std::size_t, std::string_view value) { o << value << '\n'; });
  o << messages::kColumnRule;
}

void Attribute::clearAllValues() {
  count_ = 0;
  values_.reset();
}

namespace {

std::size_t groupsFor(std::size_t values, std::size_t groupSize) {
  return (values + groupSize - 1) / groupSize;
}

// Room for `needed` in all, at least doubling, so that growing by reserveMore stays linear.
template <typename Buffer>
void makeRoom(Buffer& buffer, std::size_t needed) {
  if (needed > buffer.capacity()) buffer.reserve(std::max(needed, 2 * buffer.capacity()));
}

}  // namespace

// A group turns wide only for a value longer than kLongestNarrow, so `bytes` bounds how many can.
void Attribute::reserve(std::size_t count, std::size_t bytes) {
  Values& values = this->values();
  values.data.reserve(bytes);
  std::size_t groups = groupsFor(count, kGroupSize);
  values.groups.reserve(groups);
  values.wide.reserve(std::min(groups, bytes / (kLongestNarrow + 1)) * (kGroupSize + 1));
}

void Attribute::reserveMore(std::size_t count, std::size_t bytes) {
  Values& values = this->values();
  makeRoom(values.data, values.data.size() + bytes);
  std::size_t groups = groupsFor(count_ + count, kGroupSize);
  makeRoom(values.groups, std::max(values.groups.size(), groups));
  std::size_t touched = groups - count_ / kGroupSize;
  makeRoom(values.wide,
           values.wide.size() + std::min(touched, bytes / (kLongestNarrow + 1)) * (kGroupSize + 1));
}

Attribute Attribute::emptyCopy() const {
  Attribute copy;
  copy.text_ = text_;
  copy.nameLength_ = nameLength_;
  copy.length_ = length_;
  copy.key_ = key_;
  return copy;
}

Attribute Attribute::keptValues(const std::vector<std::uint8_t>& keep) const {
  std::size_t count = std::min(keep.size(), count_);
  std::size_t values = 0;
  std::size_t bytes = 0;
  forEachValue(count, [&](std::size_t i, std::string_view value) {
    if (keep[i]) {
      ++values;
      bytes += value.size();
    }
  });
  Attribute kept = emptyCopy();
  kept.reserve(values, bytes);
  forEachValue(count, [&](std::size_t i, std::string_view value) {
    if (keep[i]) kept.addCell(value);
  });
  return kept;
}
