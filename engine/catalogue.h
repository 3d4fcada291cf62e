#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "table/relation.h"

// The stored relations in order of addition, indexed by name. Names need not be unique; the
// relations of one name are chained from the earliest-added on, so that a statement on a name
// costs what that name's relations cost, whatever else is stored. The relations lie in one
// array and the index is one open-addressed table, so that adding a relation costs about what
// its own allocations cost.
class Catalogue {
 public:
  class const_iterator;

  // Stores the relation last in order. A shortage of memory stores nothing.
  void add(Relation&& relation);
  // Removes every relation of that name; the others keep their order. Each is handed to
  // taken(slot, relation) first, earliest-added first. REQUIRES: taken throws nothing.
  template <typename Taken>
  void remove(std::string_view name, Taken taken);
  void remove(std::string_view name) {
    remove(name, [](std::size_t, Relation&&) {});
  }

  // Starts fetching the index's memory for that name, for an add() or lookup of it to follow:
  // the index of a large catalogue is seldom in the cache, and reading a statement meanwhile
  // hides the wait.
  void prefetch(std::string_view name) const {
    if (!table_.empty()) __builtin_prefetch(&table_[hashOf(name) & (table_.size() - 1)]);
  }
  // The earliest-added relation of that name, or nullptr.
  Relation* first(std::string_view name);
  const Relation* first(std::string_view name) const;
  // How many relations of that name are stored.
  std::size_t countOf(std::string_view name) const;
  // The slot of the earliest-added relation of that name, or nothing.
  std::optional<std::size_t> firstSlot(std::string_view name) const;
  // The earliest-added relation of all, or nullptr when none is stored.
  Relation* front();
  const Relation* front() const;
  // Calls use(relation) for each relation of that name, earliest-added first.
  template <typename Use>
  void forEachNamed(std::string_view name, Use use) const {
    forEachNamedSlot(name, [&](std::size_t, const Relation& relation) { use(relation); });
  }
  // The same with each relation's slot: use(slot, relation). A change to a relation goes
  // through change(slot, ...).
  template <typename Use>
  void forEachNamedSlot(std::string_view name, Use use) const {
    if (std::optional<std::size_t> first = firstSlot(name)) forEachSlotOfName(*first, use);
  }
  // The same from the relation in `slot` on: it, then each of its name added after it; the name
  // is not looked up again.
  template <typename Use>
  void forEachSlotOfName(std::size_t slot, Use use) const;
  // Calls change(relation) on the relation in `slot`, and counts what it then takes.
  template <typename Change>
  void change(std::size_t slot, Change change);
  // What the stored relations' values take, counted as they change.
  double storageBytes() const {
    settleChanged();
    return storedBytes_;
  }
  // Calls use(relation) for each stored relation, in order.
  template <typename Use>
  void forEach(Use use) const;
  const_iterator begin() const;
  const_iterator end() const;
  std::size_t size() const { return slots_.size() - holes_; }
  bool empty() const { return size() == 0; }

  // Undo. A slot is a relation's place; the next one added goes to slotCount(). While places
  // are held, removing leaves holes that nothing closes up, so that every slot handed out stays
  // its relation's; letting go closes them up when they have become many.
  std::size_t slotCount() const { return slots_.size(); }
  const Relation& at(std::size_t slot) const { return slots_[slot].relation; }
  void holdPlaces(bool hold);
  // Takes out the newest relation again. REQUIRES: it is stored.
  void removeNewest();
  // Puts a removed relation back into its slot, among its name's relations by slot.
  // REQUIRES: places were held since it was removed, and its name has had no more relations
  // added since then that are still stored.
  void restore(std::size_t slot, Relation relation);

  static std::uint32_t hashOf(std::string_view name) {
    return static_cast<std::uint32_t>(std::hash<std::string_view>{}(name));
  }

 private:
  // Slots are numbered in 32 bits, which holds more relations than memory does.
  using Index = std::uint32_t;
  static constexpr Index kNone = UINT32_MAX;
  static constexpr Index kHole = UINT32_MAX - 1;  // no slot has this index

  // A hole is marked in lastOfName rather than by a flag of its own, so that a slot costs its
  // relation and two indexes and no padding.
  struct Slot {
    explicit Slot(Relation&& stored) : relation(std::move(stored)) {}
    // A hole, so that later slots keep their places.
    bool removed() const { return lastOfName == kHole; }
    Relation relation;
    Index nextOfName = kNone;  // the next-added relation of the same name
    Index lastOfName = kNone;  // in the first slot of a name only: its last; kHole in a hole
  };
  // One name: the low half of its hash and its first slot, kNone in a free entry.
  struct Entry {
    std::uint32_t hash = 0;
    Index first = kNone;
  };

  // The entry of that name, or the free entry where it would go.
  std::size_t entryFor(std::string_view name, std::uint32_t hash) const;
  // Chains slot `index` to the entry at `at`, its name's or the free one where it goes.
  void link(std::size_t at, Index index, std::uint32_t hash);
  // Doubles the table, which is kept at most three quarters full: a probe still ends within a
  // cache line or two, and the table of a large catalogue takes half the memory it would at half
  // full, memory that each CREATE TABLE would otherwise be first to touch.
  void grow();
  // Frees the entry at `at`, moving up the entries after it that may take its place.
  void eraseEntry(std::size_t at);
  // Closes up the holes and builds the table again, when they have become many.
  void compactIfWorthIt();
  // Counts what the relation changed last takes now. A relation's count is settled when another
  // changes or the total is read, not at each change: a load changes one a million times.
  void settleChanged() const {
    if (changed_ == kNone) return;
    storedBytes_ += slots_[changed_].relation.storageBytes() - changedBefore_;
    changed_ = kNone;
  }
  void rebuildIndex();

  // A deque, so that growing moves no relation and touches no more memory than it keeps.
  std::deque<Slot> slots_;
  std::size_t holes_ = 0;
  std::size_t firstKept_ = 0;  // no relation is stored in a slot before it
  std::vector<Entry> table_;   // a power of two in size, or empty
  std::size_t names_ = 0;
  bool holdPlaces_ = false;
  // The first slot of the name found last, or kNone: a load looks the same name up for every
  // INSERT. Forgotten whenever a relation leaves or comes back, or slots move.
  mutable Index foundLast_ = kNone;
  // The total, the relation changed last counted as it was before its changes.
  mutable double storedBytes_ = 0;
  mutable Index changed_ = kNone;
  mutable double changedBefore_ = 0;  // what it took when its changes began
};

class Catalogue::const_iterator {
 public:
  using value_type = Relation;
  using difference_type = std::ptrdiff_t;
  using pointer = const Relation*;
  using reference = const Relation&;
  using iterator_category = std::forward_iterator_tag;

  const_iterator() = default;
  const Relation& operator*() const { return (*slots_)[index_].relation; }
  const Relation* operator->() const { return &**this; }
  const_iterator& operator++() {
    ++index_;
    skipHoles();
    return *this;
  }
  const_iterator operator++(int) {
    const_iterator was = *this;
    ++*this;
    return was;
  }
  bool operator==(const const_iterator& other) const { return index_ == other.index_; }

 private:
  friend class Catalogue;
  const_iterator(const std::deque<Slot>* slots, std::size_t index) : slots_(slots), index_(index) {
    skipHoles();
  }
  void skipHoles() {
    while (index_ < slots_->size() && (*slots_)[index_].removed()) ++index_;
  }
  const std::deque<Slot>* slots_ = nullptr;
  std::size_t index_ = 0;
};

inline Catalogue::const_iterator Catalogue::begin() const { return {&slots_, firstKept_}; }
inline Catalogue::const_iterator Catalogue::end() const { return {&slots_, slots_.size()}; }

template <typename Taken>
void Catalogue::remove(std::string_view name, Taken taken) {
  if (table_.empty()) return;
  settleChanged();
  foundLast_ = kNone;
  std::size_t at = entryFor(name, hashOf(name));
  for (Index i = table_[at].first; i != kNone; i = slots_[i].nextOfName) {
    storedBytes_ -= slots_[i].relation.storageBytes();
    taken(std::size_t{i}, std::move(slots_[i].relation));
    slots_[i].relation = Relation("");
    slots_[i].lastOfName = kHole;
    ++holes_;
  }
  if (table_[at].first == kNone) return;
  eraseEntry(at);
  while (firstKept_ < slots_.size() && slots_[firstKept_].removed()) ++firstKept_;
  if (!holdPlaces_) compactIfWorthIt();
}

template <typename Use>
void Catalogue::forEachSlotOfName(std::size_t slot, Use use) const {
  for (auto i = static_cast<Index>(slot); i != kNone; i = slots_[i].nextOfName)
    use(std::size_t{i}, std::as_const(slots_[i].relation));
}

template <typename Change>
void Catalogue::change(std::size_t slot, Change change) {
  // Counted however the change ends: a shortage of memory may leave some of it made.
  Relation& relation = slots_[slot].relation;
  if (changed_ != slot) {
    settleChanged();
    changedBefore_ = relation.storageBytes();
    changed_ = static_cast<Index>(slot);
  }
  change(relation);
}

template <typename Use>
void Catalogue::forEach(Use use) const {
  for (std::size_t i = firstKept_; i < slots_.size(); ++i)
    if (!slots_[i].removed()) use(slots_[i].relation);
}
