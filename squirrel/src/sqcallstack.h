// The VM's call frames: a growable array whose push is a bounds check and a reset of one
// frame, cheap enough for the call path of the dispatch loop (frames are trivially copyable).
#pragma once
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

template <class Frame>
class SQFrameStack {
  static_assert(std::is_trivially_copyable<Frame>::value, "frames are moved with memcpy");

 public:
  SQFrameStack() = default;
  SQFrameStack(const SQFrameStack&) = delete;
  SQFrameStack& operator=(const SQFrameStack&) = delete;
  ~SQFrameStack() { std::free(_frames); }

  size_t size() const { return _size; }
  size_t capacity() const { return _capacity; }
  bool empty() const { return _size == 0; }
  Frame& back() { return _frames[_size - 1]; }
  Frame& operator[](size_t i) { return _frames[i]; }
  const Frame& operator[](size_t i) const { return _frames[i]; }
  Frame* begin() { return _frames; }
  Frame* end() { return _frames + _size; }

  // Adds a default frame; moves the array (invalidating frame pointers) only when full.
  Frame& emplace_back() {
    if (_size == _capacity) reserve(_capacity * 2 + 16);
    return *new (&_frames[_size++]) Frame;
  }
  // Caller has checked size() < capacity().
  Frame& push_unchecked() {
    return *new (&_frames[_size++]) Frame;
  }
  void pop_back() { _size--; }
  // Lowers the capacity to n (not below the size); the room above stays allocated, unused
  // until a reserve asks for it again.
  void limit(size_t n) {
    if (n < _size) n = _size;
    if (n < _capacity) _capacity = n;
  }
  void clear() { _size = 0; }
  void reserve(size_t n) {
    if (n <= _capacity) return;
    Frame* p = static_cast<Frame*>(std::malloc(n * sizeof(Frame)));
    if (!p) throw std::bad_alloc();
    if (_size) std::memcpy(static_cast<void*>(p), _frames, _size * sizeof(Frame));
    std::free(_frames);
    _frames = p;
    _capacity = n;
  }

 private:
  Frame* _frames = nullptr;
  size_t _size = 0;
  size_t _capacity = 0;
};
