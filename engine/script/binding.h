#pragma once
// Helpers through which every native class, function and constant reaches scripts.
//
// A binding fetches `this` and each argument with one checked helper of `Args`, calls the
// native operation and pushes the result. The helpers own every check message; the first
// failing check raises the script error and makes every later helper do nothing, so a
// binding tests for failure once, after its last fetch:
//
//     SQInteger containsPoint(HSQUIRRELVM v) {        // Rect.containsPoint(x, y)
//         Args args(v);
//         Rect* self = args.self<Rect>(kRectType);   // environment check
//         args.exactCount(2);                         // count check
//         SQInteger x = args.integer(1, "x");         // argument 1
//         SQInteger y = args.integer(2, "y");         // argument 2
//         if (args.failed()) return args.error();
//         sq_pushbool(v, RectContainsPoint(*self, x, y));
//         return 1;
//     }
//
//     const FunctionEntry kMethods[] = {
//         {"containsPoint", containsPoint},           // debug name "Rect.containsPoint"
//         {nullptr, nullptr}};
//
// A binding function is named after what it binds, in lower camel case: the member
// (`containsPoint`, `load` for the static `Load`) or the global function (`drawPoint` for
// `DrawPoint`); a meta-method is `meta` and its name (`metaGet` for `_get`, `metaTostring`
// for `_tostring`); a template serving several rows is named for what they share
// (`queryPath<PathExists>`). Registration gives each closure its debug name: the script name
// for a global function, "Class.member" for a member, built from the tables.
//
// A reference-counted class (the user data is an IRefCounted object) is described by a
// constant ScriptClass and pushes instances with PushObject; its constructor attaches a
// fresh object instead:
//
//     SQInteger constructor(HSQUIRRELVM v) {          // Canvas(width, height)
//         Args args(v);
//         args.selfIsInstance(kCanvasType);           // `this` has no native data yet
//         args.exactCount(2);
//         SQInteger w = args.integer(1, "width");
//         SQInteger h = args.integer(2, "height");
//         args.check(w > 0, "Invalid width");
//         if (args.failed()) return args.error();
//         AttachObject(v, NewCanvas(w, h));           // the instance takes the reference
//         return 0;
//     }
//     extern const ScriptClass CanvasClass;           // in the module's binding header
//     const ScriptClass CanvasClass{kCanvasType, nullptr, 0, kMethods, kStatics, nullptr};
//     void PushCanvas(HSQUIRRELVM v, Canvas* c) { PushObject(v, CanvasClass, c); }  // adds a ref
//     void RegisterGraphics(HSQUIRRELVM v) {          // root table on top of the stack
//         static const ScriptClass* const kClasses[] = {&CanvasClass, nullptr};
//         RegisterModule(v, kClasses, kGlobalFunctions, kGlobalConstants);
//     }
//
// State a binding keeps between calls belongs to the VM's ScriptContext (script/context.h),
// never to a global: several VMs may live side by side.
//
// Failures of the native operation after the checks: `return RaiseScriptError(v, "Read error");`.
// _cloned of a reference-counted class checks selfIsInstance and attaches a copy of the
// original's object with AttachObject (a clone never shares native data).
// Members _get/_set answer an unknown index with `return ThrowMissingMember(v);`. The
// static _dump/_load of a serialisable class start with BeginDump/BeginLoad and write or
// read their fields with PayloadWriter/PayloadReader (script/payload.h).
// Arguments of other modules' classes: args.instance<IStream>(k, "stream", kStreamType),
// GetBlobArg (io/stream_binding.h), GetRect/GetVec2 (geometry/geometry_binding.h).
//
// Rules:
// - Fetch arguments in separate statements (or one declaration), never inside the argument
//   list of a call: the order of checks is part of the script API and C++ does not fix the
//   evaluation order of call arguments.
// - Optional trailing arguments: check the minimum with atLeast(n) and read each optional
//   one with the opt* helpers, which read it only when it was passed.
// - Value checks of a function ("Invalid size") go through args.check(condition, message)
//   or args.fail(format, ...), so they too are skipped after an earlier failure.
// - Never pass script-supplied text as a format: args.fail("Could not open file '%s'", name).
// - Reference-counted native data is stored as IRefCounted*; self<T>/instance<T> convert it
//   back, the type tag guaranteeing the dynamic type. Inline classes (Rect, Vec2) store the
//   record itself.
#include <cstdint>
#include <string>
#include <type_traits>
#include <squirrel.h>
#include "core/refcounted.h"

// One row of a function table; the table ends with a row whose name is null. The debug
// name (reported in call stacks and "while executing") is built by registration.
struct FunctionEntry {
    const char* name;  // script name
    SQFUNCTION function;
};

// One row of an integer constant table; the table ends with a row whose name is null.
struct ConstantEntry {
    const char* name;
    int32_t value;
};

// Identity of a native script class, enough to test an instance and to name the class in a
// message. Every class of the engine has one here so that any binding can check any class.
struct ClassType {
    const char* name;
    uint32_t tag;
};

inline constexpr ClassType kStreamType{"Stream", 100};
inline constexpr ClassType kFileType{"File", 101};
inline constexpr ClassType kBlobType{"Blob", 102};
inline constexpr ClassType kCanvasType{"Canvas", 200};
inline constexpr ClassType kRectType{"Rect", 300};
inline constexpr ClassType kVec2Type{"Vec2", 301};
inline constexpr ClassType kTextureType{"Texture", 400};
inline constexpr ClassType kSoundType{"Sound", 500};
inline constexpr ClassType kSoundEffectType{"SoundEffect", 501};
inline constexpr ClassType kFontType{"Font", 600};
inline constexpr ClassType kZStreamType{"ZStream", 800};

inline SQUserPointer TagPointer(const ClassType& type) {
    return reinterpret_cast<SQUserPointer>(static_cast<uintptr_t>(type.tag));
}

// Everything needed to create one class: a constant, one per class. The class object made
// from it lives in each VM's ScriptContext, where PushInline/PushObject find it.
struct ScriptClass {
    ClassType type;
    const ScriptClass* base;         // immediate base class, or null
    SQInteger inlineSize;            // bytes of user data inside each instance; 0 = ref-counted
    const FunctionEntry* methods;    // non-static members (may be null: none)
    const FunctionEntry* statics;    // static members
    const ConstantEntry* constants;  // static integer members
};

// --- Errors ----------------------------------------------------------------------------

// Formats the message, prefixes "Error in '<source>' in line <n> while executing <function>: "
// and throws it as the script error; returns the (negative) throw result for the native to
// return. The format buffer (the VM's, in its context) starts at 512 bytes, grows while a
// message does not fit and is kept for later calls.
SQInteger RaiseScriptError(HSQUIRRELVM v, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// The missing-member convention of _get and _set: throws null.
SQInteger ThrowMissingMember(HSQUIRRELVM v);

class Args;
// The _nexti convention of indexed classes: argument 1 'prev_idx' is null (start) or the
// previous index; pushes the next index below count, or null when iteration is over.
SQInteger PushNextIndex(Args& args, int64_t count);

// --- Checked access to the call's stack ------------------------------------------------

class Args {
public:
    explicit Args(HSQUIRRELVM v) : v_(v), count_(sq_gettop(v) - 1) {}

    HSQUIRRELVM vm() const { return v_; }
    // Arguments passed, not counting `this`.
    SQInteger count() const { return count_; }
    // Whether optional argument k (from 1) was passed.
    bool has(SQInteger k) const { return count_ >= k; }
    bool failed() const { return failed_; }
    // The value the native must return after a failure.
    SQInteger error() const { return error_; }

    // Environment: native data of `this` carrying type's tag (or a base class's tag).
    // "Invalid type of environment object, expected a <class> instance".
    template <class T>
    T* self(const ClassType& type) {
        return convert<T>(selfPointer(type));
    }
    // For _cloned of reference-counted classes: `this` must carry the tag, data may be null.
    bool selfIsInstance(const ClassType& type);

    // "Invalid number of arguments (%d), expected %d" / "... expected at least %d".
    bool exactCount(SQInteger n);
    bool atLeast(SQInteger n);

    // Argument k (from 1) with its fixed name; the value on failure is zero/null.
    SQInteger integer(SQInteger k, const char* name);                       // integer or float
    SQFloat number(SQInteger k, const char* name);                          // float or integer
    bool boolean(SQInteger k, const char* name);                            // bool only
    const char* string(SQInteger k, const char* name, SQInteger* length = nullptr);  // string only
    template <class T>
    T* instance(SQInteger k, const char* name, const ClassType& type) {
        return convert<T>(instancePointer(k, name, type));
    }

    // Optional arguments: read (and checked) only when passed, else the default.
    SQInteger optInteger(SQInteger k, const char* name, SQInteger fallback) {
        return has(k) ? integer(k, name) : fallback;
    }
    SQFloat optNumber(SQInteger k, const char* name, SQFloat fallback) {
        return has(k) ? number(k, name) : fallback;
    }
    bool optBoolean(SQInteger k, const char* name, bool fallback) {
        return has(k) ? boolean(k, name) : fallback;
    }

    // Type of argument k without a check (for arguments that accept several types).
    SQObjectType typeOf(SQInteger k) const { return sq_gettype(v_, k + 1); }

    // Value checks: raise message (taken literally) when condition is false.
    bool check(bool condition, const char* message);
    // Raises a formatted message (unless a check already failed); returns false.
    bool fail(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

    // Raw native data of `this` / argument k after their checks (for custom conversions).
    void* selfPointer(const ClassType& type);
    void* instancePointer(SQInteger k, const char* name, const ClassType& type);

private:
    template <class T>
    static T* convert(void* p) {
        if constexpr (std::is_base_of_v<IRefCounted, T>)
            return static_cast<T*>(static_cast<IRefCounted*>(p));
        else
            return static_cast<T*>(p);
    }
    bool raise(SQInteger result);

    HSQUIRRELVM v_;
    SQInteger count_;
    bool failed_ = false;
    SQInteger error_ = 0;
};

// The _typeof member of every class: checks `this`, then answers the class's name.
//     {"_typeof", TypeOf<kRectType>},
template <const ClassType& type>
SQInteger TypeOf(HSQUIRRELVM v) {
    Args args(v);
    args.selfPointer(type);
    if (args.failed()) return args.error();
    sq_pushstring(v, type.name, -1);
    return 1;
}

// --- Native data of a stack value without raising --------------------------------------

// The native data of the instance at stack index idx when its class carries type's tag and
// the data is set, else null.
void* GetInstanceData(HSQUIRRELVM v, SQInteger idx, const ClassType& type);

template <class T>
T* GetInstance(HSQUIRRELVM v, SQInteger idx, const ClassType& type) {
    void* p = GetInstanceData(v, idx, type);
    if constexpr (std::is_base_of_v<IRefCounted, T>)
        return static_cast<T*>(static_cast<IRefCounted*>(p));
    else
        return static_cast<T*>(p);
}

// --- Creating instances natively ---------------------------------------------------------

// New instance of an inline class without running its constructor; returns its user data
// for the caller to fill. The instance is left on top of the stack.
void* PushInline(HSQUIRRELVM v, const ScriptClass& cls);

// New instance of a reference-counted class holding object, which gets one more reference
// (released by the instance's release hook). The caller keeps its own reference. The
// instance is left on top of the stack.
void PushObject(HSQUIRRELVM v, const ScriptClass& cls, IRefCounted* object);

// For script constructors: attaches a fresh object to `this` (stack slot 1), which takes
// over the reference.
void AttachObject(HSQUIRRELVM v, Ref<IRefCounted> object);

// Release hook of every reference-counted class: gives back the instance's reference.
SQInteger ReleaseObjectHook(SQUserPointer p, SQInteger size);

// Formats a native data address as "_tostring" shows it (upper-case hex, pointer width).
// Writes into buffer (at least 17 bytes) and returns it.
const char* FormatAddress(const void* address, char* buffer, size_t size);

// --- Registration --------------------------------------------------------------------------

// The debug name of a row: "Class.member" for a member of owner, the script name for a
// global function (owner null).
std::string DebugName(const ScriptClass* owner, const FunctionEntry& entry);
// Installs a function table into the object on top of the stack: the root table (owner
// null) or owner's class object.
void RegisterFunctions(HSQUIRRELVM v, const FunctionEntry* table, bool isStatic,
                       const ScriptClass* owner = nullptr);
// Installs a constant table into the object on top of the stack.
void RegisterConstants(HSQUIRRELVM v, const ConstantEntry* table, bool isStatic);
// Creates the class (its base must already exist) and keeps the class object in the VM's
// context; leaves the stack as it was.
void CreateClass(HSQUIRRELVM v, const ScriptClass& cls);
// A module's whole registration, with the root table on top of the stack: creates the
// classes in order, sets one root slot per class, then installs the global tables.
// classes ends with a null entry; functions and constants may be null.
void RegisterModule(HSQUIRRELVM v, const ScriptClass* const* classes,
                    const FunctionEntry* functions, const ConstantEntry* constants);
