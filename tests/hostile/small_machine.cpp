// The program on a machine that reports 512 MB, the rest of it as it is, so that the limits the
// program sizes by the machine's memory are reached without using that much.
#include "app/program.h"
#include "base/machine.h"

namespace {

class SmallMachine : public RealMachine {
 public:
  double physicalMemory() const override { return 512 << 20; }
};

}  // namespace

int main(int argc, char** argv) {
  static const SmallMachine small;
  installMachine(small);
  return runProgram(argc, argv);
}
