#include "table/attribute.h"

#include <algorithm>

#include "table/cancellation.h"
#include "table/messages.h"
#include "table/output.h"

Attribute::Attribute(std::string name, std::string type, bool key)
    : Attribute(std::move(name), std::move(type), key, 20) {}

Attribute::Attribute(std::string name, std::string type, bool key, std::int32_t length)
    : name_(std::move(name)), type_(std::move(type)), key_(key), length_(length) {}

void Attribute::addCell(std::string_view value) {
  data_.append(value);
  ends_.push_back(data_.size());
}

void Attribute::removeCell(std::int32_t index) {
  assert(index >= 0 && index < getSize());
  auto position = static_cast<std::size_t>(index);
  std::size_t begin = position == 0 ? 0 : ends_[position - 1];
  std::size_t length = ends_[position] - begin;
  data_.erase(begin, length);
  ends_.erase(ends_.begin() + index);
  for (std::size_t i = position; i < ends_.size(); ++i) ends_[i] -= length;
}

std::vector<std::string> Attribute::getValues() const {
  std::vector<std::string> values;
  values.reserve(ends_.size());
  for (std::size_t i = 0; i < ends_.size(); ++i) values.emplace_back(cell(i));
  return values;
}

std::string Attribute::displayedType() const {
  if (type_ == "VARCHAR") return type_ + "(" + std::to_string(length_) + ")";
  return type_;
}

void Attribute::display() const {
  Output& o = out();
  o << messages::kColumnRule << name_ << '\n' << displayedType() << "\n\n";
  cancellation::forEachIndex(ends_.size(), [&](std::size_t i) { o << cell(i) << '\n'; });
  o << messages::kColumnRule;
}

void Attribute::clearAllValues() {
  data_.clear();
  ends_.clear();
}

void Attribute::truncate(std::size_t values) {
  data_.resize(values == 0 ? 0 : ends_[values - 1]);
  ends_.resize(values);
}

void Attribute::reserve(std::size_t values, std::size_t bytes) {
  ends_.reserve(values);
  data_.reserve(bytes);
}

void Attribute::reserveMore(std::size_t values, std::size_t bytes) {
  if (ends_.size() + values > ends_.capacity())
    ends_.reserve(std::max(ends_.size() + values, 2 * ends_.capacity()));
  if (data_.size() + bytes > data_.capacity())
    data_.reserve(std::max(data_.size() + bytes, 2 * data_.capacity()));
}

Attribute Attribute::emptyCopy() const { return Attribute(name_, type_, key_, length_); }

Attribute Attribute::keptValues(const std::vector<std::uint8_t>& keep) const {
  std::size_t count = std::min(keep.size(), ends_.size());
  std::size_t values = 0;
  std::size_t bytes = 0;
  cancellation::forEachIndex(count, [&](std::size_t i) {
    if (keep[i]) {
      ++values;
      bytes += cell(i).size();
    }
  });
  Attribute kept = emptyCopy();
  kept.reserve(values, bytes);
  cancellation::forEachIndex(count, [&](std::size_t i) {
    if (keep[i]) kept.addCell(cell(i));
  });
  return kept;
}
