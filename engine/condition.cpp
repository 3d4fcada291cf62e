#include "engine/condition.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/failure.h"
#include "base/messages.h"
#include "base/output.h"
#include "base/thread_pool.h"
#include "engine/integer.h"

namespace {

bool isOrdering(Comparison comparison) {
  return comparison != Comparison::kEqual && comparison != Comparison::kNotEqual;
}

bool holdsInOrder(Comparison comparison, std::int32_t left, std::int32_t right) {
  switch (comparison) {
    case Comparison::kAtLeast:
      return left >= right;
    case Comparison::kAtMost:
      return left <= right;
    case Comparison::kGreater:
      return left > right;
    default:
      return left < right;
  }
}

std::int32_t integerOf(std::string_view value) {
  std::optional<std::int32_t> number = toInteger(value);
  if (!number) throw StatementRejected(messages::notAWholeNumber(value));
  return *number;
}

// Values a thread judges at a time.
constexpr std::size_t kGrain = 1 << 14;

// Flags each of the first `count` tuples with what a copy of `judge` tells of its value in
// `left`, read as the column holds it: judge.text(i, value), judge.number(i, prefix, number) or
// judge.code(i, code, value). Ranges run on every core, each with a copy of the judge of its own;
// a failure is the one judging tuple by tuple meets first.
template <typename Judge>
void judge(TupleMask& keep, std::size_t count, const Attribute& left, const Judge& judge) {
  thread_pool::forEachRange(count, kGrain, [&](std::size_t begin, std::size_t end) {
    Judge mine = judge;
    left.forEachEncodedIn(
        begin, end, [&](std::size_t i, std::string_view value) { keep[i] = mine.text(i, value); },
        [&](std::size_t i, std::string_view prefix, std::uint64_t number) {
          keep[i] = mine.number(i, prefix, number);
        },
        [&](std::size_t i, std::uint8_t code, std::string_view value) {
          keep[i] = mine.code(i, code, value);
        });
  });
}

// The prefix of the numbers a judge saw last: what it knows of a prefix it finds anew when the
// prefix changes. (An empty entry may begin where the next does, hence the sizes.)
class LastPrefix {
 public:
  bool changedTo(std::string_view prefix) {
    if (known_ && prefix.data() == prefix_.data() && prefix.size() == prefix_.size()) return false;
    known_ = true;
    prefix_ = prefix;
    return true;
  }

 private:
  bool known_ = false;
  std::string_view prefix_;
};

// Whether a value is `literal` (or is not, when `equal` is false), without writing out a
// number or a code: a number's text is the literal when the literal splits into the same prefix
// and number, and each code is compared once.
class EqualTo {
 public:
  EqualTo(std::string_view literal, bool equal)
      : literal_(literal), equal_(equal), splits_(NumberText::split(literal, number_)) {
    codes_.fill(kUnknown);
  }
  bool text(std::size_t, std::string_view value) const { return (value == literal_) == equal_; }
  bool number(std::size_t, std::string_view prefix, std::uint64_t number) {
    if (last_.changedTo(prefix)) samePrefix_ = splits_ && prefix == number_.prefix;
    return (samePrefix_ && number == number_.number) == equal_;
  }
  bool code(std::size_t, std::uint8_t code, std::string_view value) {
    if (codes_[code] == kUnknown) codes_[code] = value == literal_;
    return codes_[code] == equal_;
  }

 private:
  static constexpr std::uint8_t kUnknown = 2;
  std::string_view literal_;
  bool equal_;
  NumberText number_;
  bool splits_;
  LastPrefix last_;
  bool samePrefix_ = false;  // whether the last prefix is the literal's
  std::array<std::uint8_t, ValueDictionary::kCodes> codes_;  // each code's verdict, once known
};

// What test(i) tells of tuple i, whatever its value.
template <typename Test>
class ByTuple {
 public:
  explicit ByTuple(Test test) : test_(test) {}
  bool text(std::size_t i, std::string_view) { return test_(i); }
  bool number(std::size_t i, std::string_view, std::uint64_t) { return test_(i); }
  bool code(std::size_t i, std::uint8_t, std::string_view) { return test_(i); }

 private:
  Test test_;
};

// Whether `left value op right(i)` holds of integers, a number read without writing it out:
// each prefix is read once for all the numbers after it. `Right` gives the right integer of
// tuple i, or fails as converting it would.
template <typename Right>
class Ordered {
 public:
  Ordered(Comparison comparison, Right right) : comparison_(comparison), right_(right) {}
  bool text(std::size_t i, std::string_view value) {
    std::int32_t number = integerOf(value);
    return holdsInOrder(comparison_, number, right_(i));
  }
  bool number(std::size_t i, std::string_view prefix, std::uint64_t number) {
    if (last_.changedTo(prefix)) reading_ = IntegerReading(prefix);
    std::optional<std::int32_t> left = reading_.of(number);
    if (!left) {
      Cell value(prefix, number);
      return text(i, value.view());
    }
    return holdsInOrder(comparison_, *left, right_(i));
  }
  bool code(std::size_t i, std::uint8_t, std::string_view value) { return text(i, value); }

 private:
  Comparison comparison_;
  Right right_;
  LastPrefix last_;
  IntegerReading reading_{""};  // of the last prefix
};

}  // namespace

std::optional<Comparison> comparisonOf(std::string_view op) {
  for (int k = 0; k < static_cast<int>(std::size(kComparisonSpellings)); ++k)
    if (op == kComparisonSpellings[k].written) return static_cast<Comparison>(k);
  return std::nullopt;
}

const Attribute* nonIntegerOrdered(std::string_view op, const Attribute& left,
                                   const ComparisonOperand& right) {
  std::optional<Comparison> comparison = comparisonOf(op);
  if (!comparison || !isOrdering(*comparison)) return nullptr;
  if (!left.isInteger()) return &left;
  if (right.column && !right.column->isInteger()) return right.column;
  return nullptr;
}

// Each tuple converts its left value, then its right value, so that a failure names the value
// that converting tuple by tuple meets first.
std::optional<TupleMask> matchingTuples(const Relation& relation, const Attribute& left,
                                        std::string_view op, const ComparisonOperand& right) {
  std::optional<Comparison> comparison = comparisonOf(op);
  if (nonIntegerOrdered(op, left, right)) throw FatalError(std::string(messages::kNotAnInteger));
  if (!comparison) return std::nullopt;
  TupleMask keep(relation.tupleCount(), 1);
  std::size_t count = std::min(left.valueCount(), keep.size());
  Comparison c = *comparison;
  if (!isOrdering(c) && !right.column) {
    judge(keep, count, left, EqualTo(right.literal, c == Comparison::kEqual));
  } else if (!isOrdering(c)) {
    bool equal = c == Comparison::kEqual;
    judge(keep, count, left,
          ByTuple([&](std::size_t i) { return left.sameValue(i, *right.column, i) == equal; }));
  } else if (right.column) {
    judge(keep, count, left,
          Ordered(c, [&](std::size_t i) { return integerOf(right.column->cell(i).view()); }));
  } else {
    // A literal converts alike for every tuple, but fails right after the first left value.
    std::optional<std::int32_t> literal = toInteger(right.literal);
    judge(keep, count, left, Ordered(c, [&](std::size_t) {
            if (!literal) integerOf(right.literal);
            return *literal;
          }));
  }
  return keep;
}

Relation equality(std::string_view attribute, std::string_view value, const Relation& relation) {
  TupleMask keep(relation.tupleCount(), 0);
  if (const Attribute* column = relation.findAttribute(attribute)) {
    judge(keep, std::min(column->valueCount(), keep.size()), *column, EqualTo(value, true));
  } else {
    out() << messages::kAttributeNotFound;
  }
  return relation.keptTuples(keep, std::string(messages::kResultName));
}
