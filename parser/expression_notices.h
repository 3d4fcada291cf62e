#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/catalogue.h"
#include "parser/notices.h"
#include "parser/plan.h"
#include "parser/token_reader.h"

// The notices of one expression: a pass over its tree as far as it was read and evaluated,
// with the catalogue it was read in. Each notice comes in the order in which what it notes
// was met: a form's reading before its operand's notices, its evaluation after them. `tokens`
// is the list the tree's positions count in. A failure that cut the reading or the evaluation
// short leaves the notices of what came before it.
void noticeExpression(const PlanNode& tree, const TokenList& tokens, const Catalogue& catalogue,
                      Notices& notices);

// The notice of the tokens never read after an expression read as `read`: those of `tokens`
// from `ahead` on, up to the ";" or ")" that closes them; none when there are none. `operand`
// is the expression's last operand when that is a name, else empty.
std::optional<Notice> leftOver(const TokenReader& tokens, std::size_t ahead, std::string read,
                               std::string_view operand);
