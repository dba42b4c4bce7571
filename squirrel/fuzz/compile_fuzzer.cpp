// Compiles arbitrary bytes as a script. Whatever compiles must also pass the closure writer,
// read back, and write again to the same bytes.
#include <string>
#include "fuzz_vm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HSQUIRRELVM v = OpenFuzzVM();
  if (SQ_SUCCEEDED(sq_compilebuffer(v, (const SQChar*)data, (SQInteger)size, "fuzz.nut", SQFalse))) {
    std::string first, second;
    if (!WriteClosureBytes(v, first)) FuzzFail("the writer refused compiled code");
    size_t consumed;
    if (!ReadClosureBytes(v, (const uint8_t*)first.data(), first.size(), consumed)) FuzzFail("the reader refused written code");
    if (consumed != first.size()) FuzzFail("the reader left bytes of the stream");
    if (!WriteClosureBytes(v, second) || second != first) FuzzFail("rewriting changed the stream");
  }
  sq_close(v);
  return 0;
}
