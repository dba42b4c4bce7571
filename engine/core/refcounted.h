#pragma once
#include <cstdint>
#include <type_traits>
#include <utility>

// Base of every native object a script can hold. The count starts at 1: the creator owns
// that first reference and either hands it on or gives it back with unref().
class IRefCounted {
public:
    virtual void ref() = 0;
    virtual void unref() = 0;
    virtual ~IRefCounted() = default;
};

// Implements the count once for any interface I derived from IRefCounted.
// Plain integers: everything that touches counts runs on the main thread.
template <class I>
class RefImpl : public I {
public:
    void ref() override { ++refCount_; }
    void unref() override {
        if (--refCount_ == 0) delete this;
    }
    int32_t refCount() const { return refCount_; }

protected:
    RefImpl() = default;
    RefImpl(const RefImpl&) = delete;
    RefImpl& operator=(const RefImpl&) = delete;

private:
    int32_t refCount_ = 1;
};

// One counted reference, given back when the Ref goes. Every factory of a counted object
// answers a Ref (empty on failure), so whoever receives an object owns it by its type:
//
//     Ref<File> file = OpenFile(path, File::IN);   // the caller's reference
//     if (!file) return ...;                       // nothing to give back
//     PushFile(v, file.get());                     // the instance takes one of its own
//
// Plain pointers passed into a function are borrowed: the callee takes a Ref of its own
// (Ref::share) when it keeps the object beyond the call.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    // Takes over a reference the caller already owns (a fresh object: `new` gives count 1).
    static Ref adopt(T* p) {
        Ref r;
        r.p_ = p;
        return r;
    }
    // Adds a reference of its own.
    static Ref share(T* p) {
        if (p) p->ref();
        return adopt(p);
    }
    Ref(const Ref& o) : p_(o.p_) {
        if (p_) p_->ref();
    }
    Ref(Ref&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    // A Ref of a derived class becomes a Ref of its base (Ref<Blob> to Ref<IStream>).
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(Ref<U>&& o) noexcept : p_(o.release()) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : p_(o.get()) {
        if (p_) p_->ref();
    }
    Ref& operator=(Ref o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~Ref() {
        if (p_) p_->unref();
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Gives the reference back now.
    void reset() { *this = Ref(); }
    // Hands the reference to the caller, who must give it back (or pass it on) itself.
    T* release() {
        T* t = p_;
        p_ = nullptr;
        return t;
    }

private:
    T* p_ = nullptr;
};

template <class T>
bool operator==(const Ref<T>& r, std::nullptr_t) { return !r; }
template <class T>
bool operator==(std::nullptr_t, const Ref<T>& r) { return !r; }
template <class T>
bool operator!=(const Ref<T>& r, std::nullptr_t) { return static_cast<bool>(r); }
template <class T>
bool operator!=(std::nullptr_t, const Ref<T>& r) { return static_cast<bool>(r); }
