// The instruction set, defined once: the compiler emits and the VM loop dispatches from this
// list. Operands: a0 (8 bits, usually the target register; 0xFF = no target), a1 (32 bits,
// a register, literal index, immediate or jump offset), a2 and a3 (8 bits, registers).
#pragma once
#include <cstdint>

#define SQ_OPCODES(X)                                                              \
  X(LOAD)        /* a0 = literals[a1] */                                          \
  X(LOADINT)     /* a0 = integer a1 */                                            \
  X(LOADFLOAT)   /* a0 = float with the bits of a1 */                             \
  X(LOADNULLS)   /* a0 .. a0+a1-1 = null */                                       \
  X(LOADBOOL)    /* a0 = a1 != 0 */                                               \
  X(LOADROOT)    /* a0 = root table of the running closure */                     \
  X(MOVE)        /* a0 = a1 */                                                    \
  X(GETOUTER)    /* a0 = outer a1 */                                              \
  X(SETOUTER)    /* outer a1 = a2; a0 = a2 */                                     \
  X(GETK)        /* a0 = a2[literals[a1]] */                                      \
  X(GET)         /* a0 = a2[a1] */                                                \
  X(SETK)        /* a2[literals[a1]] = a3; a0 = a3 */                             \
  X(SET)         /* a1[a2] = a3; a0 = a3 */                                       \
  X(NAMEGET)     /* a0 = this[literals[a1]], else root[...] */                    \
  X(NAMESET)     /* this or root [literals[a1]] = a2; a0 = a2 */                  \
  X(NEWSLOT)     /* a1[a2] <- a3; a0 = a3 */                                      \
  X(NEWMEMBER)   /* class a1: member a2 = a3, attributes in a2-1 if a0&1, static if a0&2 */ \
  X(DELETE)      /* a0 = delete a1[a2] */                                         \
  X(ADD) X(SUB) X(MUL) X(DIV) X(MOD) /* a0 = a1 op a2 */                          \
  X(ADDI)        /* a0 = a2 + integer a1 (also ++, --, a3 = 1: 'a2 - (-a1)') */                      \
  X(BAND) X(BOR) X(BXOR) X(SHL) X(SHR) X(USHR)                                    \
  X(EQ) X(NE) X(LT) X(LE) X(GT) X(GE) X(CMP3)                                     \
  X(EXISTS)      /* a0 = a1 in a2 */                                              \
  X(INSTANCEOF)  /* a0 = a1 instanceof a2 */                                      \
  X(TYPEOF)      /* a0 = typeof a1 */                                             \
  X(NEG) X(NOT) X(BNOT) /* a0 = op a1 */                                          \
  X(JMP)         /* ip += a1 */                                                   \
  X(JZ)          /* if !a0: ip += a1 */                                           \
  X(JNZ)         /* if a0: ip += a1 */                                            \
  X(JLT)         /* if !(a2 < a3): ip += a1 (fused loop/if test) */               \
  X(JLE)         /* if !(a2 <= a3): ip += a1 */                                   \
  X(CALL)        /* a0 = a1(a1+1 .. a1+a2) : a2 arguments including this */       \
  X(TAILCALL)    /* return a1(...) */                                             \
  X(PREPCALL)    /* a0 = a2[a1]; a0+1 = a2 */                                     \
  X(PREPCALLK)   /* a0 = a2[literals[a1]]; a0+1 = a2 */                           \
  X(RETURN)      /* return a1 (a0 == 0xFF: return null) */                        \
  X(YIELD)       /* yield a1 (a0 == 0xFF: null); a0 = value sent back */          \
  X(NEWTABLE)    /* a0 = {} (a1 = expected size) */                               \
  X(NEWARRAY)    /* a0 = [] (a1 = expected size) */                               \
  X(APPEND)      /* a0.append(a1) */                                              \
  X(CLOSURE)     /* a0 = closure of nested prototype a1 */                        \
  X(CLASS)       /* a0 = class extending a1 (-1: none), attributes a2 (0xFF: none) */ \
  X(CLOSE)       /* close outers at registers >= a1 */                            \
  X(FOREACH)     /* step a0 with key a2, value a2+1, iterator a2+2; at end ip += a1 */ \
  X(THROW)       /* throw a1 */                                                   \
  X(PUSHTRAP)    /* on error: a0 = error, ip += a1 */                             \
  X(POPTRAP)     /* drop a1 traps */                                              \
  X(CLONE)       /* a0 = clone a1 */                                              \
  X(RESUME)      /* a0 = resume a1 */                                             \
  X(GETBASE)     /* a0 = base class of the running method */                      \
  X(LINE)        /* no-op marking a line (debug hooks) */                          \
  X(JGT)         /* if !(a2 > a3): ip += a1 */                                    \
  X(JGE)         /* if !(a2 >= a3): ip += a1 */                                   \
  X(JEQ)         /* if !(a2 == a3): ip += a1 */                                   \
  X(JNE)         /* if !(a2 != a3): ip += a1 */                                   \
  X(JLTI)        /* if !(a2 < integer (int8)a3): ip += a1 */                      \
  X(JLEI)        /* if !(a2 <= (int8)a3): ip += a1 */                             \
  X(JGTI)        /* if !(a2 > (int8)a3): ip += a1 */                              \
  X(JGEI)        /* if !(a2 >= (int8)a3): ip += a1 */                             \
  X(JEQI)        /* if !(a2 == (int8)a3): ip += a1 */                             \
  X(JNEI)        /* if !(a2 != (int8)a3): ip += a1 */

enum SQOpcode : uint8_t {
#define SQ_OPENUM(name) OP_##name,
  SQ_OPCODES(SQ_OPENUM)
#undef SQ_OPENUM
  OP__COUNT
};

struct SQInstruction {
  int32_t _arg1;
  uint8_t op;
  uint8_t _arg0;
  uint8_t _arg2;
  uint8_t _arg3;
  SQInstruction() : _arg1(0), op(0), _arg0(0), _arg2(0), _arg3(0) {}
  SQInstruction(SQOpcode o, int a0 = 0, int32_t a1 = 0, int a2 = 0, int a3 = 0)
      : _arg1(a1), op((uint8_t)o), _arg0((uint8_t)a0), _arg2((uint8_t)a2), _arg3((uint8_t)a3) {}
};

#define SQ_NOTARGET 0xFF
#define SQ_MAXREGS 250
