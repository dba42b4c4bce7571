#include "sqstring.h"
#include <cstdlib>
#include <new>
#include "sqstate.h"

namespace {
// A string of len bytes, not yet filled (its terminating zero is). Through operator new like
// every other object, so a program that replaces it sees (and can bound) the memory of
// strings too; it throws std::bad_alloc when out of memory.
SQString* NewString(SQSharedState* ss, SQInteger len) {
  void* mem = ::operator new(sizeof(SQString) + (size_t)len);
  SQString* ns = new (mem) SQString();
  ns->_shared = ss;
  ns->_next = nullptr;
  ns->_hash = 0;
  ns->_hashed = false;
  ns->_len = len;
  ns->_val[len] = 0;
  return ns;
}
}  // namespace

SQStringTable::SQStringTable() {
  if (!Resize(256)) throw std::bad_alloc();
}

SQStringTable::~SQStringTable() { std::free(_buckets); }

bool SQStringTable::Resize(SQUnsignedInteger n) {
  SQString** nb = (SQString**)std::calloc(n, sizeof(SQString*));
  if (!nb) return false;
  for (SQUnsignedInteger i = 0; i < _numbuckets; i++) {
    SQString* s = _buckets[i];
    while (s) {
      SQString* nx = s->_next;
      SQUnsignedInteger b = s->_hash & (n - 1);
      s->_next = nb[b];
      nb[b] = s;
      s = nx;
    }
  }
  std::free(_buckets);
  _buckets = nb;
  _numbuckets = n;
  return true;
}

SQString* SQStringTable::Add(SQSharedState* ss, const char* s, SQInteger len) {
  if (len < 0) len = (SQInteger)strlen(s);
  SQHash h = HashBytes(s, (size_t)len);
  SQUnsignedInteger b = h & (_numbuckets - 1);
  for (SQString* p = _buckets[b]; p; p = p->_next) {
    if (p->_hash == h && p->_len == len && memcmp(p->_val, s, (size_t)len) == 0) return p;
  }
  SQString* ns = NewString(ss, len);
  ns->_hash = h;
  ns->_hashed = true;
  memcpy(ns->_val, s, (size_t)len);
  ns->_next = _buckets[b];
  _buckets[b] = ns;
  // the string is in the table already: without memory for more buckets the chains grow
  if (++_count > _numbuckets) Resize(_numbuckets * 2);
  return ns;
}

void SQStringTable::Remove(SQString* s) {
  SQUnsignedInteger b = s->_hash & (_numbuckets - 1);
  SQString** pp = &_buckets[b];
  while (*pp) {
    if (*pp == s) { *pp = s->_next; _count--; return; }
    pp = &(*pp)->_next;
  }
}

SQString* SQString::Create(SQSharedState* ss, const char* s, SQInteger len) {
  if (len < 0) len = (SQInteger)strlen(s);
  if (len <= kMaxInternLength) return ss->_strings.Add(ss, s, len);
  SQString* ns = NewString(ss, len);
  memcpy(ns->_val, s, (size_t)len);
  return ns;
}

SQString* SQString::Concat(SQSharedState* ss, const char* a, SQInteger al, const char* b, SQInteger bl) {
  SQInteger n = al + bl;
  if (n <= kMaxInternLength) {
    char buf[kMaxInternLength];
    memcpy(buf, a, (size_t)al);
    memcpy(buf + al, b, (size_t)bl);
    return ss->_strings.Add(ss, buf, n);
  }
  SQString* ns = NewString(ss, n);
  memcpy(ns->_val, a, (size_t)al);
  memcpy(ns->_val + al, b, (size_t)bl);
  return ns;
}

void SQString::Release() {
  if (IsShort()) _shared->_strings.Remove(this);
  this->~SQString();
  ::operator delete(this);
}
