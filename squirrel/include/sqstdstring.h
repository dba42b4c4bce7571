// Standard string library of the Squirrel language: format, strip, lstrip, rstrip, split, escape,
// startswith, endswith and the regexp class, plus the regular-expression engine behind regexp.
#pragma once
#ifndef SQSTDSTRING_H
#define SQSTDSTRING_H

#include "squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned int SQRexBool;
typedef struct SQRex SQRex;

// One captured part of the last match; begin is NULL (and len 0) for a group that took no part.
typedef struct {
  const SQChar* begin;
  SQInteger len;
} SQRexMatch;

// Compiles a zero-terminated pattern. On failure returns NULL and, when error is not NULL,
// points *error at a static description.
SQUIRREL_API SQRex* sqstd_rex_compile(const SQChar* pattern, const SQChar** error);
SQUIRREL_API void sqstd_rex_free(SQRex* exp);
// True when the whole zero-terminated text matches.
SQUIRREL_API SQBool sqstd_rex_match(SQRex* exp, const SQChar* text);
// First match in the zero-terminated text; out_begin/out_end may be NULL.
SQUIRREL_API SQBool sqstd_rex_search(SQRex* exp, const SQChar* text, const SQChar** out_begin,
                                     const SQChar** out_end);
// First match in [text_begin, text_end); '^' anchors at text_begin.
SQUIRREL_API SQBool sqstd_rex_searchrange(SQRex* exp, const SQChar* text_begin, const SQChar* text_end,
                                          const SQChar** out_begin, const SQChar** out_end);
// Number of captures of a match: the whole match plus one per capturing group.
SQUIRREL_API SQInteger sqstd_rex_getsubexpcount(SQRex* exp);
// Capture n of the last successful match or search (0 is the whole match).
SQUIRREL_API SQBool sqstd_rex_getsubexp(SQRex* exp, SQInteger n, SQRexMatch* subexp);

// Formats like printf from the format string at nformatstringidx and the values after it.
// The result lives in the VM's scratchpad until the next scratchpad use.
SQUIRREL_API SQRESULT sqstd_format(HSQUIRRELVM v, SQInteger nformatstringidx, SQInteger* outlen,
                                   SQChar** output);

// Registers the library into the table on top of the stack (the stack is left as it was).
SQUIRREL_API SQRESULT sqstd_register_stringlib(HSQUIRRELVM v);

#ifdef __cplusplus
}
#endif

#endif
