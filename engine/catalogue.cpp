/*
 * Keeps the name index, the per-name chains and the byte total in step with the slots as relations
 * are added, taken out and put back. A name is hashed, entryFor() probes the table for it, and the
 * entry leads to the first slot of a chain in ascending slot order. Code that takes a relation
 * out, brings one back or moves slots first calls settleChanged() and clears foundLast_, since
 * changed_ and foundLast_ name a slot by number. A table position holds only until the table grows
 * or loses an entry.
 */
#include "engine/catalogue.h"

#include <algorithm>
#include <new>
#include <utility>

#include "base/short_text.h"

namespace {

// Enough holes to be worth closing up, and at least as many as the relations kept, so that the
// closing up costs each removal a constant share.
bool worthCompacting(std::size_t holes, std::size_t slots) {
  // With 65 holes, 129 slots are compacted (130 > 129) but 130 are not.
  return holes > 64 && 2 * holes > slots;
}

}  // namespace

std::size_t Catalogue::entryFor(std::string_view name, std::uint32_t hash) const {
  // The table must not be empty: the mask needs a power of two, and the probe ends only at a match
  // or a free entry.
  std::size_t mask = table_.size() - 1;
  std::size_t i = hash & mask;
  while (table_[i].first != kNone) {
    if (table_[i].hash == hash && sameShortText(slots_[table_[i].first].relation.tableName(), name))
      return i;
    i = (i + 1) & mask;
  }
  return i;
}

void Catalogue::link(std::size_t at, Index index, std::uint32_t hash) {
  Slot& slot = slots_[index];
  // On a rebuild the slot still carries a link by its old number.
  slot.nextOfName = kNone;
  Entry& entry = table_[at];
  if (entry.first == kNone) {
    entry = Entry{hash, index};
    slot.lastOfName = index;
    ++names_;
  } else {
    Slot& first = slots_[entry.first];
    slots_[first.lastOfName].nextOfName = index;
    first.lastOfName = index;
  }
}

void Catalogue::rebuildIndex() {
  std::fill(table_.begin(), table_.end(), Entry{});
  names_ = 0;
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (!slots_[i].removed()) {
      std::string_view name = slots_[i].relation.tableName();
      std::uint32_t hash = hashOf(name);
      link(entryFor(name, hash), static_cast<Index>(i), hash);
    }
}

// The names are distinct and their chains stay in the slots, so each entry moves by its hash
// alone, touching no relation.
void Catalogue::grow() {
  // An empty table starts at 16 entries.
  std::vector<Entry> larger(std::max<std::size_t>(16, 2 * table_.size()));
  std::size_t mask = larger.size() - 1;
  for (const Entry& entry : table_)
    if (entry.first != kNone) {
      std::size_t i = entry.hash & mask;
      while (larger[i].first != kNone) i = (i + 1) & mask;
      larger[i] = entry;
    }
  table_.swap(larger);
}

void Catalogue::add(Relation&& relation) {
  // Every allocation comes before the first change.
  if (slots_.size() >= kHole) throw std::bad_alloc();
  std::string_view name = relation.tableName();
  std::uint32_t hash = hashOf(name);
  std::size_t at = table_.empty() ? 0 : entryFor(name, hash);
  // Only a new name can fill an entry, so only that grows the table: with 16 entries, the 13th
  // name does (52 > 48).
  if (table_.empty() || (table_[at].first == kNone && 4 * (names_ + 1) > 3 * table_.size())) {
    grow();
    // Growing moved the entries, so the position is looked up again.
    at = entryFor(name, hash);
  }
  double bytes = relation.storageBytes();
  slots_.emplace_back(std::move(relation));
  link(at, static_cast<Index>(slots_.size() - 1), hash);
  storedBytes_ += bytes;
}

void Catalogue::eraseEntry(std::size_t hole) {
  // Later entries of the same run move up into the hole where their home allows, so that no
  // lookup passes a free entry before its own.
  std::size_t mask = table_.size() - 1;
  for (std::size_t k = (hole + 1) & mask; table_[k].first != kNone; k = (k + 1) & mask) {
    std::size_t home = table_[k].hash & mask;
    // An entry stays when its home lies after the hole, up to k, going round the end. With 16
    // entries, hole 14 and k 1, homes 15, 0 and 1 stay, while home 14 moves up.
    bool stays = hole <= k ? (hole < home && home <= k) : (hole < home || home <= k);
    if (!stays) {
      table_[hole] = table_[k];
      hole = k;
    }
  }
  table_[hole] = Entry{};
  --names_;
}

void Catalogue::holdPlaces(bool hold) {
  holdPlaces_ = hold;
  if (!hold) compactIfWorthIt();
}

void Catalogue::removeNewest() {
  // Must precede the subtraction: a relation counted at 100 bytes and grown to 140 first adds its
  // 40, then 140 come off.
  settleChanged();
  foundLast_ = kNone;
  auto newest = static_cast<Index>(slots_.size() - 1);
  storedBytes_ -= slots_[newest].relation.storageBytes();
  std::string_view name = slots_[newest].relation.tableName();
  std::size_t at = entryFor(name, hashOf(name));
  Index head = table_[at].first;
  // Chains ascend, so a newest slot at the head is the name's only one.
  if (head == newest) {
    eraseEntry(at);
  } else {
    Index before = head;
    while (slots_[before].nextOfName != newest) before = slots_[before].nextOfName;
    slots_[before].nextOfName = kNone;
    slots_[head].lastOfName = before;
  }
  slots_.pop_back();
  firstKept_ = std::min(firstKept_, slots_.size());
}

void Catalogue::restore(std::size_t slot, Relation relation) {
  settleChanged();
  foundLast_ = kNone;
  auto index = static_cast<Index>(slot);
  Slot& restored = slots_[index];
  storedBytes_ += relation.storageBytes();
  restored.relation = std::move(relation);
  // Clears the hole mark, so that removed() is false again.
  restored.lastOfName = kNone;
  --holes_;
  firstKept_ = std::min(firstKept_, slot);
  std::string_view name = restored.relation.tableName();
  std::uint32_t hash = hashOf(name);
  // The table had room for the name before it was removed, so it has now.
  Entry& entry = table_[entryFor(name, hash)];
  if (entry.first == kNone) {
    entry = Entry{hash, index};
    restored.nextOfName = kNone;
    restored.lastOfName = index;
    ++names_;
  } else if (index < entry.first) {
    restored.nextOfName = entry.first;
    restored.lastOfName = slots_[entry.first].lastOfName;
    entry.first = index;
  } else {
    Index before = entry.first;
    // Stops at the last slot before this one: in chain 3, 9, slot 5 goes in after 3 and the last
    // stays 9, while slot 12 goes after 9 and becomes the last.
    while (slots_[before].nextOfName != kNone && slots_[before].nextOfName < index)
      before = slots_[before].nextOfName;
    restored.nextOfName = slots_[before].nextOfName;
    slots_[before].nextOfName = index;
    if (restored.nextOfName == kNone) slots_[entry.first].lastOfName = index;
  }
}

void Catalogue::compactIfWorthIt() {
  if (!worthCompacting(holes_, slots_.size())) return;
  settleChanged();  // its slot moves
  foundLast_ = kNone;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (!slots_[i].removed()) {
      // kept never passes i, so a move overwrites only a hole or a slot already moved from.
      if (kept != i) slots_[kept] = std::move(slots_[i]);
      ++kept;
    }
  slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(kept), slots_.end());
  holes_ = 0;
  firstKept_ = 0;
  // Entries and chains still hold the old slot numbers.
  rebuildIndex();
}

Relation* Catalogue::first(std::string_view name) {
  return const_cast<Relation*>(std::as_const(*this).first(name));
}

const Relation* Catalogue::first(std::string_view name) const {
  std::optional<std::size_t> slot = firstSlot(name);
  return slot ? &slots_[*slot].relation : nullptr;
}

std::size_t Catalogue::countOf(std::string_view name) const {
  std::size_t count = 0;
  for (std::optional<std::size_t> slot = firstSlot(name); slot;
       slot = slots_[*slot].nextOfName == kNone
                  ? std::nullopt
                  : std::optional<std::size_t>(slots_[*slot].nextOfName))
    ++count;
  return count;
}

std::optional<std::size_t> Catalogue::firstSlot(std::string_view name) const {
  // add() need not clear foundLast_, because a new relation joins the end of its chain and the
  // first slot stays the same.
  if (foundLast_ != kNone && sameShortText(slots_[foundLast_].relation.tableName(), name))
    return foundLast_;
  if (table_.empty()) return std::nullopt;
  Index index = table_[entryFor(name, hashOf(name))].first;
  if (index == kNone) return std::nullopt;
  foundLast_ = index;
  return index;
}

Relation* Catalogue::front() { return const_cast<Relation*>(std::as_const(*this).front()); }

const Relation* Catalogue::front() const {
  // No hole check is needed: remove() advances firstKept_ past holes, and restore() brings it
  // back.
  return firstKept_ < slots_.size() ? &slots_[firstKept_].relation : nullptr;
}
