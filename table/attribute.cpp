/*
 * Keeps one table column: its name, type, length and key flag, and its values packed sixteen to a
 * group. A group holds its values as codes into the column's dictionary, as numbers sharing a
 * prefix and a base, as text with byte lengths, or as text with wide bounds. addCell picks the
 * form from a group's first value and falls back to text when a later one does not fit; only the
 * last group is ever open. The append functions carry groups from another column without spelling
 * them out where they can, translating codes between the two dictionaries. Reading, display and
 * truncation all go through the groups.
 */
#include "table/attribute.h"

#include <algorithm>
#include <utility>

#include "base/cancellation.h"
#include "base/messages.h"
#include "base/output.h"
#include "base/short_text.h"
#include "base/thread_pool.h"

Attribute::Attribute(std::string name, std::string type, bool key)
    : Attribute(std::move(name), std::move(type), key, 20) {}

// Name and type share one string, split at nameLength_: "id" and "INT" are kept as "idINT" with 2.
// nameLength_ is read from text_ before the type is appended, so text_ has to be the earlier
// member.
Attribute::Attribute(std::string name, std::string type, bool key, std::int32_t length)
    : text_(std::move(name)), nameLength_(text_.size()), length_(length), key_(key) {
  text_ += type;
}

// The values are copied in depth, so the two columns share nothing afterwards; a column without
// values stays without the storage for them.
Attribute::Attribute(const Attribute& other)
    : text_(other.text_),
      nameLength_(other.nameLength_),
      length_(other.length_),
      key_(other.key_),
      count_(other.count_),
      textBytes_(other.textBytes_),
      values_(other.values_ ? std::make_unique<Values>(*other.values_) : nullptr) {}

// The counts of the source go to zero together with its storage, so that it is left as a column
// with no values rather than one whose count points at nothing.
Attribute::Attribute(Attribute&& other) noexcept
    : text_(std::move(other.text_)),
      nameLength_(std::exchange(other.nameLength_, 0)),
      length_(other.length_),
      key_(other.key_),
      count_(std::exchange(other.count_, 0)),
      textBytes_(std::exchange(other.textBytes_, 0)),
      values_(std::move(other.values_)) {}

Attribute& Attribute::operator=(const Attribute& other) {
  // The copy is made in full before anything here changes, so running out of memory leaves this
  // column as it was.
  if (this != &other) *this = Attribute(other);
  return *this;
}

Attribute& Attribute::operator=(Attribute&& other) noexcept {
  text_ = std::move(other.text_);
  nameLength_ = std::exchange(other.nameLength_, 0);
  length_ = other.length_;
  key_ = other.key_;
  count_ = std::exchange(other.count_, 0);
  textBytes_ = std::exchange(other.textBytes_, 0);
  values_ = std::move(other.values_);
  return *this;
}

Attribute::~Attribute() = default;

// The type is the tail of text_, so it is appended to the new name before text_ is replaced, and
// the new length is taken before that.
void Attribute::setName(std::string name) {
  std::size_t length = name.size();
  name += type();
  text_ = std::move(name);
  nameLength_ = length;
}

// Storage is made at the first use, so a column that never held a value has a null values_; code
// that reads values_ directly first makes sure there is something in it.
Attribute::Values& Attribute::values() {
  if (!values_) values_ = std::make_unique<Values>();
  return *values_;
}

// Chooses the form of a new group from its first value alone: numbers if the value splits into
// prefix and number and the dictionary gives the prefix a code, else codes if it gives the whole
// value one, else text. Nothing is stored in a slot yet; heldEncoded does that next.
void Attribute::startGroup(Values& values, Group& group, std::string_view value) {
  NumberText number;
  std::uint8_t code;
  if (NumberText::split(value, number) &&
      values.dictionary.code(number.prefix, code, ValueDictionary::kCodes)) {
    // The base lies below the first number, so that the numbers about it fit either way.
    std::uint64_t base = number.number > 128 ? number.number - 128 : 0;
    // The kind, the prefix's code and the base share one word. A first number of 1000 gives base
    // 872, so the group takes 872 to 1127; a first number of 100 gives base 0 and takes 0 to 255.
    group.first = kNumbers << kKindShift | std::uint64_t{code} << kPrefixShift | base;
  } else if (values.dictionary.code(value, code, kValueCodes)) {
    // Codes use no bytes of `data`, but the group still notes where `data` ends at this point,
    // which dataEnd needs when later values are cut off.
    group.first = kCodes << kKindShift | values.data.size();
  } else {
    // Text is the kind with no bits set, so the bare offset is the whole word; widen relies on
    // this when it takes group.first as a bound.
    group.first = values.data.size();
  }
}

// Tries to put the value in slot k in the group's present form, one byte per value: its code, or
// its distance from the base. False means that the caller must store it as text; the count is the
// caller's to raise in either case.
bool Attribute::heldEncoded(Values& values, Group& group, std::size_t k, std::string_view value) {
  if (group.kind() == kCodes) return values.dictionary.code(value, group.lengths[k], kValueCodes);
  if (group.kind() != kNumbers) return false;
  NumberText number;
  if (!NumberText::split(value, number) || number.number < group.base() ||
      number.number - group.base() > UINT8_MAX ||
      !sameShortText(number.prefix, values.dictionary.entry(group.prefixCode())))
    return false;
  group.lengths[k] = static_cast<std::uint8_t>(number.number - group.base());
  return true;
}

// Turns the k encoded values of the open group into text at the end of `data`, where the value
// that did not fit, of `more` bytes, will follow them.
void Attribute::spellOut(Values& values, Group& group, std::size_t k, std::size_t more) {
  std::size_t bytes = more;
  for (std::size_t j = 0; j < k; ++j) bytes += valueIn(values, group, j).size();
  // All the room is made before the first append, at least doubling so that repeated growth stays
  // cheap. If it cannot be had, the group is still whole in its old form.
  if (bytes > values.data.capacity() - values.data.size())
    values.data.reserve(std::max(values.data.size() + bytes, 2 * values.data.capacity()));
  Group text{values.data.size(), {}};
  for (std::size_t j = 0; j < k; ++j) {
    Cell value = valueIn(values, group, j);
    values.data.append(value.view().data(), value.size());
    text.lengths[j] = static_cast<std::uint8_t>(value.size());
  }
  // The old group is needed until here, since valueIn decodes each value from it.
  group = text;
}

// Replaces byte lengths by running offsets into `data`, for a group already held as text. With its
// start at 100 and lengths 3 and 5, the bounds become 100, 103, 108; value j lies between bounds j
// and j + 1, hence one bound more than there are values.
void Attribute::widen(Values& values, Group& group, std::size_t k) {
  std::size_t at = values.wide.size();
  values.wide.resize(at + kGroupSize + 1);
  std::uint64_t bound = group.first;
  values.wide[at] = bound;
  for (std::size_t j = 0; j < k; ++j) values.wide[at + j + 1] = bound += group.lengths[j];
  // From now on the word holds the place of the bounds in `wide`, not an offset into `data`; the
  // start of the text is the first bound.
  group.first = kWide << kKindShift | at;
}

// Finds how many bytes of `data` the first `count` values take up.
std::size_t Attribute::dataEnd(std::size_t count) const {
  // Back from the last of them to a group that knows where it stands in `data`: groups of
  // numbers hold none of it.
  const Values& values = *values_;
  // Only the last group can be partly counted: for 20 values the walk starts at group 1 with n =
  // 4, and any group before it has n = 16.
  for (std::size_t g = (count + kGroupSize - 1) / kGroupSize; g-- > 0;) {
    const Group& group = values.groups[g];
    std::size_t n = std::min(kGroupSize, count - g * kGroupSize);
    switch (group.kind()) {
      case kText:
        return group.first + group.lengthsBefore(n - 1) + group.lengths[n - 1];
      case kWide:
        return values.wide[group.low() + n];
      // Such a group adds no bytes, so the place noted when it was begun is also where it ends.
      case kCodes:
        return group.low();
    }
  }
  return 0;
}

// Only the last group is ever widened, so bounds stand in `wide` in the order of their groups, and
// cutting at the first dropped wide group removes those of all later ones too.
void Attribute::dropGroupsFrom(std::size_t group) {
  Values& values = *values_;
  for (std::size_t g = group; g < values.groups.size(); ++g)
    if (values.groups[g].kind() == kWide) {
      values.wide.resize(values.groups[g].low());
      break;
    }
  values.groups.resize(std::min(group, values.groups.size()));
}

// Adds one value at the end: begins a group when the last is full, tries the group's compact form,
// and otherwise stores the bytes in `data` with a length or a bound.
void Attribute::addCell(std::string_view value) {
  Values& values = this->values();
  // Compared with the number of groups rather than by remainder, because an append that ran out of
  // memory may have left an empty group at the end; that one is then used instead of a second.
  if (count_ == values.groups.size() * kGroupSize)
    values.groups.push_back(Group{values.data.size(), {}});
  Group& group = values.groups.back();
  std::size_t k = count_ % kGroupSize;
  if (k == 0) startGroup(values, group, value);
  if (!heldEncoded(values, group, k, value)) {
    // The order matters: the earlier values must be text before widen can sum their lengths, and
    // both must be done before this value's bytes go in behind them.
    if (group.kind() == kNumbers || group.kind() == kCodes)
      spellOut(values, group, k, value.size());
    if (value.size() > kLongestNarrow && group.kind() != kWide) widen(values, group, k);
    values.data.append(value.data(), value.size());
    if (group.kind() == kWide) {
      std::uint64_t* bounds = values.wide.data() + group.low();
      bounds[k + 1] = bounds[k] + value.size();
    } else {
      group.lengths[k] = static_cast<std::uint8_t>(value.size());
    }
  }
  // The counts move last, so a value whose storing was broken off is not part of the column.
  ++count_;
  textBytes_ += value.size();
}

void Attribute::removeCell(std::int32_t index) {
  assert(index >= 0 && index < getSize());
  auto position = static_cast<std::size_t>(index);
  // The values after it move down a place and regroup; built aside, so that a shortage of
  // memory leaves the column as it was.
  Attribute rest = emptyCopy();
  // Each value is written to `data` once at most, so the size of all the text bounds what the
  // rebuilt column can need there.
  rest.reserve(count_ - 1, textBytes_ - cell(position).size());
  for (std::size_t i = 0; i < count_; ++i)
    if (i != position) rest.addCell(cell(i).view());
  *this = std::move(rest);
}

// Keeps the first `values` values; asking for as many as there are, or more, changes nothing.
void Attribute::truncate(std::size_t values) {
  if (values >= count_) return;
  // The dropped values are measured while their groups and bytes are still there. For the same
  // reason dataEnd is asked before dropGroupsFrom takes the groups away.
  for (std::size_t i = values; i < count_; ++i) textBytes_ -= cell(i).size();
  values_->data.resize(dataEnd(values));
  // A group partly kept stays as it is: its later slots are written again as values come.
  dropGroupsFrom((values + kGroupSize - 1) / kGroupSize);
  count_ = values;
}

std::vector<std::string> Attribute::getValues() const {
  std::vector<std::string> values;
  values.reserve(count_);
  for (std::size_t i = 0; i < count_; ++i) values.emplace_back(cell(i).view());
  return values;
}

// Only VARCHAR shows its length: with the default of 20 it reads "VARCHAR(20)".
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
  // With no values there may be no storage either, and writeLines reads through values_ without
  // looking.
  if (count_ > 0) writeLines(o);
  o << messages::kColumnRule;
}

// Writes groups' lines in place in the output's room: short values are copied in whole words,
// past their end into the room's slack.
class Attribute::LineWriter {
 public:
  static constexpr std::size_t kSlack = 32;
  // Room for sixteen of the longest narrow values with their line ends, and for what a whole-word
  // copy of the last one writes beyond it.
  static constexpr std::size_t kGroupRoom = kGroupSize * (kLongestNarrow + 1) + kSlack;
  static_assert(kGroupRoom <= Output::kRoom);
  // These sizes are what lets a prefix be copied as 16 bytes and an entry as kSlack bytes,
  // whatever their true lengths.
  static_assert(Cell::kLongestPrefix <= 16 && ValueDictionary::kLongest <= kSlack);

  explicit LineWriter(const Values& values)
      : values_(values), dataEnd_(values.data.data() + values.data.size()) {}
  // The first `to` values of `group`, a line each.
  void write(Output& o, const Group& group, std::size_t to) {
    // Values of a wide group can be of any length and so may not fit the room; they go through the
    // ordinary output instead.
    if (group.kind() == kWide) {
      const std::uint64_t* bounds = values_.wide.data() + group.low();
      for (std::size_t k = 0; k < to; ++k)
        o << std::string_view(values_.data.data() + bounds[k], bounds[k + 1] - bounds[k]) << '\n';
      return;
    }
    char* into = o.room(kGroupRoom);
    if (group.kind() == kText)
      into = text(into, group, to);
    else if (group.kind() == kCodes)
      into = codes(into, group, to);
    else
      into = numbers(into, group, to);
    o.wrote(into);
  }

 private:
  char* text(char* into, const Group& group, std::size_t to) const {
    const char* at = values_.data.data() + group.first;
    for (std::size_t k = 0; k < to; ++k) {
      std::size_t size = group.lengths[k];
      // Sixteen bytes are copied whatever the size, as a fixed size is quicker, but only while
      // that many remain in `data`; near its end just the value's own bytes are read.
      if (size <= 16 && dataEnd_ - at >= 16)
        std::memcpy(into, at, 16);
      else if (size > 0)  // `at` may be no pointer
        std::memcpy(into, at, size);
      into[size] = '\n';
      into += size + 1;
      at += size;
    }
    return into;
  }

  // The dictionary's entries, each in a word of its own, are copied at the first group of codes
  // (here, since writing output allocates nothing).
  char* codes(char* into, const Group& group, std::size_t to) {
    for (std::size_t c = 0; !copied_ && c < values_.dictionary.size(); ++c) {
      std::string_view entry = values_.dictionary.entry(static_cast<std::uint8_t>(c));
      if (!entry.empty()) std::memcpy(entries_[c], entry.data(), entry.size());
      entrySizes_[c] = static_cast<std::uint8_t>(entry.size());
    }
    copied_ = true;
    for (std::size_t k = 0; k < to; ++k) {
      std::uint8_t code = group.lengths[k];
      // Copies the whole slot; the bytes past the entry are overwritten by the line end and the
      // next value, or lie past the end that is returned.
      std::memcpy(into, entries_[code], kSlack);
      into[entrySizes_[code]] = '\n';
      into += entrySizes_[code] + 1;
    }
    return into;
  }

  char* numbers(char* into, const Group& group, std::size_t to) {
    std::string_view entry = values_.dictionary.entry(group.prefixCode());
    // Compared by where the entry lies, not by its text: that is cheap, and groups with the same
    // prefix code give the same place.
    if (entry.data() != written_.data() || entry.size() != written_.size()) {
      if (!entry.empty()) std::memcpy(prefix_, entry.data(), entry.size());
      written_ = entry;
      running_ = false;
    }
    for (std::size_t k = 0; k < to; ++k) {
      std::memcpy(into, prefix_, sizeof prefix_);
      char* at = into + entry.size();
      into = at + number(at, group.base() + group.lengths[k]);
      *into++ = '\n';
    }
    return into;
  }

  // Writes `n` at `at`; its length. While numbers run on one by one in up to 8 digits, the last
  // one's digits are kept in a word: adding one to the last digit then writes the next. A byte
  // written then read again in a word waits for the write: the word is read back only when the
  // digits were written anew.
  std::size_t number(char* at, std::uint64_t n) {
    // digits_ holds the first digit in its lowest byte, so the last digit is the topmost byte in
    // use and the shift leaves it alone. After 41, adding one to that byte gives 42; after 49 a
    // carry would be needed, so 50 is written anew.
    if (running_ && n == last_ + 1 && (digits_ >> (8 * (length_ - 1))) != '9') {
      digits_ += std::uint64_t{1} << (8 * (length_ - 1));
      std::memcpy(at, &digits_, sizeof digits_);
    } else {
      length_ = static_cast<std::size_t>(std::to_chars(at, at + Cell::kLongestDigits, n).ptr - at);
      running_ = length_ <= sizeof digits_;
      if (running_) {
        std::memcpy(&digits_, at, sizeof digits_);
        // Clears the bytes beyond the number, which held whatever the room held; the test for '9'
        // needs nothing above the last digit. For 3 digits the shift is 40 bits, keeping 3 bytes.
        digits_ &= ~std::uint64_t{0} >> (8 * (sizeof digits_ - length_));
      }
    }
    last_ = n;
    return length_;
  }

  const Values& values_;
  const char* dataEnd_;
  char entries_[ValueDictionary::kCodes][kSlack];
  std::uint8_t entrySizes_[ValueDictionary::kCodes];
  bool copied_ = false;
  // The prefix of the numbers last written, and the digits of the last while they run on.
  char prefix_[16] = {};
  std::string_view written_;
  bool running_ = false;
  std::uint64_t last_ = 0;
  std::uint64_t digits_ = 0;
  std::size_t length_ = 0;
};

// Each group's lines are written in place in the output's buffer.
void Attribute::writeLines(Output& o) const {
  LineWriter writer(*values_);
  for (std::size_t g = 0; g * kGroupSize < count_; ++g) {
    // Looks for a cancelled statement once in 4096 values, seldom enough not to slow the writing.
    if (g % 256 == 0) cancellation::check();
    writer.write(o, values_->groups[g], std::min(kGroupSize, count_ - g * kGroupSize));
  }
}

// The dictionary goes with the values; name, type, length and key stay.
void Attribute::clearAllValues() {
  count_ = 0;
  textBytes_ = 0;
  values_.reset();
}

namespace {

// Rounds up: 17 values in groups of 16 need 2 groups.
std::size_t groupsFor(std::size_t values, std::size_t groupSize) {
  return (values + groupSize - 1) / groupSize;
}

// Room for `needed` in all, at least doubling, so that growing by reserveMore stays linear.
template <typename Buffer>
void makeRoom(Buffer& buffer, std::size_t needed) {
  if (needed > buffer.capacity()) buffer.reserve(std::max(needed, 2 * buffer.capacity()));
}

}  // namespace

// A group turns wide only for a value longer than kLongestNarrow, so `bytes` bounds how many can;
// a group turned into text writes out at most kSpellOutBytes of values that came before.
void Attribute::reserve(std::size_t count, std::size_t bytes) {
  Values& values = this->values();
  // Reserves just what is asked for, without the doubling of makeRoom, so this suits a column
  // whose final size is known; growFor is for repeated additions.
  values.data.reserve(bytes);
  std::size_t groups = groupsFor(count, kGroupSize);
  values.groups.reserve(groups);
  values.wide.reserve(std::min(groups, bytes / (kLongestNarrow + 1)) * (kGroupSize + 1));
}

namespace {

// Appends all of `from` to `into`, making the elements first without setting them so that threads
// can fill separate ranges. A share is rounded up to a multiple of 16 elements: for 8-byte bounds
// it is 32768.
template <typename T>
void copyOnCores(PodBuffer<T>& into, const PodBuffer<T>& from) {
  T* at = into.appendUnset(from.size());
  constexpr std::size_t kBytes = std::size_t{1} << 18;  // a thread's share at a time
  thread_pool::forEachRange(
      from.size(), (kBytes / sizeof(T) + 15) / 16 * 16, [&](std::size_t begin, std::size_t end) {
        std::memcpy(at + begin, from.data() + begin, (end - begin) * sizeof(T));
      });
}

}  // namespace

// `count` and `bytes` are totals, not additions, and are raised to what the column already holds.
Attribute Attribute::copyWithRoom(std::size_t count, std::size_t bytes) const {
  Attribute copy = emptyCopy();
  copy.reserve(std::max(count, count_), std::max(bytes, values_ ? values_->data.size() : 0));
  if (!values_) return copy;
  Values& values = *copy.values_;
  // The bounds already in use come on top of the room that reserve set aside for groups still to
  // turn wide.
  values.wide.reserve(values.wide.capacity() + values_->wide.size());
  // With the dictionary taken over unchanged and `data` and `wide` copied from their start, each
  // code and offset in the groups keeps its meaning, so groups are copied as plain bytes.
  values.dictionary = values_->dictionary;
  copyOnCores(values.data, values_->data);
  copyOnCores(values.groups, values_->groups);
  copyOnCores(values.wide, values_->wide);
  copy.count_ = count_;
  copy.textBytes_ = textBytes_;
  return copy;
}

void Attribute::growFor(std::size_t count, std::size_t bytes) {
  Values& values = this->values();
  // Besides the new bytes, the open group may have to be spelled out, which writes values already
  // counted.
  makeRoom(values.data, values.data.size() + bytes + kSpellOutBytes);
  std::size_t groups = groupsFor(count_ + count, kGroupSize);
  makeRoom(values.groups, std::max(values.groups.size(), groups));
  // Counts the open group too, as it may yet turn wide: with 20 values and 30 to come there are 4
  // groups in all, 1 of them full, so 3 are touched.
  std::size_t touched = groups - count_ / kGroupSize;
  makeRoom(values.wide,
           values.wide.size() + std::min(touched, bytes / (kLongestNarrow + 1)) * (kGroupSize + 1));
}

// Takes the description of the column only; storage for values is made when the copy first needs
// it.
Attribute Attribute::emptyCopy() const {
  Attribute copy;
  copy.text_ = text_;
  copy.nameLength_ = nameLength_;
  copy.length_ = length_;
  copy.key_ = key_;
  return copy;
}

// Room is made for the kept values held as text here, which is all a copy reads as text.
Attribute Attribute::keptValues(const std::vector<std::uint8_t>& keep) const {
  // Values beyond the end of `keep` are not kept, and flags beyond the last value are ignored.
  std::size_t count = std::min(keep.size(), count_);
  std::size_t values = 0;
  std::size_t bytes = 0;
  // A group by group count: only a group held as text is read value by value.
  for (std::size_t first = 0; first < count; first += kGroupSize) {
    const Group& group = values_->groups[first / kGroupSize];
    std::size_t last = std::min(count, first + kGroupSize);
    values += static_cast<std::size_t>(
        std::count_if(keep.begin() + first, keep.begin() + last, [](std::uint8_t k) { return k; }));
    if (group.kind() == kText || group.kind() == kWide)
      for (std::size_t i = first; i < last; ++i)
        if (keep[i]) bytes += sizeIn(*values_, group, i - first);
  }
  Attribute kept = emptyCopy();
  kept.reserve(values, bytes);
  kept.appendKept(*this, keep);
  return kept;
}

// Flags are read sixteen at a time where they line up with `from`'s groups: none kept are passed
// over, and all kept while no value waits make a whole group.
void Attribute::appendKept(const Attribute& from, const std::vector<std::uint8_t>& keep) {
  std::size_t count = std::min(keep.size(), from.count_);
  // Remembers for this one pair of columns which code here stands for each code of `from`, so that
  // a dictionary is searched once per code and not once per value.
  CodeMap map;
  // Value by value up to a whole group here; then sixteen kept values at a time make one group:
  // a whole group of `from` is copied as it is held, any other sixteen gathered.
  std::size_t i = 0;
  // Fills the open group first: with 20 values here, 12 more are added singly. After that the
  // column ends on a group boundary, which appendGroup and appendGathered need.
  for (; i < count && count_ % kGroupSize != 0; ++i)
    if (keep[i]) appendFrom(from, i, map);
  std::size_t positions[kGroupSize];
  std::size_t n = 0;
  // Collects positions of kept values and, at sixteen, makes one group of them. Positions that
  // happen to be one whole group of `from` are tried as a straight copy first.
  auto take = [&](std::size_t k) {
    if (!keep[k]) return;
    positions[n++] = k;
    if (n < kGroupSize) return;
    n = 0;
    bool whole = positions[0] % kGroupSize == 0 &&
                 positions[kGroupSize - 1] == positions[0] + kGroupSize - 1;
    if (!whole || !appendGroup(*from.values_, from.values_->groups[positions[0] / kGroupSize], map))
      appendGathered(from, positions, kGroupSize, map);
  };
  // Steps to a group boundary of `from`, so that each sixteen flags read below belong to one of
  // its groups.
  for (; i < count && i % kGroupSize != 0; ++i) take(i);
  constexpr std::uint64_t kAllKept = 0x0101010101010101;
  for (std::size_t walked = 0; i + kGroupSize <= count; i += kGroupSize, ++walked) {
    if (walked % 256 == 0) cancellation::check();
    std::uint64_t low, high;
    std::memcpy(&low, keep.data() + i, sizeof low);
    std::memcpy(&high, keep.data() + i + sizeof low, sizeof high);
    if ((low | high) == 0) continue;
    // While earlier positions wait, a whole group must not go in ahead of them, or the order would
    // change. A flag that is not zero but also not 1 fails the test for all kept and is still
    // taken singly.
    if (n != 0 || low != kAllKept || high != kAllKept ||
        !appendGroup(*from.values_, from.values_->groups[i / kGroupSize], map))
      for (std::size_t k = i; k < i + kGroupSize; ++k) take(k);
  }
  for (; i < count; ++i) take(i);
  if (n > 0) appendGathered(from, positions, n, map);
}

// Tells whether the values at `positions` can share one compact group: all codes, or all numbers
// with one prefix, when low and high become their range. Anything else, wide groups included, is
// answered with kText.
std::uint64_t Attribute::commonKind(const Values& source, const std::size_t* positions,
                                    std::size_t n, std::uint64_t& low, std::uint64_t& high) {
  const Group& head = source.groups[positions[0] / kGroupSize];
  std::uint64_t kind = head.kind();
  low = UINT64_MAX;
  high = 0;
  for (std::size_t k = 0; k < n && kind != kText; ++k) {
    const Group& group = source.groups[positions[k] / kGroupSize];
    if (group.kind() != kind || (kind == kNumbers && group.prefixCode() != head.prefixCode())) {
      kind = kText;
    } else if (kind == kNumbers) {
      std::uint64_t number = group.base() + group.lengths[positions[k] % kGroupSize];
      low = std::min(low, number);
      high = std::max(high, number);
    }
  }
  return kind == kNumbers || kind == kCodes ? kind : kText;
}

// Builds the compact group in `group` without adding it to the column. On false, `group` may be
// half filled and is not to be used.
bool Attribute::gathered(const Values& source, const std::size_t* positions, std::size_t n,
                         CodeMap& map, std::uint64_t kind, std::uint64_t low, std::uint64_t high,
                         Group& group) {
  Values& values = this->values();
  const Group& head = source.groups[positions[0] / kGroupSize];
  std::uint8_t code;
  if (kind == kNumbers) {
    // With the lowest number as base, 1000 to 1255 fits in a byte each, while 1000 to 1256 does
    // not.
    if (high - low > UINT8_MAX ||
        !mapped(map.prefixes_[head.prefixCode()], source.dictionary, head.prefixCode(),
                values.dictionary, ValueDictionary::kCodes, code))
      return false;
    group.first = kNumbers << kKindShift | std::uint64_t{code} << kPrefixShift | low;
    for (std::size_t k = 0; k < n; ++k) {
      const Group& from = source.groups[positions[k] / kGroupSize];
      group.lengths[k] =
          static_cast<std::uint8_t>(from.base() + from.lengths[positions[k] % kGroupSize] - low);
    }
    return true;
  }
  group.first = kCodes << kKindShift | values.data.size();
  for (std::size_t k = 0; k < n; ++k) {
    std::uint8_t from = source.groups[positions[k] / kGroupSize].lengths[positions[k] % kGroupSize];
    if (!mapped(map.values_[from], source.dictionary, from, values.dictionary, kValueCodes,
                group.lengths[k]))
      return false;
  }
  return true;
}

// Adds up to sixteen values as one new group, or value by value when they share no compact form.
// The column must end on a group boundary, because the last group is overwritten whole.
void Attribute::appendGathered(const Attribute& from, const std::size_t* positions, std::size_t n,
                               CodeMap& map) {
  const Values& source = *from.values_;
  std::uint64_t low, high;
  std::uint64_t kind = commonKind(source, positions, n, low, high);
  Group group{0, {}};
  if (kind == kText || !gathered(source, positions, n, map, kind, low, high, group)) {
    for (std::size_t k = 0; k < n; ++k) appendFrom(from, positions[k], map);
    return;
  }
  Values& values = this->values();
  // An empty group left by an append that failed is reused, not followed by another.
  if (count_ == values.groups.size() * kGroupSize) values.groups.push_back(group);
  values.groups.back() = group;
  textBytes_ += sizesIn(values, group, n);
  count_ += n;
}

bool Attribute::mapped(std::uint16_t& known, const ValueDictionary& from, std::uint8_t code,
                       ValueDictionary& into, std::size_t codes, std::uint8_t& found) {
  // 0 means not looked up yet, so a known code is stored one higher: code 0 as 1. A refusal is
  // remembered as kNone and not tried again.
  if (known == 0) {
    std::uint8_t given;
    known = into.code(from.entry(code), given, codes) ? given + 1 : CodeMap::kNone;
  }
  if (known == CodeMap::kNone) return false;
  found = static_cast<std::uint8_t>(known - 1);
  return true;
}

// The size of the value as it reads when spelled out, not as held: prefix "id" with base 95 and
// offset 7 is "id102", 5 bytes.
std::size_t Attribute::sizeIn(const Values& values, const Group& group, std::size_t k) {
  switch (group.kind()) {
    case kText:
      return group.lengths[k];
    case kWide: {
      const std::uint64_t* bounds = values.wide.data() + group.low();
      return bounds[k + 1] - bounds[k];
    }
    case kCodes:
      return values.dictionary.entry(group.lengths[k]).size();
    default:
      return values.dictionary.entry(group.prefixCode()).size() +
             Cell::digits(group.base() + group.lengths[k]);
  }
}

// Numbers within 255 of one another mostly have as many digits: then the group's least and
// greatest tell them all.
std::size_t Attribute::sizesIn(const Values& values, const Group& group, std::size_t n) {
  // `n` must be at least 1, as the least and greatest are read at once. With base 95 and offsets 0
  // to 7 the digits run from 2 to 3, so each number is counted by itself.
  std::size_t bytes = 0;
  if (group.kind() != kNumbers) {
    for (std::size_t k = 0; k < n; ++k) bytes += sizeIn(values, group, k);
    return bytes;
  }
  const std::uint8_t* lengths = group.lengths;
  auto [least, greatest] = std::minmax_element(lengths, lengths + n);
  std::size_t digits = Cell::digits(group.base() + *least);
  if (digits == Cell::digits(group.base() + *greatest)) {
    bytes = n * digits;
  } else {
    for (std::size_t k = 0; k < n; ++k) bytes += Cell::digits(group.base() + lengths[k]);
  }
  return bytes + n * values.dictionary.entry(group.prefixCode()).size();
}

// Adds one value, copying only its byte when the open group here has the same form and can take
// it. At the start of a group, or when the forms differ, the value is read out and goes through
// addCell.
void Attribute::appendFrom(const Attribute& from, std::size_t index, CodeMap& map) {
  const Values& source = *from.values_;
  const Group& group = source.groups[index / kGroupSize];
  std::size_t k = index % kGroupSize;
  std::size_t at = count_ % kGroupSize;
  if (at != 0 && (group.kind() == kCodes || group.kind() == kNumbers)) {
    Values& values = *values_;
    Group& into = values.groups.back();
    std::uint8_t code;
    if (group.kind() == kCodes) {
      if (into.kind() == kCodes && mapped(map.values_[group.lengths[k]], source.dictionary,
                                          group.lengths[k], values.dictionary, kValueCodes, code)) {
        into.lengths[at] = code;
        ++count_;
        textBytes_ += source.dictionary.entry(group.lengths[k]).size();
        return;
      }
    } else if (into.kind() == kNumbers &&
               mapped(map.prefixes_[group.prefixCode()], source.dictionary, group.prefixCode(),
                      values.dictionary, ValueDictionary::kCodes, code) &&
               code == into.prefixCode()) {
      std::uint64_t number = group.base() + group.lengths[k];
      // The base here was set by an earlier value, so the number may lie below it or more than 255
      // above; addCell then spells the group out.
      if (number >= into.base() && number - into.base() <= UINT8_MAX) {
        into.lengths[at] = static_cast<std::uint8_t>(number - into.base());
        ++count_;
        textBytes_ += values.dictionary.entry(code).size() + Cell::digits(number);
        return;
      }
    }
  }
  addCell(valueIn(source, group, k).view());
}

// Copies a full group of sixteen as it is held, changing only what depends on the column: codes,
// and the offset into `data`. Needs this column to end on a group boundary. False leaves the count
// unchanged, and the caller must add the values another way.
bool Attribute::appendGroup(const Values& from, const Group& group, CodeMap& map) {
  // The bounds of a wide group are offsets into the other column's `data`, so the group cannot be
  // carried over as it stands.
  if (group.kind() == kWide) return false;
  Values& values = this->values();
  Group copy = group;
  std::size_t bytes = 0;
  if (group.kind() == kCodes) {
    for (std::size_t k = 0; k < kGroupSize; ++k)
      if (!mapped(map.values_[group.lengths[k]], from.dictionary, group.lengths[k],
                  values.dictionary, kValueCodes, copy.lengths[k]))
        return false;
    copy.first = kCodes << kKindShift | values.data.size();
  } else if (group.kind() == kNumbers) {
    std::uint8_t code;
    if (!mapped(map.prefixes_[group.prefixCode()], from.dictionary, group.prefixCode(),
                values.dictionary, ValueDictionary::kCodes, code))
      return false;
    // The base and the sixteen distances from it hold in any column; only the code of the prefix
    // differs.
    copy.first = kNumbers << kKindShift | std::uint64_t{code} << kPrefixShift | group.base();
  } else {
    copy.first = values.data.size();
    bytes = group.lengthsBefore(kGroupSize - 1) + group.lengths[kGroupSize - 1];
  }
  // The group goes in before its bytes, so that a shortage of memory leaves an empty group, as
  // addCell may.
  if (count_ == values.groups.size() * kGroupSize)
    values.groups.push_back(Group{values.data.size(), {}});
  if (bytes > 0) values.data.append(from.data.data() + group.first, bytes);
  values.groups.back() = copy;
  textBytes_ += sizesIn(values, copy, kGroupSize);
  count_ += kGroupSize;
  return true;
}
