// Compiled-closure streams (sq_writeclosure / sq_readclosure).
//
// Layout, every number little-endian:
//   header   magic "\x7FORVSQC\n", u16 version (SQ_BYTECODE_STREAM_TAG),
//            u8 sizeof(SQInteger), u8 sizeof(SQFloat), u8 sizeof(SQChar)
//   closure  function, u32 count + that many default-parameter values, u8 'E'
//   function u8 'F', value source name, value name, u32 nparams, u32 stack size,
//            u8 flags (1 varparams, 2 generator), then lists, each u32 count + items:
//            parameter names (string values), literals (values),
//            outers (value name, u8 type, i32 source), locals (value name, i32 register,
//            i32 first op, i32 last op), lines (i32 line, i32 op), default-parameter
//            registers (i32), instructions (u8 op, u8 a0, u8 a2, u8 a3, i32 a1),
//            nested functions
//   value    u8 kind: 0 null | 1 integer i32 | 2 float (IEEE bits) | 3 bool u8 | 4 string u32 len + bytes
//
// Only closures without free variables (outers) can be written: the top-level closure of a
// script has none. Its root table and bound environment are not part of the stream; a closure
// read back sees the VM's root table. The reader accepts exactly what the writer produces:
// every count, index, register and jump is checked, and the code must pass the same
// verification the writer applies before it writes anything.
#pragma once
#include <cstddef>
#include <cstring>
#include "squirrel.h"

constexpr char kClosureStreamMagic[8] = {'\x7F', 'O', 'R', 'V', 'S', 'Q', 'C', '\n'};

// True when the bytes start with the magic of a compiled-closure stream.
inline bool SQ_IsClosureStream(const void* data, size_t size) {
  return size >= sizeof(kClosureStreamMagic) && memcmp(data, kClosureStreamMagic, sizeof(kClosureStreamMagic)) == 0;
}

// Writes the closure on top of the stack (left there). Fails, having written nothing, when the
// closure cannot be serialized.
SQRESULT SQ_WriteClosure(HSQUIRRELVM v, SQWRITEFUNC writef, SQUserPointer up);
// Reads a closure and pushes it; on failure pushes nothing and sets the error.
SQRESULT SQ_ReadClosure(HSQUIRRELVM v, SQREADFUNC readf, SQUserPointer up);
