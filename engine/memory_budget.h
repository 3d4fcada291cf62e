#pragma once

#include <string>

// One memory budget for the process: the smallest of the machine's memory, the memory cgroup's
// limit and the address-space and data-size limits. A statement asks before it builds a result,
// so that one which would not fit is refused while the catalogue is still whole, rather than
// left for the kernel to kill the process.

// What the machine, or the cgroup the process runs in, can hold at most.
double machineMemory();

// The bytes that may still be taken, under every limit, by a process whose catalogue, log and
// other data hold `held` bytes; what the process measures as in use counts when it is more.
// Less a reserve for what no request names: buffers, the allocator's slack.
double memoryLeft(double held);

// The lowest memory limit of this process's cgroups (v2 memory.max, v1 memory.limit_in_bytes,
// each cgroup and the ones above it), found through /proc/self/cgroup and /proc/self/mountinfo
// under `root`; infinity when there is none.
double cgroupMemoryLimit(const std::string& root = "");
