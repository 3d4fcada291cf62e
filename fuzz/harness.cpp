/*
 * Prepares a fuzzing process and keeps its files apart. setUp() must run first: it makes the
 * scratch directory the working one, which emptyScratchDirectory() relies on, as it empties
 * whatever directory is current.
 */
#include "fuzz/harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/machine.h"
#include "base/thread_pool.h"

namespace harness {

namespace {

class SmallMachine : public RealMachine {
 public:
  double physicalMemory() const override { return kMachineBytes; }
};

std::string scratchDirectory;

void removeScratchDirectory() {
  emptyScratchDirectory();
  // Steps out before removing the directory, which rmdir() takes only once it is empty.
  if (::chdir("/") == 0) ::rmdir(scratchDirectory.c_str());
}

}  // namespace

void setUp(const char* name) {
  static const SmallMachine small;
  installMachine(small);
  thread_pool::limitThreadAddressSpace();
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + "-XXXXXX";
  // mkdtemp() writes the name it chose over the X's, so pattern then holds the real path for
  // chdir().
  if (::mkdtemp(pattern.data()) == nullptr || ::chdir(pattern.c_str()) != 0) {
    std::perror("scratch directory");
    std::exit(2);
  }
  scratchDirectory = pattern;
  std::atexit(removeScratchDirectory);
  int devNull = ::open("/dev/null", O_WRONLY);
  if (devNull >= 0) ::dup2(devNull, STDOUT_FILENO);
  ::signal(SIGPIPE, SIG_IGN);
}

void emptyScratchDirectory() {
  DIR* directory = ::opendir(".");
  if (directory == nullptr) return;
  while (dirent* entry = ::readdir(directory)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") ::unlink(entry->d_name);
  }
  ::closedir(directory);
}

bool leavesScratchDirectory(std::string_view name) {
  // Matches ".." anywhere, so a plain name such as "a..b" counts as leaving too.
  return name.starts_with('/') || name.find("..") != std::string_view::npos;
}

}  // namespace harness
