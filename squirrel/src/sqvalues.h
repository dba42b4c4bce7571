// The values of an array: a growable run of owned values in 16 bytes (a pointer and two
// 32-bit counts). Its first storage may be a buffer allocated together with the array, so a
// small array made with a known size takes one allocation; growing past that buffer moves the
// values to storage of their own (the buffer stays unused).
#pragma once
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include "sqobject.h"

class SQValueVector {
 public:
  SQValueVector() : _cap(0), _ownsdata(1) {}
  SQValueVector(const SQValueVector&) = delete;
  SQValueVector& operator=(const SQValueVector&) = delete;
  ~SQValueVector() { Drop(); }

  // Takes buf (room for cap values, uninitialised) as the storage; only while empty.
  void UseBuffer(void* buf, uint32_t cap) {
    _data = static_cast<SQObjectPtr*>(buf);
    _cap = cap;
    _ownsdata = false;
  }

  size_t size() const { return _size; }
  size_t capacity() const { return _cap; }
  bool empty() const { return _size == 0; }
  SQObjectPtr* data() { return _data; }
  SQObjectPtr* begin() { return _data; }
  SQObjectPtr* end() { return _data + _size; }
  const SQObjectPtr* begin() const { return _data; }
  const SQObjectPtr* end() const { return _data + _size; }
  SQObjectPtr& operator[](size_t i) { return _data[i]; }
  const SQObjectPtr& operator[](size_t i) const { return _data[i]; }
  SQObjectPtr& back() { return _data[_size - 1]; }

  void reserve(size_t n) {
    if (n > _cap) Grow(n);
  }
  void resize(size_t n) {
    if (n > _cap) Grow(n);
    while (_size < n) new (&_data[_size++]) SQObjectPtr();
    while (_size > n) _data[--_size].~SQObjectPtr();
  }
  void push_back(const SQObject& v) {
    if (_size == _cap) {
      SQObjectPtr keep(v);  // v may be one of the values: it must survive the move
      Grow(_cap ? (size_t)_cap * 2 : 1);
      new (&_data[_size++]) SQObjectPtr(std::move(keep));
      return;
    }
    new (&_data[_size++]) SQObjectPtr(v);
  }
  void pop_back() { _data[--_size].~SQObjectPtr(); }
  void clear() { resize(0); }
  // Values move bit for bit (their references stay counted where they were).
  void insert(size_t pos, const SQObject& v) {
    SQObjectPtr keep(v);  // v may be one of the values
    if (_size == _cap) Grow(_cap ? (size_t)_cap * 2 : 1);
    memmove(static_cast<void*>(_data + pos + 1), static_cast<void*>(_data + pos), (_size - pos) * sizeof(SQObjectPtr));
    new (&_data[pos]) SQObjectPtr(std::move(keep));
    _size++;
  }
  void erase(size_t pos) {
    SQObjectPtr gone(std::move(_data[pos]));  // released last: a hook it runs finds the array whole
    _data[pos].~SQObjectPtr();
    memmove(static_cast<void*>(_data + pos), static_cast<void*>(_data + pos + 1), (_size - pos - 1) * sizeof(SQObjectPtr));
    _size--;
  }
  void assign(const SQValueVector& o) {
    if (&o == this) return;
    clear();
    reserve(o._size);
    for (size_t i = 0; i < o._size; i++) new (&_data[_size++]) SQObjectPtr(o._data[i]);
  }
  // Releases the values and gives back the storage (the array itself stays valid, empty).
  void Drop() {
    SQObjectPtr* d = _data;
    uint32_t n = _size;
    bool owned = _ownsdata;
    _data = nullptr;
    _size = _cap = 0;
    _ownsdata = true;
    for (uint32_t i = 0; i < n; i++) d[i].~SQObjectPtr();
    if (owned) ::operator delete(d);
  }

 private:
  static constexpr size_t kMaxValues = size_t(1) << 30;  // far above SQ_MAX_ARRAY_SIZE

  void Grow(size_t n) {
    if (n > kMaxValues) throw std::bad_alloc();
    SQObjectPtr* nd = static_cast<SQObjectPtr*>(::operator new(n * sizeof(SQObjectPtr)));
    // values move bit for bit: their references stay where they were counted
    if (_size) memcpy(static_cast<void*>(nd), static_cast<void*>(_data), _size * sizeof(SQObjectPtr));
    if (_ownsdata) ::operator delete(_data);
    _data = nd;
    _cap = (uint32_t)n;
    _ownsdata = true;
  }

  SQObjectPtr* _data = nullptr;
  uint32_t _size = 0;
  uint32_t _cap : 31;
  uint32_t _ownsdata : 1;  // _data came from Grow (not the array's own buffer)
};
