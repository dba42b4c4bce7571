// Global system functions (assertions, time, ticks, random numbers, sleeping, a precise
// clock) and the integer constants of the integer range and the versions.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <thread>
#include "core/ticks.h"
#include "script/binding.h"
#include "script/register.h"
#include "script/system_tables.h"

namespace {

// Assert: named assertValue, since assert is a standard macro.
SQInteger assertValue(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(1);
    if (args.failed()) return args.error();
    SQBool truth = SQFalse;
    sq_tobool(v, 2, &truth);
    if (!truth) return RaiseScriptError(v, "Assertion failed");
    return 0;
}

// Keeps the low 32 bits of the clock by going through unsigned, so second 2147483648 becomes
// -2147483648 instead of being clamped.
int32_t CurrentTime() {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(std::time(nullptr))));
}

SQInteger getTime(HSQUIRRELVM v) {
    sq_pushinteger(v, CurrentTime());
    return 1;
}

SQInteger getTimeInfo(HSQUIRRELVM v) {
    Args args(v);
    SQInteger seconds = args.optInteger(1, "time", CurrentTime());
    bool utc = args.optBoolean(2, "utc", false);
    if (args.failed()) return args.error();
    std::time_t when = static_cast<std::time_t>(static_cast<int64_t>(seconds));
    std::tm parts{};
    bool ok = utc ? gmtime_r(&when, &parts) != nullptr : localtime_r(&when, &parts) != nullptr;
    if (!ok) {
        sq_pushnull(v);
        return 1;
    }
    const struct { const char* key; int value; } kSlots[] = {
        {"second", parts.tm_sec},
        {"minute", parts.tm_min},
        {"hour", parts.tm_hour},
        {"day", parts.tm_mday},
        {"month", parts.tm_mon + 1},
        {"year", parts.tm_year + 1900},
        {"weekday", (parts.tm_wday + 6) % 7 + 1},  // Monday 1 .. Sunday 7
        {"yearday", parts.tm_yday + 1},
    };
    sq_newtable(v);
    for (const auto& slot : kSlots) {
        sq_pushstring(v, slot.key, -1);
        sq_pushinteger(v, slot.value);
        sq_newslot(v, -3, SQFalse);
    }
    return 1;
}

SQInteger getTicks(HSQUIRRELVM v) {
    sq_pushinteger(v, static_cast<SQInteger>(GetSystemTicks()));
    return 1;
}

SQInteger getPreciseTime(HSQUIRRELVM v) {
    // Script floats are single precision: exact to the microsecond for the first seconds,
    // to about a millisecond after a few hours. Differences of close readings stay useful.
    sq_pushfloat(v, static_cast<SQFloat>(GetPreciseSeconds()));
    return 1;
}

SQInteger random(HSQUIRRELVM v) {
    // The generator's range is mapped onto 0..32767 from its high bits, whatever RAND_MAX is.
    int64_t k = static_cast<int64_t>(std::rand()) * 32768 / (static_cast<int64_t>(RAND_MAX) + 1);
    sq_pushfloat(v, static_cast<float>(k) / 32767.0f);
    return 1;
}

SQInteger sleep(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(1);
    SQInteger ms = args.integer(1, "ms");
    if (args.failed()) return args.error();
    if (ms == 0)
        std::this_thread::yield();
    else if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return 0;
}

// Script loading, JSON and serialisation (script/system_tables.h) follow Sleep.
const FunctionEntry kFunctions[] = {
    {"Assert", assertValue},
    {"GetTime", getTime},
    {"GetTimeInfo", getTimeInfo},
    {"GetTicks", getTicks},
    {"Random", random},
    {"Sleep", sleep},
    {nullptr, nullptr}};

// Added after every function the system module registered before it.
const FunctionEntry kTimerFunctions[] = {
    {"GetPreciseTime", getPreciseTime},
    {nullptr, nullptr}};

// The row with the null name marks the end of the table, so new constants go above it.
const ConstantEntry kConstants[] = {
    {"INT_MIN", INT32_MIN},
    {"INT_MAX", INT32_MAX},
    {"ORVANE_MAJOR", 2},
    {"ORVANE_MINOR", 0},
    {"ORVANE_PATCH", 0},
    {"SQUIRREL_MAJOR", 3},
    {"SQUIRREL_MINOR", 0},
    {"SQUIRREL_PATCH", 2},
    {nullptr, 0}};

}  // namespace

void RegisterSystem(HSQUIRRELVM v) {
    RegisterModule(v, nullptr, kFunctions, nullptr);
    RegisterFunctions(v, kLoadingFunctions, false);
    RegisterFunctions(v, kJsonFunctions, false);
    RegisterFunctions(v, kObjectFunctions, false);
    RegisterFunctions(v, kTimerFunctions, false);
    RegisterConstants(v, kConstants, false);
    RegisterFunctions(v, kCompileErrorFunctions, false);
}
