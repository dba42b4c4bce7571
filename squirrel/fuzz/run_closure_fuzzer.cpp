// Reads arbitrary bytes as a closure stream and runs whatever the reader accepts: verified
// code must never take the VM outside its frame, literals, functions or outers. Runs are
// stopped by the step budget (and a budget of line events through a native debug hook).
#include "fuzz_vm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HSQUIRRELVM v = OpenFuzzVM();
  StartBudgets(v);
  size_t consumed;
  if (ReadClosureBytes(v, data, size, consumed)) {
    RunLimited(v);
  }
  sq_close(v);
  return 0;
}
