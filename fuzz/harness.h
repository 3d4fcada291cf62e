#pragma once

// What both libFuzzer harnesses share: a scratch working directory, emptied after every input,
// and a small machine for the engine to size its results against.

#include <string_view>

namespace harness {

// The machine's memory as the engine sees it (installMachine()): small, so that a product of
// products is refused well inside the fuzzer's memory limit.
constexpr long kMachineBytes = 256L << 20;

// Installs the small machine and sets the process up as main does; makes a scratch directory
// under TMPDIR, works in it, removes it at exit, and sends the program's output to /dev/null,
// since it would drown libFuzzer's own on standard error.
void setUp(const char* name);
void emptyScratchDirectory();

// SAVE and OPEN names that would reach outside the scratch directory.
bool leavesScratchDirectory(std::string_view name);

}  // namespace harness
