#pragma once

// The whole program, as main runs it: the command line read, the process set up for its
// threads and its deepest nesting, then the session. Its exit status. Runs on the machine
// installed (installMachine()), the real one unless a test's main installed another first.
int runProgram(int argc, char** argv);
