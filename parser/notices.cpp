#include "parser/notices.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "base/ascii_case.h"
#include "base/cancellation.h"
#include "base/char_class.h"

void Notices::add(Notice notice) {
  if (std::find(waiting_.begin(), waiting_.end(), notice) == waiting_.end())
    waiting_.push_back(std::move(notice));
}

std::vector<Notice> Notices::take() { return std::exchange(waiting_, {}); }

namespace {

// Insertions, deletions and substitutions that turn one into the other, case aside, when they
// are at most `limit`; otherwise limit + 1. Only the cells within `limit` of the diagonal are
// computed, and a row in which all are past it ends the count.
std::size_t editDistanceWithin(std::string_view a, std::string_view b, std::size_t limit) {
  std::size_t over = limit + 1;
  if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > limit) return over;
  std::vector<std::size_t> row(b.size() + 1, over);
  std::iota(row.begin(), row.begin() + std::min(b.size(), limit) + 1, std::size_t{0});
  for (std::size_t i = 1; i <= a.size(); ++i) {
    cancellation::check();
    std::size_t first = i > limit ? i - limit : 1;
    std::size_t last = std::min(b.size(), i + limit);
    std::size_t diagonal = row[first - 1];
    row[first - 1] = first == 1 ? i : over;
    std::size_t least = row[first - 1];
    for (std::size_t j = first; j <= last; ++j) {
      std::size_t substitution = diagonal + (ascii::lowered(a[i - 1]) != ascii::lowered(b[j - 1]));
      diagonal = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, substitution, over});
      least = std::min(least, row[j]);
    }
    if (least > limit) return over;
  }
  return row[b.size()];
}

}  // namespace

notice::RelationNotStored notStored(std::string_view name, const Catalogue& catalogue) {
  std::vector<std::string_view> names;
  for (const Relation& relation : catalogue) names.push_back(relation.tableName());
  return {std::string(name), closestNames(name, names)};
}

notice::AttributeNotFound noColumn(std::string_view name, std::string_view relation,
                                   const std::vector<PlanColumn>& columns) {
  notice::AttributeNotFound found{std::string(name), std::string(relation), {}};
  for (const PlanColumn& column : columns) found.columns.push_back(column.name);
  return found;
}

Notice notAColumn(std::string_view name, std::string_view relation,
                  const std::vector<PlanColumn>& columns, bool rightOperand) {
  std::vector<std::string_view> names;
  for (const PlanColumn& column : columns) names.push_back(column.name);
  std::vector<std::string> closest = closestNames(name, names);
  if (!closest.empty())
    return notice::ColumnMisspelt{std::string(name), std::string(relation), std::move(closest)};
  if (rightOperand) return notice::UnquotedOperand{std::string(name)};
  return noColumn(name, relation, columns);
}

namespace {

constexpr std::pair<std::string_view, notice::Asked> kElsewhere[] = {
    {"quit", notice::Asked::kLeave},   {"exit", notice::Asked::kLeave},
    {"q", notice::Asked::kLeave},      {".quit", notice::Asked::kLeave},
    {".exit", notice::Asked::kLeave},  {"\\q", notice::Asked::kLeave},
    {"help", notice::Asked::kHelp},    {".help", notice::Asked::kHelp},
    {"\\?", notice::Asked::kHelp},     {".tables", notice::Asked::kList},
    {".schema", notice::Asked::kList}, {"\\d", notice::Asked::kList},
};

// Longest first, so that "<=" is not read as "<" and "=".
constexpr std::string_view kGlueable[] = {"==", "!=", "<=", ">=", "<-", "&&", "||", "<", ">"};

}  // namespace

std::optional<notice::Asked> askedElsewhere(std::string_view word) {
  if (word == "EXIT" || word == "HELP") return std::nullopt;  // the statements themselves
  for (const auto& [known, asked] : kElsewhere)
    if (ascii::sameIgnoringCase(word, known)) return asked;
  return std::nullopt;
}

namespace {

// The pieces of `token` that a blank should stand between.
std::vector<std::string_view> gluedPieces(std::string_view token) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;  // of the piece being read
  int typeDepth = 0;      // inside a type's "(" ... ")"
  bool quoted = false;
  auto cut = [&](std::size_t at, std::size_t length) {
    if (at > start) pieces.push_back(token.substr(start, at - start));
    pieces.push_back(token.substr(at, length));
    start = at + length;
  };
  for (std::size_t i = 0; i < token.size(); ++i) {
    char c = token[i];
    if (c == '"') quoted = !quoted;
    if (quoted || c == '"') continue;
    if (c == ',') {
      cut(i, 1);
    } else if (c == '(') {
      // VARCHAR(20): a length after a name.
      if (i > start && chars::isLetter(token[i - 1]))
        ++typeDepth;
      else
        cut(i, 1);
    } else if (c == ')') {
      if (typeDepth > 0)
        --typeDepth;
      else
        cut(i, 1);
    } else {
      for (std::string_view glueable : kGlueable)
        if (token.substr(i).starts_with(glueable)) {
          cut(i, glueable.size());
          i += glueable.size() - 1;
          break;
        }
    }
  }
  if (start < token.size()) pieces.push_back(token.substr(start));
  return pieces;
}

}  // namespace

std::string spacedOut(std::string_view token) {
  if (token.find_first_not_of("<>=!&|") == std::string_view::npos) return std::string(token);
  std::vector<std::string_view> pieces = gluedPieces(token);
  std::string spaced;
  for (std::string_view piece : pieces) spaced.append(spaced.empty() ? "" : " ").append(piece);
  return spaced;
}

std::vector<std::string> closestNames(std::string_view name,
                                      const std::vector<std::string_view>& candidates) {
  constexpr std::size_t kShown = 3;
  // Names are short; one mistake in three characters still reads as the same name. A long one
  // with more mistakes than a few is no longer the same name, whatever its length.
  constexpr std::size_t kMostMistakes = 8;
  std::size_t allowed = std::clamp<std::size_t>(name.size() / 3, 1, kMostMistakes);
  std::vector<std::pair<std::size_t, std::string_view>> near;
  for (std::string_view candidate : candidates) {
    if (candidate == name) continue;
    // A name it begins with is as far as the letters it lacks.
    bool begins = !name.empty() && ascii::startsIgnoringCase(candidate, name);
    std::size_t distance =
        begins ? candidate.size() - name.size() : editDistanceWithin(name, candidate, allowed);
    if (begins || distance <= allowed) near.emplace_back(distance, candidate);
  }
  std::stable_sort(near.begin(), near.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> closest;
  for (const auto& [distance, candidate] : near) {
    if (closest.size() == kShown) break;
    if (std::find(closest.begin(), closest.end(), candidate) == closest.end())
      closest.emplace_back(candidate);
  }
  return closest;
}
