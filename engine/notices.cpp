/*
 * Queues notices until they are taken, and builds the details of two of them: a relation name that
 * is not stored and a column that a relation lacks. For the first, the catalogue's names are
 * ranked by edit distance from the name given, and the details hold copies of the closest.
 */
#include "engine/notices.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "table/ascii_case.h"

void Notices::add(Notice notice) {
  // Only notices still waiting count as duplicates: once take() has emptied the queue, an equal
  // one is queued again.
  if (std::find(waiting_.begin(), waiting_.end(), notice) == waiting_.end())
    waiting_.push_back(std::move(notice));
}

std::vector<Notice> Notices::take() { return std::exchange(waiting_, {}); }

namespace {

// Insertions, deletions and substitutions that turn one into the other, case aside.
std::size_t editDistance(std::string_view a, std::string_view b) {
  // One row of the distance table is enough: after pass i, row[j] is the distance between the
  // first i characters of `a` and the first j of `b`.
  std::vector<std::size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), std::size_t{0});
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t substitution = diagonal + (ascii::lowered(a[i - 1]) != ascii::lowered(b[j - 1]));
      // Saves the previous pass's value before it is overwritten, as the next j needs it for its
      // substitution.
      diagonal = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, substitution});
    }
  }
  return row[b.size()];
}

}  // namespace

notice::RelationNotStored notStored(std::string_view name, const Catalogue& catalogue) {
  std::vector<std::string_view> names;
  for (const Relation& relation : catalogue) names.push_back(relation.tableName());
  return {std::string(name), closestNames(name, names)};
}

notice::AttributeNotFound noColumn(std::string_view name, const Relation& relation) {
  notice::AttributeNotFound found{std::string(name), relation.tableName(), {}};
  for (const Attribute& column : relation.attributes()) found.columns.emplace_back(column.name());
  return found;
}

std::vector<std::string> closestNames(std::string_view name,
                                      const std::vector<std::string_view>& candidates) {
  constexpr std::size_t kShown = 3;
  // Names are short; one mistake in three characters still reads as the same name.
  std::size_t allowed = std::max<std::size_t>(1, name.size() / 3);
  std::vector<std::pair<std::size_t, std::string_view>> near;
  for (std::string_view candidate : candidates) {
    if (candidate == name) continue;
    std::size_t distance = editDistance(name, candidate);
    // A prefix counts however much is missing: "nam" allows 1 mistake, yet finds "name_of_city" at
    // distance 9. An empty name begins everything, so it must pass on distance alone.
    if (distance <= allowed || (!name.empty() && ascii::startsIgnoringCase(candidate, name)))
      near.emplace_back(distance, candidate);
  }
  // Stable, so that equally distant names keep the order given.
  std::stable_sort(near.begin(), near.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> closest;
  for (const auto& [distance, candidate] : near) {
    if (closest.size() == kShown) break;
    // Repeated candidates take up one of the three places, not several.
    if (std::find(closest.begin(), closest.end(), candidate) == closest.end())
      closest.emplace_back(candidate);
  }
  return closest;
}
