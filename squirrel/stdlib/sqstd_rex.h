// Compiled regular expressions of the string library and their matcher.
//
// The matcher never backtracks. A repeated item stops early only when the single item after it
// (found through enclosing groups) already matches there, checked after each repetition once the
// minimum is reached and skipped when that next item is a repetition with minimum 0. Alternatives
// are tried left to right and the first that matches on its own is kept, without looking at what
// follows the alternation. Scripts depend on exactly these results.
#pragma once

#include <cstdint>
#include <vector>

#include "sqstdstring.h"

namespace sqstd {

enum class RexOp : uint8_t {
  Char,             // one given byte
  Any,              // any byte
  Set,              // a byte of a set (bracket class or predefined class)
  LineStart,        // '^': the start of the searched part
  LineEnd,          // '$': the end of the text
  WordBoundary,     // '\b'
  NotWordBoundary,  // '\B'
  Group,            // '(...)' or '(?:...)'
  Alternation,      // 'first|rest'
  Repeat,           // item with '*', '+', '?' or '{n,m}'
};

struct RexNode {
  RexOp op = RexOp::Char;
  uint8_t byte = 0;   // Char
  int next = -1;      // following node of the same sequence
  int body = -1;      // Group: first node inside; Repeat: the item; Alternation: first alternative
  int rest = -1;      // Alternation: the remaining alternatives
  int set = -1;       // Set: index into sets
  int capture = -1;   // capturing Group: index of its capture
  int min = 0;        // Repeat
  int max = 0;        // Repeat; -1 for no upper bound
  // Captures opened inside the Repeat item or the first alternative: [capFirst, capEnd).
  int capFirst = 0;
  int capEnd = 0;
  int saveAt = 0;     // start of this node's area in saves
};

// 256-bit byte set.
struct RexByteSet {
  uint64_t bits[4] = {0, 0, 0, 0};
  void Add(unsigned c) { bits[c >> 6] |= uint64_t(1) << (c & 63); }
  void AddRange(unsigned lo, unsigned hi) { for (unsigned c = lo; c <= hi; ++c) Add(c); }
  void AddSet(const RexByteSet& o) { for (int i = 0; i < 4; ++i) bits[i] |= o.bits[i]; }
  void Invert() { for (auto& b : bits) b = ~b; }
  bool Has(unsigned char c) const { return (bits[c >> 6] >> (c & 63)) & 1; }
};

struct RexSpan {
  const char* begin;
  const char* end;
};

}  // namespace sqstd

// The compiled pattern (the opaque type of the C interface) with the state of its last match.
struct SQRex {
  std::vector<sqstd::RexNode> nodes;
  std::vector<sqstd::RexByteSet> sets;
  int root = -1;
  int captureCount = 1;
  // Bytes a match can start with, when every match consumes at least one byte.
  bool hasFirstBytes = false;
  sqstd::RexByteSet firstBytes;

  std::vector<sqstd::RexSpan> captures;  // results of the last match
  std::vector<sqstd::RexSpan> saves;     // captures kept while a repetition or alternative is tried
  const char* lineStart = nullptr;
  const char* textEnd = nullptr;

  // Whole-text match of [begin, end).
  bool Match(const char* begin, const char* end);
  // First match starting in [begin, end); '^' anchors at begin. A match never starts at end.
  bool Search(const char* begin, const char* end, const char** outBegin, const char** outEnd);

 private:
  void ResetCaptures();
  const char* MatchNode(int n, const char* s, int follow, bool probe);
  const char* MatchSequence(int first, const char* s, bool probe);
  const char* MatchRepeat(const sqstd::RexNode& node, const char* s, int follow, bool probe);
  bool AtWordBoundary(const char* s) const;
  void Save(const sqstd::RexNode& node);
  void Restore(const sqstd::RexNode& node);
};

namespace sqstd {

// Compiles pattern (zero-terminated). Returns nullptr and sets *error on failure.
SQRex* CompileRex(const char* pattern, const char** error);

}  // namespace sqstd
