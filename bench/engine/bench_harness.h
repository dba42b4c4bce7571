#pragma once
// What every engine benchmark shares: timing one side against its twin in the same process,
// the table of figures, and calls into the script VM.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>
#include <squirrel.h>
#include "script/context.h"
#include "script/host.h"

namespace bench {

// Keeps the compiler from dropping work whose result nobody reads.
inline void Escape(const void* p) { asm volatile("" : : "g"(p) : "memory"); }

[[noreturn]] inline void Fail(const std::string& what) {
    std::fprintf(stderr, "benchmark failed: %s\n", what.c_str());
    std::exit(1);
}

inline double SecondsOf(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Timing {
    double engine;  // median seconds of one run
    double twin;
};

// One warm-up run of each side, then `runs` runs of each, alternating so that drift of the
// machine's speed touches both alike; the medians.
inline Timing TimeAgainstTwin(const std::function<void()>& engine,
                              const std::function<void()>& twin, int runs = 9) {
    engine();
    twin();
    std::vector<double> a, b;
    for (int i = 0; i < runs; ++i) {
        a.push_back(SecondsOf(engine));
        b.push_back(SecondsOf(twin));
    }
    return {Median(a), Median(b)};
}

// One line of the table: the throughput of each side (its own work per second) and the
// speed of the engine relative to its twin on the same data (twin time / engine time).
struct Row {
    std::string what;
    std::string twin;
    std::string unit;
    double engineRate;
    double twinRate;
    double speed;
};

class Table {
public:
    explicit Table(std::string title) : title_(std::move(title)) {}

    // engineWork and twinWork are the amounts (bytes, calls) one run of each side handles.
    void add(const std::string& what, const std::string& twin, const std::string& unit,
             const Timing& t, double engineWork, double twinWork) {
        rows_.push_back({what, twin, unit, engineWork / t.engine, twinWork / t.twin, t.twin / t.engine});
    }
    void note(const std::string& text) { notes_.push_back(text); }

    // Markdown, so the table can be pasted as it is.
    void print() const {
        std::printf("\n### %s\n\n", title_.c_str());
        std::printf("| engine | twin | unit | engine | twin | speed vs twin |\n");
        std::printf("|---|---|---|---:|---:|---:|\n");
        for (const Row& r : rows_)
            std::printf("| %s | %s | %s | %s | %s | %.3f |\n", r.what.c_str(), r.twin.c_str(),
                        r.unit.c_str(), Figure(r.engineRate).c_str(), Figure(r.twinRate).c_str(),
                        r.speed);
        std::printf("\nspeed vs twin = twin time / engine time for the same data (1 = as fast).\n");
        for (const std::string& n : notes_) std::printf("- %s\n", n.c_str());
        std::fflush(stdout);
    }

private:
    static std::string Figure(double rate) {
        char text[32];
        std::snprintf(text, sizeof text, rate >= 100 ? "%.0f" : "%.1f", rate);
        return text;
    }

    std::string title_;
    std::vector<Row> rows_;
    std::vector<std::string> notes_;
};

// A script value kept alive outside the VM stack.
class Value {
public:
    Value(HSQUIRRELVM v, SQInteger index) : v_(v) {
        sq_resetobject(&object_);
        sq_getstackobj(v, index, &object_);
        sq_addref(v, &object_);
    }
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    Value(Value&& other) noexcept : v_(other.v_), object_(other.object_) { other.v_ = nullptr; }
    ~Value() {
        if (v_) sq_release(v_, &object_);
    }
    void push() const { sq_pushobject(v_, object_); }

private:
    HSQUIRRELVM v_;
    HSQOBJECT object_;
};

inline Value Integer(HSQUIRRELVM v, SQInteger n) {
    sq_pushinteger(v, n);
    Value value(v, -1);
    sq_pop(v, 1);
    return value;
}

inline Value String(HSQUIRRELVM v, const std::string& text) {
    sq_pushstring(v, text.data(), SQInteger(text.size()));
    Value value(v, -1);
    sq_pop(v, 1);
    return value;
}

// Runs the source's top-level code with the root table as `this`; its functions become
// globals.
inline void RunScript(HSQUIRRELVM v, const std::string& source) {
    SQInteger top = sq_gettop(v);
    if (SQ_FAILED(sq_compilebuffer(v, source.data(), SQInteger(source.size()), "bench.nut", SQTrue)))
        Fail(ScriptContext::Of(v).lastCompileError);
    sq_pushroottable(v);
    if (SQ_FAILED(sq_call(v, 1, SQFalse, SQTrue))) Fail(ScriptContext::Of(v).lastRuntimeError);
    sq_settop(v, top);
}

// Calls the global function `name` with the arguments; its result.
inline Value Call(HSQUIRRELVM v, const char* name, std::initializer_list<const Value*> args) {
    SQInteger top = sq_gettop(v);
    sq_pushroottable(v);
    sq_pushstring(v, name, -1);
    if (SQ_FAILED(sq_rawget(v, -2))) Fail(std::string("no global ") + name);
    sq_pushroottable(v);
    for (const Value* arg : args) arg->push();
    if (SQ_FAILED(sq_call(v, SQInteger(args.size()) + 1, SQTrue, SQTrue)))
        Fail(std::string(name) + ": " + ScriptContext::Of(v).lastRuntimeError);
    Value result(v, -1);
    sq_settop(v, top);
    return result;
}

// The text of a string value and the number of an integer value, for sizes and checks.
inline std::string StringOf(HSQUIRRELVM v, const Value& value) {
    value.push();
    const SQChar* text = nullptr;
    SQInteger size = 0;
    if (SQ_FAILED(sq_getstringandsize(v, -1, &text, &size))) Fail("not a string");
    std::string out(text, size_t(size));
    sq_pop(v, 1);
    return out;
}

inline SQInteger IntegerOf(HSQUIRRELVM v, const Value& value) {
    value.push();
    SQInteger n = 0;
    if (SQ_FAILED(sq_getinteger(v, -1, &n))) Fail("not an integer");
    sq_pop(v, 1);
    return n;
}

}  // namespace bench
