#pragma once
// Strings that repeat while one value is read (the keys of records), pushed without a
// string-table lookup each time.
#include <cstddef>
#include <cstdint>
#include <squirrel.h>

// Keys repeat from record to record. The last key seen for each of a few small hashes is
// kept, so a repeated key is pushed as the string it was, without looking it up in the VM's
// string table again. Only short keys: the VM keeps one string per short text anyway, so a
// kept string is the very one a lookup would give. The strings are held until the cache
// goes.
class StringCache {
public:
    explicit StringCache(HSQUIRRELVM v) : v_(v) {}
    ~StringCache() {
        for (Entry& e : entries_)
            if (e.bytes) sq_release(v_, &e.string);
    }
    StringCache(const StringCache&) = delete;
    StringCache& operator=(const StringCache&) = delete;

    void push(const char* s, size_t length) {
        if (length == 0 || length > kLongestKept) {
            sq_pushstring(v_, s, SQInteger(length));
            return;
        }
        Entry& e = entries_[(length * 7 + uint8_t(s[0]) * 3 + uint8_t(s[length - 1])) & (kEntries - 1)];
        if (e.length == length && Same(e.bytes, s, length)) {
            sq_pushobject(v_, e.string);
            return;
        }
        sq_pushstring(v_, s, SQInteger(length));
        if (e.bytes) sq_release(v_, &e.string);
        sq_getstackobj(v_, -1, &e.string);
        sq_addref(v_, &e.string);
        SQInteger size = 0;
        sq_getstringandsize(v_, -1, &e.bytes, &size);
        e.length = size_t(size);
    }

private:
    static constexpr size_t kEntries = 64;  // a power of two
    // Keys are a few bytes long: a loop beats a call.
    static bool Same(const char* a, const char* b, size_t length) {
        for (size_t i = 0; i < length; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    static constexpr size_t kLongestKept = 32;
    struct Entry {
        HSQOBJECT string;
        const SQChar* bytes = nullptr;  // the kept string's own bytes; null: empty entry
        size_t length = 0;
    };
    HSQUIRRELVM v_;
    Entry entries_[kEntries];
};
