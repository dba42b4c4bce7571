/*
 * Connects the closure writer and reader to strings in memory; the user pointer carries the target
 * string or the StreamSource.
 */
#include "stream_util.h"
#include <algorithm>
#include <cstring>

namespace {

SQInteger AppendTo(SQUserPointer up, SQUserPointer p, SQInteger n) {
  ((std::string*)up)->append((const char*)p, (size_t)n);
  return n;
}

SQInteger Deliver(SQUserPointer up, SQUserPointer dst, SQInteger n) {
  StreamSource* s = (StreamSource*)up;
  s->calls++;
  // Stops at the end of bytes: with 10 bytes, pos 8 and n 4 it delivers 2, and after that 0.
  size_t k = std::min((size_t)n, s->bytes.size() - s->pos);
  if (s->chunk) k = std::min(k, s->chunk);
  memcpy(dst, s->bytes.data() + s->pos, k);
  s->pos += k;
  return (SQInteger)k;
}

}  // namespace

bool WriteTop(HSQUIRRELVM v, std::string& out) {
  std::string s;
  if (SQ_FAILED(sq_writeclosure(v, AppendTo, &s))) return false;
  out = s;
  return true;
}

bool ReadFrom(HSQUIRRELVM v, StreamSource& src) { return SQ_SUCCEEDED(sq_readclosure(v, Deliver, &src)); }

bool ReadBytes(HSQUIRRELVM v, const std::string& bytes, size_t* consumed) {
  StreamSource src;
  src.bytes = bytes;
  bool ok = ReadFrom(v, src);
  // Set after a failed read too.
  if (consumed) *consumed = src.pos;
  return ok;
}
