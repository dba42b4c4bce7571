// Reads arbitrary bytes as a closure stream. A stream the reader accepts must be exactly what
// the writer produces for the closure read.
#include <cstring>
#include <string>
#include "fuzz_vm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HSQUIRRELVM v = OpenFuzzVM();
  SQInteger top = sq_gettop(v);
  size_t consumed;
  if (ReadClosureBytes(v, data, size, consumed)) {
    if (sq_gettop(v) != top + 1 || sq_gettype(v, -1) != OT_CLOSURE) FuzzFail("the reader pushed no closure");
    std::string again;
    if (!WriteClosureBytes(v, again)) FuzzFail("the writer refused a closure the reader accepted");
    if (again.size() != consumed || memcmp(again.data(), data, consumed) != 0) FuzzFail("rewriting changed the stream");
  } else if (sq_gettop(v) != top) {
    FuzzFail("a failed read changed the stack");
  }
  sq_close(v);
  return 0;
}
