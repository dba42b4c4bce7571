// Matcher of the regular-expression engine (see sqstd_rex.h for the model).
//
// MatchNode(n, s, follow, probe) matches node n at s and returns the end of what it consumed, or
// nullptr. follow is the node that comes after n when n is the last of its sequence (-1 for none);
// a repetition uses it as the item that can stop it. probe is set while checking whether that
// item matches: such checks never write captures.
//
// Captures are written when a group succeeds. Where a path can fail after a group succeeded, the
// nearest repetition or alternation restores what it saved before trying, and each search start
// clears them all, so a group that took no part in the final match reports no position.
#include "sqstd_rex.h"

using sqstd::RexNode;
using sqstd::RexOp;
using sqstd::RexSpan;

namespace {

bool IsSpaceByte(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }

}  // namespace

void SQRex::ResetCaptures() {
  for (RexSpan& span : captures) span = RexSpan{nullptr, nullptr};
}

void SQRex::Save(const RexNode& node) {
  for (int i = node.capFirst; i < node.capEnd; ++i) saves[node.saveAt + i - node.capFirst] = captures[i];
}

void SQRex::Restore(const RexNode& node) {
  for (int i = node.capFirst; i < node.capEnd; ++i) captures[i] = saves[node.saveAt + i - node.capFirst];
}

// A boundary lies between the byte at s and the next one, decided by white space; the start of the
// searched part and the end of the text count as boundaries next to a non-space byte.
bool SQRex::AtWordBoundary(const char* s) const {
  auto spaceAt = [this](const char* q) { return q < textEnd && IsSpaceByte(static_cast<unsigned char>(*q)); };
  if (s == lineStart && !spaceAt(s)) return true;
  if (s == textEnd && s > lineStart && !spaceAt(s - 1)) return true;
  if (s >= textEnd) return false;
  return spaceAt(s) != spaceAt(s + 1);
}

// An alternative: its nodes one after the other, with nothing known to follow the last one.
const char* SQRex::MatchSequence(int first, const char* s, bool probe) {
  for (int n = first; n >= 0 && s; n = nodes[n].next) s = MatchNode(n, s, -1, probe);
  return s;
}

const char* SQRex::MatchRepeat(const RexNode& node, const char* s, int follow, bool probe) {
  int stop = node.next >= 0 ? node.next : follow;
  // A following repetition that may match nothing never stops this one early.
  bool checkStop = stop >= 0 && !(nodes[stop].op == RexOp::Repeat && nodes[stop].min == 0);
  bool saving = !probe && node.capEnd > node.capFirst;
  int count = 0;
  const char* cur = s;
  while (node.max < 0 || count < node.max) {
    if (saving) Save(node);
    const char* r = MatchNode(node.body, cur, stop, probe);
    if (!r) {
      if (saving) Restore(node);
      break;
    }
    ++count;
    if (r == cur) {
      // An empty repetition would repeat identically: the remaining minimum is met here.
      if (count < node.min) count = node.min;
      break;
    }
    cur = r;
    if (checkStop && count >= node.min && MatchNode(stop, cur, nodes[stop].next, true)) break;
  }
  return count >= node.min ? cur : nullptr;
}

const char* SQRex::MatchNode(int n, const char* s, int follow, bool probe) {
  const RexNode& node = nodes[n];
  switch (node.op) {
    case RexOp::Char:
      return (s < textEnd && static_cast<unsigned char>(*s) == node.byte) ? s + 1 : nullptr;
    case RexOp::Any:
      return s < textEnd ? s + 1 : nullptr;
    case RexOp::Set:
      return (s < textEnd && sets[node.set].Has(static_cast<unsigned char>(*s))) ? s + 1 : nullptr;
    case RexOp::LineStart:
      return s == lineStart ? s : nullptr;
    case RexOp::LineEnd:
      return s == textEnd ? s : nullptr;
    case RexOp::WordBoundary:
      return AtWordBoundary(s) ? s : nullptr;
    case RexOp::NotWordBoundary:
      return AtWordBoundary(s) ? nullptr : s;
    case RexOp::Group: {
      const char* cur = s;
      for (int c = node.body; c >= 0; c = nodes[c].next) {
        cur = MatchNode(c, cur, nodes[c].next >= 0 ? nodes[c].next : follow, probe);
        if (!cur) return nullptr;
      }
      if (node.capture >= 0 && !probe) captures[node.capture] = RexSpan{s, cur};
      return cur;
    }
    case RexOp::Alternation: {
      const RexNode* alt = &node;
      for (;;) {
        bool saving = !probe && alt->capEnd > alt->capFirst;
        if (saving) Save(*alt);
        if (const char* r = MatchSequence(alt->body, s, probe)) return r;
        if (saving) Restore(*alt);
        const RexNode& rest = nodes[alt->rest];
        if (rest.op != RexOp::Alternation) return MatchSequence(alt->rest, s, probe);
        alt = &rest;
      }
    }
    case RexOp::Repeat:
      return MatchRepeat(node, s, follow, probe);
  }
  return nullptr;
}

bool SQRex::Match(const char* begin, const char* end) {
  lineStart = begin;
  textEnd = end;
  ResetCaptures();
  if (MatchNode(root, begin, -1, false) == end) return true;
  ResetCaptures();
  return false;
}

bool SQRex::Search(const char* begin, const char* end, const char** outBegin, const char** outEnd) {
  lineStart = begin;
  textEnd = end;
  for (const char* p = begin; p < end; ++p) {
    if (hasFirstBytes) {
      while (p < end && !firstBytes.Has(static_cast<unsigned char>(*p))) ++p;
      if (p == end) break;
    }
    ResetCaptures();
    if (const char* r = MatchNode(root, p, -1, false)) {
      if (outBegin) *outBegin = p;
      if (outEnd) *outEnd = r;
      return true;
    }
  }
  ResetCaptures();
  return false;
}
