// Preloaded into the program by the memory checks: the machine it runs on reports 512 MB, so
// that the limits the program sizes by the machine's memory are reached without using that much.
#include <unistd.h>

extern "C" long __sysconf(int name);

extern "C" long sysconf(int name) {
  if (name == _SC_PHYS_PAGES) return (512L << 20) / __sysconf(_SC_PAGESIZE);
  return __sysconf(name);
}
