#pragma once

// What both libFuzzer harnesses share: a scratch working directory, emptied after every input,
// and a small machine for the engine to size its results against.

#include <string_view>

#include "parser/tokenizer.h"

// Linked with -Wl,--wrap (fuzz/CMakeLists.txt): every statement, replayed ones too, passes
// through tokenize(), so each harness's wrappedTokenize sees it before it runs and calls
// realTokenize to split it.
TokenList realTokenize(std::string_view line) __asm__(
    "__real__Z8tokenizeSt17basic_string_viewIcSt11char_traitsIcEE");
TokenList wrappedTokenize(std::string_view line) __asm__(
    "__wrap__Z8tokenizeSt17basic_string_viewIcSt11char_traitsIcEE");

namespace harness {

// The machine the engine sees through sysconf: small, so that a product of products is refused
// well inside the fuzzer's memory limit.
constexpr long kMachineBytes = 256L << 20;

// Makes a scratch directory under TMPDIR, works in it, removes it at exit, and sends the
// program's output to /dev/null, since it would drown libFuzzer's own on standard error.
void setUp(const char* name);
void emptyScratchDirectory();

// SAVE and OPEN names that would reach outside the scratch directory.
bool leavesScratchDirectory(std::string_view name);

}  // namespace harness
