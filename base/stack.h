#pragma once

#include <cstddef>

// How much of the running thread's stack is left: the nesting limits follow the stack actually
// there, so that a nesting they accept runs whatever the stack limit.

// The bytes between the caller's frame and the far end of its thread's stack.
std::size_t stackLeft();

// True when a statement nesting one level deeper here could run out of stack: too little is left
// for the level and for the deepest work a statement does below it.
bool stackRunningLow();
