// Closure streams held in memory, for writing and reading through the callbacks.
#pragma once
#include <string>
#include "squirrel.h"

// Writes the closure on top of v's stack; false (out untouched) if the writer refuses.
bool WriteTop(HSQUIRRELVM v, std::string& out);

// Reader over bytes; chunk limits how many bytes one callback delivers (0: all asked for).
struct StreamSource {
  std::string bytes;
  size_t pos = 0;
  size_t chunk = 0;
  size_t calls = 0;
};
// Reads a closure from src (pushing it on success).
bool ReadFrom(HSQUIRRELVM v, StreamSource& src);
// Reads a closure from bytes; consumed (if given) receives the bytes taken.
bool ReadBytes(HSQUIRRELVM v, const std::string& bytes, size_t* consumed = nullptr);

// Builds streams by hand (little-endian, as the format defines) for damaged and crafted cases.
struct StreamBuilder {
  std::string bytes;
  StreamBuilder& U8(uint8_t b) { bytes.push_back((char)b); return *this; }
  StreamBuilder& U32(uint32_t x) {
    for (int k = 0; k < 4; k++) bytes.push_back((char)(x >> (8 * k)));
    return *this;
  }
  StreamBuilder& Null() { return U8(0); }
  StreamBuilder& Int(int32_t i) { return U8(1).U32((uint32_t)i); }
  StreamBuilder& Str(const std::string& s) {
    U8(4).U32((uint32_t)s.size());
    bytes += s;
    return *this;
  }
  StreamBuilder& Header(uint16_t version = SQ_BYTECODE_STREAM_TAG, uint8_t intsize = 4, uint8_t floatsize = 4,
                        uint8_t charsize = 1) {
    bytes += std::string("\x7FORVSQC\n", 8);
    return U8(version & 0xFF).U8(version >> 8).U8(intsize).U8(floatsize).U8(charsize);
  }
  // 'F', null source and name, nparams, stack size, flags.
  StreamBuilder& FunctionStart(uint32_t nparams, uint32_t stack) { return U8('F').Null().Null().U32(nparams).U32(stack).U8(0); }
  StreamBuilder& Instruction(uint8_t op, uint8_t a0, int32_t a1 = 0, uint8_t a2 = 0, uint8_t a3 = 0) {
    return U8(op).U8(a0).U8(a2).U8(a3).U32((uint32_t)a1);
  }
};
