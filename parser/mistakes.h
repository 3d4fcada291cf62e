#pragma once

#include <algorithm>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "parser/notices.h"

// The causes that say a statement was probably a mistake, in one list: at a terminal the hint of
// such a statement, when kept, says how UNDO takes it back, and under strict it is refused. A
// statement that failed of itself is among them when a hint explains why (show for SHOW).
using MistakeCauses =
    std::tuple<notice::CommandWordCase, notice::AlgebraWordCase, notice::NotAStatement,
               notice::SemicolonAttached, notice::NoFinalSemicolon, notice::RelationNotStored,
               notice::AttributeNotFound, notice::UnquotedOperand, notice::BlankInValue,
               notice::UnknownOperator, notice::UnknownConnective, notice::TokensLeftOver,
               notice::AlgebraWordAsRelation, notice::InsertType, notice::GluedTokens,
               notice::NotHere, notice::ColumnMisspelt, notice::BlankInTuple, notice::Form,
               notice::NotUnionCompatible, notice::RenameCount, notice::OrderingNotInteger,
               notice::TableStored, notice::NotAnInteger, notice::ReplayedAgain>;

template <typename Cause, typename Causes>
struct IsOneOf;
template <typename Cause, typename... Causes>
struct IsOneOf<Cause, std::tuple<Causes...>>
    : std::bool_constant<(std::is_same_v<Cause, Causes> || ...)> {};

template <typename Cause>
constexpr bool kMistake = IsOneOf<Cause, MistakeCauses>::value;

inline bool isMistake(const Notice& notice) {
  return std::visit([](const auto& cause) { return kMistake<std::decay_t<decltype(cause)>>; },
                    notice);
}

// Puts notices taken from `notices` back in waiting, in order.
inline void putBack(Notices& notices, std::vector<Notice>& taken) {
  for (Notice& notice : taken) notices.report([&] { return std::move(notice); });
}

// True when a notice waiting in `notices` calls its statement a mistake; they all wait still.
inline bool mistakeWaiting(Notices& notices) {
  std::vector<Notice> waiting = notices.take();
  bool mistaken = std::any_of(waiting.begin(), waiting.end(), isMistake);
  putBack(notices, waiting);
  return mistaken;
}
