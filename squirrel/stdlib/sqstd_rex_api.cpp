// C interface of the regular-expression engine.
#include <cstring>

#include "sqstd_rex.h"

// The caller owns the returned object and must release it with sqstd_rex_free; a null result
// leaves the message in error.
SQRex* sqstd_rex_compile(const SQChar* pattern, const SQChar** error) {
  return sqstd::CompileRex(pattern, error);
}

void sqstd_rex_free(SQRex* exp) { delete exp; }

SQBool sqstd_rex_match(SQRex* exp, const SQChar* text) {
  return exp->Match(text, text + std::strlen(text)) ? SQTrue : SQFalse;
}

SQBool sqstd_rex_search(SQRex* exp, const SQChar* text, const SQChar** out_begin, const SQChar** out_end) {
  return sqstd_rex_searchrange(exp, text, text + std::strlen(text), out_begin, out_end);
}

// The results point into the caller's text, and either out argument may be null.
SQBool sqstd_rex_searchrange(SQRex* exp, const SQChar* text_begin, const SQChar* text_end,
                             const SQChar** out_begin, const SQChar** out_end) {
  return exp->Search(text_begin, text_end, out_begin, out_end) ? SQTrue : SQFalse;
}

SQInteger sqstd_rex_getsubexpcount(SQRex* exp) { return exp->captureCount; }

// Number 0 is the whole match. Spans point into the text last matched, which must still exist. A
// group that took no part gives a null begin and length 0, with SQTrue.
SQBool sqstd_rex_getsubexp(SQRex* exp, SQInteger n, SQRexMatch* subexp) {
  if (n < 0 || n >= exp->captureCount) return SQFalse;
  const sqstd::RexSpan& span = exp->captures[n];
  subexp->begin = span.begin;
  subexp->len = span.begin ? static_cast<SQInteger>(span.end - span.begin) : 0;
  return SQTrue;
}
