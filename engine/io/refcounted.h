#pragma once
#include <cstdint>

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

// Holds one reference for the lifetime of a scope or member; adopts or adds a reference.
template <class T>
class Ref {
public:
    Ref() = default;
    // Takes over a reference the caller already owns (for example a fresh object).
    static Ref adopt(T* p) { Ref r; r.p_ = p; return r; }
    // Adds a reference of its own.
    static Ref share(T* p) { if (p) p->ref(); return adopt(p); }
    Ref(const Ref& o) : p_(o.p_) { if (p_) p_->ref(); }
    Ref(Ref&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    Ref& operator=(Ref o) noexcept { T* t = p_; p_ = o.p_; o.p_ = t; return *this; }
    ~Ref() { if (p_) p_->unref(); }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Gives the reference to the caller.
    T* release() { T* t = p_; p_ = nullptr; return t; }

private:
    T* p_ = nullptr;
};
