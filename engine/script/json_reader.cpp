#include "script/json_reader.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>
#include <rapidjson/reader.h>
#include "script/json_writer.h"
#include "script/string_cache.h"

namespace {

// Builds the value on the VM stack as the reader reports it: each open container lies on
// the stack (a table with its pending key above it) until its end attaches it to its parent.
class ValueBuilder {
public:
    explicit ValueBuilder(HSQUIRRELVM v) : v_(v), keys_(v) {}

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
        keys_.push(s, length);
        return true;
    }
    bool EndObject(rapidjson::SizeType) {
        open_.pop_back();
        return attach();
    }
    bool StartArray() { return open(false); }
    bool EndArray(rapidjson::SizeType count) {
        open_.pop_back();
        lastArraySize_[open_.size()] = SQInteger(count);
        return attach();
    }

private:
    // An array gets room for as many values as the last array closed at its depth had:
    // records of a save repeat their shapes. Each closed array's count is a guess only once
    // (the next array at that depth replaces it), so all the room guessed adds up to at
    // most the number of values in the text. Tables grow slot by slot: a table made with
    // its final size lays its slots out differently, and that layout is the order foreach
    // visits them in.
    bool open(bool isTable) {
        const size_t depth = open_.size();
        if (depth >= size_t(kMaxJsonNesting)) return false;
        if (isTable) {
            sq_newtable(v_);
        } else {
            if (lastArraySize_.size() <= depth) lastArraySize_.resize(depth + 1, 0);
            sq_newarrayex(v_, lastArraySize_[depth]);
        }
        open_.push_back(isTable);
        return true;
    }
    // The complete value on top goes into the innermost open container, if any.
    bool attach() {
        if (open_.empty()) return true;
        return open_.back() ? SQ_SUCCEEDED(sq_newslot(v_, -3, SQFalse))
                            : SQ_SUCCEEDED(sq_arrayappend(v_, -2));
    }

    HSQUIRRELVM v_;
    StringCache keys_;
    std::vector<uint8_t> open_;             // kind of each open container, outermost first: 1 = table
    std::vector<SQInteger> lastArraySize_;  // per depth: the count of the last array closed there
};

}  // namespace

bool ParseJson(HSQUIRRELVM v, const char* text, size_t length) {
    const SQInteger top = sq_gettop(v);
    // Parsed in a copy of its own, where the reader decodes each string in place instead of
    // assembling it on a stack of its own first.
    std::string copy(text, length);
    rapidjson::InsituStringStream input(&copy[0]);
    ValueBuilder builder(v);
    rapidjson::Reader reader;
    // A zero byte reads as the end of the text, so the whole length must have been consumed.
    constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseInsituFlag;
    const bool ok = !reader.Parse<kFlags>(input, builder).IsError() && input.Tell() == length &&
                    sq_gettop(v) == top + 1;
    if (!ok) sq_settop(v, top);
    return ok;
}
