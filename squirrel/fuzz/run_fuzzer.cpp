// Compiles arbitrary source, passes it through the closure stream and runs what was read back,
// stopped by the step budget (and a budget of line events through a native debug hook).
#include <string>
#include "fuzz_vm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HSQUIRRELVM v = OpenFuzzVM();
  StartBudgets(v);
  std::string stream;
  if (SQ_SUCCEEDED(sq_compilebuffer(v, (const SQChar*)data, (SQInteger)size, "fuzz.nut", SQFalse)) &&
      WriteClosureBytes(v, stream)) {
    sq_pop(v, 1);
    size_t consumed;
    if (!ReadClosureBytes(v, (const uint8_t*)stream.data(), stream.size(), consumed)) FuzzFail("the reader refused written code");
    RunLimited(v);
  }
  sq_close(v);
  return 0;
}
