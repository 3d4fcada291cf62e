#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

// Every text the program prints, written once. A text is exactly what is printed: it ends with
// an end of line only where it has one below (several do not, and run into what follows).
namespace messages {

// The session.
inline constexpr std::string_view kPrompt = "Enter DBMS Commands: ";
inline constexpr std::string_view kCommandEcho =
    "\nPassing the following arguments to dbEngine: \nCommand: ";
inline constexpr std::string_view kQueryEcho = "Passing query to dbEngine.\n";
inline constexpr std::string_view kTokenListHeading = "TokenList: \n";

// The display of a relation and of its columns.
inline constexpr std::string_view kRelationRule = "--------------------------\n";
inline constexpr std::string_view kColumnRule = "-------------\n";

// The other display modes.
// "1 tuple", "3 tuples".
inline std::string tuples(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " tuple" : " tuples");
}
// After the first tuples of a relation the trace shows at a terminal.
inline std::string moreTraced(std::size_t more) {
  return "... and " + tuples(more) + " more; TRACE FULL ; shows every one\n";
}
inline std::string valuesCut(std::size_t count, std::string_view ellipsis, std::size_t width) {
  return std::string(ellipsis) + " marks " + std::to_string(count) +
         (count == 1 ? " value" : " values") + " cut to fit the window's " + std::to_string(width) +
         " columns.\n";
}

// The names that results carry.
inline constexpr std::string_view kResultName = "TEMP";
inline constexpr std::string_view kProjectionSuffix = " Projection";

// Messages after which the statement goes on.
inline constexpr std::string_view kRelationNotFound =
    "FAILURE TO FIND: could not locate a Relation with this name.";
inline constexpr std::string_view kAttributeNotFound =
    "Failure to return: the requested attribute does not exist.";
inline constexpr std::string_view kSizesDoNotMatch = "Failure to insert: the sizes do not match.";
inline constexpr std::string_view kAttributesDoNotMatch =
    "Failure to insert: the attributes do not match.";
inline constexpr std::string_view kIndexOutOfBounds =
    "Failure to delete: the requested index is out of bounds.\n";
inline std::string notUnionCompatible(std::string_view verb) {
  return "Failure to " + std::string(verb) +
         ": the relations are not union-compatible.\nreturning the first relation.\n";
}

// "Syntax error!", or "Syntax error! N" for a numbered one.
inline std::string syntaxError(int number = 0) {
  std::string text = "Syntax error!";
  if (number > 0) text.append(1, ' ').append(std::to_string(number));
  return text.append(1, '\n');
}

// Statements refused before they change anything.
inline constexpr std::string_view kMissingSemicolon = "ERROR! missing semicolon \n";
inline constexpr std::string_view kIncomplete =
    "Failure to read: the statement ends before it is complete.\n";
inline constexpr std::string_view kNotEnoughMemory =
    "Failure to compute: there is not enough memory for this statement.\n";
inline std::string resultTooLarge(std::string_view what) {
  return "Failure to compute: the " + std::string(what) +
         " would need more memory than this machine has.\n";
}
inline std::string nestsTooDeep(std::size_t limit) {
  return "Failure to evaluate: the expression nests more than " + std::to_string(limit) +
         " sub-expressions.\n";
}
inline std::string tooManyComparisons(std::size_t limit) {
  return "Failure to select: the condition joins more than " + std::to_string(limit) +
         " comparisons.\n";
}
inline std::string notAWholeNumber(std::string_view value) {
  return "Failure to select: " + std::string(value) + " is not a whole number from " +
         std::to_string(std::numeric_limits<std::int32_t>::min()) + " to " +
         std::to_string(std::numeric_limits<std::int32_t>::max()) + ".\n";
}
inline std::string badColumnType(std::string_view type) {
  return "Failure to create: the column type " + std::string(type) +
         " is neither INTEGER nor a type with its length, such as VARCHAR(20).\n";
}
inline std::string tooFewValues(std::string_view relation) {
  return "Failure to insert: the tuple holds fewer values than " + std::string(relation) +
         " has columns.\n";
}
inline std::string saveFailed(std::string_view path) {
  return "Failure to save: the file " + std::string(path) + " could not be written.\n";
}
// After saveFailed, when the file written in place could not be given its earlier content back.
inline std::string tornEarlierKept(std::string_view path, std::string_view earlier) {
  return "The file " + std::string(path) + " may be torn; its earlier content is kept whole in " +
         std::string(earlier) + ".\n";
}
inline std::string tornEarlierLost(std::string_view path, std::size_t bytes) {
  return "The file " + std::string(path) + " may be torn: up to its first " +
         std::to_string(bytes) + " bytes were overwritten, and that much of its earlier content " +
         "is lost.\n";
}
inline std::string openUnreadable(std::string_view path) {
  return "Failure to open: the file " + std::string(path) + " could not be read.\n";
}
inline std::string openAlreadyOpen(std::string_view path) {
  return "Failure to open: the file " + std::string(path) + " is already being opened.\n";
}
inline std::string openNestsTooDeep(std::string_view path, std::size_t limit) {
  return "Failure to open: the file " + std::string(path) + " would nest more than " +
         std::to_string(limit) + " replays.\n";
}

// On standard error, each followed by the system's description of the failure.
// Standard error, of a line of a script: where it stood, "line 3" of standard input or
// "school.txt:3" (a file alone for line 0), then why strict refused it, or, with -W, a hint.
inline std::string atScriptLine(std::string_view file, std::size_t line) {
  if (line == 0) return "relsh: " + std::string(file) + ": ";
  return "relsh: " + (file.empty() ? "line " : std::string(file) + ":") + std::to_string(line) +
         ": ";
}
inline constexpr std::string_view kRefusedBecause = "refused: ";
inline constexpr std::string_view kHintBecause = "hint: ";
inline constexpr std::string_view kInputUnreadable = "relsh: standard input could not be read: ";
inline constexpr std::string_view kOutputUnwritable =
    "relsh: standard output could not be written: ";

// Fatal errors: a piped run ends after them with status 1.
inline constexpr std::string_view kNotACommand = "Not a valid command or query.\n";
inline constexpr std::string_view kProjectionSyntax = "Projection syntax incorrect.\n";
inline constexpr std::string_view kRenameSyntax = "Rename syntax incorrect.\n";
inline constexpr std::string_view kRenameCount =
    "FAILURE TO RENAME: number of attributes do not match.\n";
inline constexpr std::string_view kNotAnInteger = "Attribute type is not an INTEGER.\n";
// The column types a tuple must match, each followed by an end of line.
inline constexpr std::string_view kValueListing = "The values should be: ";
inline std::string typeMismatch(std::string_view tried, std::string_view listing) {
  return "Incorrect type matching. Tried to insert " + std::string(tried) + ".\n" +
         std::string(listing);
}
inline std::string tooManyValues(std::size_t columns, std::string_view listing) {
  return "Too many values trying to be inserted. Only insert " + std::to_string(columns) +
         " values." + std::string(listing);
}

}  // namespace messages
