// Immutable byte strings. Short ones (up to kMaxInternLength bytes) are interned: equal short
// strings are one object and compare by address, and their hash is computed once, when they
// are made. Longer ones are made anew each time (no hashing, no table lookup, as text built
// by concatenation mostly is), compare by content and hash when first used as a key.
#pragma once
#include "sqobject.h"

constexpr SQInteger kMaxInternLength = 40;

inline SQHash HashBytes(const char* s, size_t l) {
  // word-at-a-time multiply-xorshift: every byte counts, eight bytes per step
  uint64_t h = 0x9E3779B97F4A7C15ull ^ (uint64_t)l;
  size_t i = 0;
  for (; i + 8 <= l; i += 8) {
    uint64_t w;
    memcpy(&w, s + i, 8);
    h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  }
  uint64_t tail = 0;
  for (size_t k = 0; i < l; i++, k += 8) tail |= (uint64_t)(unsigned char)s[i] << k;
  h = (h ^ tail) * 0x94D049BB133111EBull;
  h ^= h >> 29;
  return (SQHash)(h ^ (h >> 32));
}

struct SQString : public SQRefCounted {
  SQSharedState* _shared;
  SQString* _next;  // chain in the intern table (short strings)
  SQHash _hash;     // valid once _hashed (short strings: always)
  SQInteger _len;
  bool _hashed;
  char _val[1];
  bool IsShort() const { return _len <= kMaxInternLength; }
  SQHash Hash() {
    if (!_hashed) {
      _hash = HashBytes(_val, (size_t)_len);
      _hashed = true;
    }
    return _hash;
  }
  static SQString* Create(SQSharedState* ss, const char* s, SQInteger len = -1);
  // The string of a's bytes followed by b's.
  static SQString* Concat(SQSharedState* ss, const char* a, SQInteger al, const char* b, SQInteger bl);
  void Release() override;
};

// Same bytes: short strings are equal only to themselves, long ones compare their contents.
inline bool SQ_StringEq(const SQString* a, const SQString* b) {
  return a == b || (a->_len == b->_len && !a->IsShort() && memcmp(a->_val, b->_val, (size_t)a->_len) == 0);
}

// Intern table of the short strings, owned by the shared state.
struct SQStringTable {
  SQString** _buckets = nullptr;
  SQUnsignedInteger _numbuckets = 0;
  SQUnsignedInteger _count = 0;
  SQStringTable();
  ~SQStringTable();
  SQString* Add(SQSharedState* ss, const char* s, SQInteger len);
  void Remove(SQString* s);
  bool Resize(SQUnsignedInteger n);  // false, leaving the table as it was, without memory
};
