#include "script/json_reader.h"

#include <cmath>
#include <cstdint>
#include <vector>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include "script/json_writer.h"

namespace {

// Builds the value on the VM stack as the reader reports it: each open container lies on
// the stack (a table with its pending key above it) until its end attaches it to its parent.
class ValueBuilder {
public:
    explicit ValueBuilder(HSQUIRRELVM v) : v_(v) {}

    bool Null() { sq_pushnull(v_); return attach(); }
    bool Bool(bool b) { sq_pushbool(v_, b); return attach(); }
    bool Int(int i) { sq_pushinteger(v_, i); return attach(); }
    bool Uint(unsigned u) { return u <= INT32_MAX ? Int(int(u)) : Double(double(u)); }
    bool Int64(int64_t i) { return Double(double(i)); }
    bool Uint64(uint64_t u) { return Double(double(u)); }
    // A number beyond the range of the script's floats fails the parse, as one beyond a
    // double's does, instead of becoming an infinity that JSON text cannot hold.
    bool Double(double d) {
        const SQFloat f = static_cast<SQFloat>(d);
        if (!std::isfinite(f)) return false;
        sq_pushfloat(v_, f);
        return attach();
    }
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return false; }  // not requested
    bool String(const char* s, rapidjson::SizeType length, bool) {
        sq_pushstring(v_, s, SQInteger(length));
        return attach();
    }
    bool StartObject() { return open(true); }
    bool Key(const char* s, rapidjson::SizeType length, bool) {
        sq_pushstring(v_, s, SQInteger(length));
        return true;
    }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool StartArray() { return open(false); }
    bool EndArray(rapidjson::SizeType) { return close(); }

private:
    bool open(bool isTable) {
        if (open_.size() >= size_t(kMaxJsonNesting)) return false;
        if (isTable)
            sq_newtable(v_);
        else
            sq_newarray(v_, 0);
        open_.push_back(isTable);
        return true;
    }
    bool close() {
        open_.pop_back();
        return attach();
    }
    // The complete value on top goes into the innermost open container, if any.
    bool attach() {
        if (open_.empty()) return true;
        return open_.back() ? SQ_SUCCEEDED(sq_newslot(v_, -3, SQFalse))
                            : SQ_SUCCEEDED(sq_arrayappend(v_, -2));
    }

    HSQUIRRELVM v_;
    std::vector<bool> open_;  // kind of each open container, outermost first: true = table
};

}  // namespace

bool ParseJson(HSQUIRRELVM v, const char* text, size_t length) {
    const SQInteger top = sq_gettop(v);
    rapidjson::MemoryStream input(text, length);
    ValueBuilder builder(v);
    rapidjson::Reader reader;
    // A zero byte reads as the end of the text, so the whole length must have been consumed.
    const bool ok = !reader.Parse<rapidjson::kParseIterativeFlag>(input, builder).IsError() &&
                    input.Tell() == length && sq_gettop(v) == top + 1;
    if (!ok) sq_settop(v, top);
    return ok;
}
