// Interned, immutable byte strings with a cached hash.
#pragma once
#include "sqobject.h"

struct SQString : public SQRefCounted {
  SQSharedState* _shared;
  SQString* _next;  // chain in the intern table
  SQHash _hash;
  SQInteger _len;
  char _val[1];
  static SQString* Create(SQSharedState* ss, const char* s, SQInteger len = -1);
  void Release() override;
};

inline SQHash HashBytes(const char* s, size_t l) {
  // FNV-1a over every byte.
  SQHash h = 2166136261u;
  for (size_t i = 0; i < l; i++) { h ^= (unsigned char)s[i]; h *= 16777619u; }
  return h;
}

// Intern table owned by the shared state.
struct SQStringTable {
  SQString** _buckets = nullptr;
  SQUnsignedInteger _numbuckets = 0;
  SQUnsignedInteger _count = 0;
  SQStringTable();
  ~SQStringTable();
  SQString* Add(SQSharedState* ss, const char* s, SQInteger len);
  void Remove(SQString* s);
  void Resize(SQUnsignedInteger n);
};
