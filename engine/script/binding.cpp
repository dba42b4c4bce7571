/*
 * Does the work that script bindings share: checking arguments, raising errors that name the
 * script position, tying native objects to instances, and registering classes. A native function
 * asks an Args for its values and then tests failed() once; the first failure raises the script
 * error, and later requests return a neutral value without replacing it. Class objects are kept in
 * the VM's ScriptContext, so a class must be created before an instance of it can be pushed.
 * Instances set up by PushObject or AttachObject own one reference, which the release hook gives
 * back.
 */
#include "script/binding.h"
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>
#include "script/context.h"
#include "script/format_buffer.h"

namespace {

// Source and line of the innermost script frame, and the name of the running native.
struct ScriptPosition {
    // These defaults stay in the message when the VM reports no frame or no name.
    const char* function = "N/A";
    const char* source = "N/A";
    SQInteger line = -1;
};

// Level 0 is the running native, which supplies the function name. Native frames report line -1,
// so the search goes outward past them: if a script calls a native that calls this one, level 1 is
// skipped and level 2 gives source and line.
ScriptPosition FindScriptPosition(HSQUIRRELVM v) {
    ScriptPosition position;
    SQStackInfos info;
    if (SQ_FAILED(sq_stackinfos(v, 0, &info))) return position;
    if (info.funcname) position.function = info.funcname;
    for (SQInteger level = 1; SQ_SUCCEEDED(sq_stackinfos(v, level, &info)); ++level) {
        if (info.line != -1) {
            if (info.source) position.source = info.source;
            position.line = info.line;
            break;
        }
    }
    return position;
}

SQInteger RaiseFormatted(HSQUIRRELVM v, const char* format, va_list args) {
    ScriptContext& context = ScriptContext::Of(v);
    const char* message = context.errorBuffer.format(format, args);
    ScriptPosition position = FindScriptPosition(v);
    char line[16];
    std::snprintf(line, sizeof line, "%d", static_cast<int>(position.line));
    // Reused, so raising allocates only while texts keep growing.
    std::string& text = context.errorText;
    text.assign("Error in '");
    text.append(position.source);
    text.append("' in line ");
    text.append(line);
    text.append(" while executing ");
    text.append(position.function);
    text.append(": ");
    text.append(message, context.errorBuffer.length());
    // The VM makes its own copy of the text, so the shared buffer may be overwritten by the next
    // error. sq_throwobject takes the string off the stack as the error value and returns the code
    // that the native function has to return.
    sq_pushstring(v, text.data(), static_cast<SQInteger>(text.size()));
    return sq_throwobject(v);
}

}  // namespace

SQInteger RaiseScriptError(HSQUIRRELVM v, const char* format, ...) {
    va_list args;
    va_start(args, format);
    SQInteger result = RaiseFormatted(v, format, args);
    va_end(args);
    return result;
}

// Squirrel takes a null error from a _get or _set metamethod to mean that the member does not
// exist, and then reports the missing index itself.
SQInteger ThrowMissingMember(HSQUIRRELVM v) {
    sq_pushnull(v);
    return sq_throwobject(v);
}

// One step of a foreach: null asks for the first index, and a null answer ends the loop. With
// count 3 the answers are 0, 1, 2, null; with count 0 null comes at once. Adding in 64 bits keeps
// a previous index of INT32_MAX from overflowing.
SQInteger PushNextIndex(Args& args, int64_t count) {
    int64_t next = 0;
    if (args.typeOf(1) != OT_NULL) {
        SQInteger previous = args.integer(1, "prev_idx");
        if (args.failed()) return args.error();
        next = int64_t(previous) + 1;
    }
    if (next < 0 || next >= count)
        sq_pushnull(args.vm());
    else
        sq_pushinteger(args.vm(), static_cast<SQInteger>(next));
    return 1;
}

// --- Args ----------------------------------------------------------------------------------

bool Args::raise(SQInteger result) {
    // Keeps the code that the binding later returns through error(). The fixed false lets a check
    // end with "return raise(...)".
    failed_ = true;
    error_ = result;
    return false;
}

// Squirrel compares the type tag along the chain of base classes, so an instance of a derived
// class is accepted too. A null pointer is refused with the same message as a wrong type: it
// belongs to an instance that has no native object yet.
void* Args::selfPointer(const ClassType& type) {
    if (failed_) return nullptr;
    SQUserPointer p = nullptr;
    if (SQ_SUCCEEDED(sq_getinstanceup(v_, 1, &p, TagPointer(type))) && p) return p;
    raise(RaiseScriptError(v_, "Invalid type of environment object, expected a %s instance",
                           type.name));
    return nullptr;
}

bool Args::selfIsInstance(const ClassType& type) {
    if (failed_) return false;
    SQUserPointer p = nullptr;
    // Unlike selfPointer this accepts a null pointer, as a constructor needs.
    if (SQ_SUCCEEDED(sq_getinstanceup(v_, 1, &p, TagPointer(type)))) return true;
    return raise(RaiseScriptError(
        v_, "Invalid type of environment object, expected a %s instance", type.name));
}

bool Args::exactCount(SQInteger n) {
    if (failed_) return false;
    if (count_ == n) return true;
    return raise(RaiseScriptError(v_, "Invalid number of arguments (%d), expected %d",
                                  static_cast<int>(count_), static_cast<int>(n)));
}

bool Args::atLeast(SQInteger n) {
    if (failed_) return false;
    if (count_ >= n) return true;
    return raise(RaiseScriptError(v_, "Invalid number of arguments (%d), expected at least %d",
                                  static_cast<int>(count_), static_cast<int>(n)));
}

// Truncation toward zero; values no 32-bit integer holds (NaN included) give INT32_MIN, as
// the processor's own conversion does, instead of an undefined C++ conversion.
static SQInteger TruncateFloat(SQFloat f) {
    // The lower bound is the next float below -2^31, so -2^31 itself still converts; the upper
    // bound is 2^31, already one too large. NaN fails both comparisons. Within the range 2.9 gives
    // 2 and -2.9 gives -2.
    if (f > -2147483904.0f && f < 2147483648.0f) return static_cast<SQInteger>(f);
    return INT32_MIN;
}

// Arguments count from 1, but stack slot 1 holds the script's "this", hence k + 1 here and in the
// other getters. Floats are accepted and truncated. The 0 returned on failure looks like a real
// value, so callers must test failed() before they act on it.
SQInteger Args::integer(SQInteger k, const char* name) {
    if (failed_) return 0;
    // One look at the raw value: these helpers run on every call of every binding.
    HSQOBJECT o;
    if (SQ_SUCCEEDED(sq_getstackobj(v_, k + 1, &o))) {
        if (o._type == OT_INTEGER) return o._unVal.nInteger;
        if (o._type == OT_FLOAT) return TruncateFloat(o._unVal.fFloat);
    }
    raise(RaiseScriptError(v_, "Invalid argument %d '%s', expected a integer",
                           static_cast<int>(k), name));
    return 0;
}

SQFloat Args::number(SQInteger k, const char* name) {
    if (failed_) return 0.0f;
    HSQOBJECT o;
    if (SQ_SUCCEEDED(sq_getstackobj(v_, k + 1, &o))) {
        if (o._type == OT_FLOAT) return o._unVal.fFloat;
        // Integers beyond 2^24 may be rounded: 16777217 becomes 16777216.
        if (o._type == OT_INTEGER) return static_cast<SQFloat>(o._unVal.nInteger);
    }
    raise(RaiseScriptError(v_, "Invalid argument %d '%s', expected a float",
                           static_cast<int>(k), name));
    return 0.0f;
}

bool Args::boolean(SQInteger k, const char* name) {
    if (failed_) return false;
    SQBool value = SQFalse;
    // Takes real booleans only; 0, 1 and null are refused. Since false is also the failure result,
    // failed() tells the two apart.
    if (sq_gettype(v_, k + 1) == OT_BOOL && SQ_SUCCEEDED(sq_getbool(v_, k + 1, &value)))
        return value != SQFalse;
    return raise(RaiseScriptError(v_, "Invalid argument %d '%s', expected a bool",
                                  static_cast<int>(k), name));
}

// The text belongs to the VM's string and is valid only as long as that string is alive, so it
// must be copied to be kept longer. It may contain zero bytes, which is why the size is offered;
// length is left untouched on failure.
const char* Args::string(SQInteger k, const char* name, SQInteger* length) {
    if (failed_) return nullptr;
    const SQChar* text = nullptr;
    SQInteger size = 0;
    if (sq_gettype(v_, k + 1) == OT_STRING &&
        SQ_SUCCEEDED(sq_getstringandsize(v_, k + 1, &text, &size))) {
        if (length) *length = size;
        return text;
    }
    raise(RaiseScriptError(v_, "Invalid argument %d '%s', expected a string",
                           static_cast<int>(k), name));
    return nullptr;
}

void* Args::instancePointer(SQInteger k, const char* name, const ClassType& type) {
    if (failed_) return nullptr;
    if (void* p = GetInstanceData(v_, k + 1, type)) return p;
    raise(RaiseScriptError(v_, "Invalid argument %d '%s', expected a %s instance",
                           static_cast<int>(k), name, type.name));
    return nullptr;
}

bool Args::check(bool condition, const char* message) {
    if (failed_) return false;
    if (condition) return true;
    // Passed through "%s" so that a percent sign in the message is not read as a format.
    return raise(RaiseScriptError(v_, "%s", message));
}

bool Args::fail(const char* format, ...) {
    if (failed_) return false;
    va_list args;
    va_start(args, format);
    // Goes to RaiseFormatted because a va_list cannot be handed on to the variadic
    // RaiseScriptError.
    raise(RaiseFormatted(v_, format, args));
    va_end(args);
    return false;
}

// --- Instances -----------------------------------------------------------------------------

void* GetInstanceData(HSQUIRRELVM v, SQInteger idx, const ClassType& type) {
    // Null covers three cases that callers cannot tell apart: not an instance, an instance of an
    // unrelated class, and one without a native pointer.
    if (sq_gettype(v, idx) != OT_INSTANCE) return nullptr;
    SQUserPointer p = nullptr;
    if (SQ_FAILED(sq_getinstanceup(v, idx, &p, TagPointer(type)))) return nullptr;
    return p;
}

// For classes with an inlineSize: Squirrel reserves that memory inside the instance, and the
// returned pointer leads to it. It is valid while the instance lives, and no reference count or
// release hook is set up here.
void* PushInline(HSQUIRRELVM v, const ScriptClass& cls) {
    sq_pushobject(v, ScriptContext::Of(v).classObject(cls));
    sq_createinstance(v, -1);
    sq_remove(v, -2);
    SQUserPointer p = nullptr;
    sq_getinstanceup(v, -1, &p, nullptr);
    return p;
}

void PushObject(HSQUIRRELVM v, const ScriptClass& cls, IRefCounted* object) {
    sq_pushobject(v, ScriptContext::Of(v).classObject(cls));
    sq_createinstance(v, -1);
    // Removes the class object from beneath the new instance, so the stack grows by exactly one
    // value.
    sq_remove(v, -2);
    sq_setreleasehook(v, -1, ReleaseObjectHook);
    sq_setinstanceup(v, -1, object);
    object->ref();
}

void AttachObject(HSQUIRRELVM v, Ref<IRefCounted> object) {
    // A constructor called again on a live instance replaces its object: give the old one
    // back. Only an instance that already carries the hook owns what its pointer holds.
    SQUserPointer old = nullptr;
    bool ownsOld = sq_getreleasehook(v, 1) == ReleaseObjectHook &&
                   SQ_SUCCEEDED(sq_getinstanceup(v, 1, &old, nullptr)) && old;
    IRefCounted* attached = object.release();  // the instance's reference from now on
    // Stored as an IRefCounted pointer because the hook casts the raw pointer straight back to
    // that type; another base's address would break it.
    sq_setinstanceup(v, 1, attached);
    sq_setreleasehook(v, 1, ReleaseObjectHook);
    // Comes last, when the instance already points to the new object, so it does not refer to a
    // freed one while the old object is destroyed.
    if (ownsOld && old != attached) static_cast<IRefCounted*>(old)->unref();
}

// Squirrel calls this when it destroys the instance. The object itself goes only if this was the
// last reference, so native code holding its own Ref can outlive the script's handle.
SQInteger ReleaseObjectHook(SQUserPointer p, SQInteger) {
    if (p) static_cast<IRefCounted*>(p)->unref();
    return 0;
}

const char* FormatAddress(const void* address, char* buffer, size_t size) {
    // Pads with zeros to the full pointer width: on a 64-bit system 0x7F3A10 becomes
    // 00000000007F3A10.
    std::snprintf(buffer, size, "%0*" PRIXPTR, static_cast<int>(2 * sizeof(void*)),
                  reinterpret_cast<uintptr_t>(address));
    return buffer;
}

// --- Registration --------------------------------------------------------------------------

std::string DebugName(const ScriptClass* owner, const FunctionEntry& entry) {
    // This name is what error messages show after "while executing"; methods carry their class
    // name and a dot in front.
    if (!owner) return entry.name;
    return std::string(owner->type.name) + "." + entry.name;
}

void RegisterFunctions(HSQUIRRELVM v, const FunctionEntry* table, bool isStatic,
                       const ScriptClass* owner) {
    // Expects the receiving table or class on top of the stack. Once name and closure are pushed
    // it lies at -3, and sq_newslot pops both, so the next row finds it on top again. A null table
    // registers nothing.
    for (const FunctionEntry* row = table; row && row->name; ++row) {
        sq_pushstring(v, row->name, -1);
        sq_newclosure(v, row->function, 0);
        sq_setnativeclosurename(v, -1, DebugName(owner, *row).c_str());
        sq_newslot(v, -3, isStatic ? SQTrue : SQFalse);
    }
}

void RegisterConstants(HSQUIRRELVM v, const ConstantEntry* table, bool isStatic) {
    for (const ConstantEntry* row = table; row && row->name; ++row) {
        sq_pushstring(v, row->name, -1);
        sq_pushinteger(v, row->value);
        sq_newslot(v, -3, isStatic ? SQTrue : SQFalse);
    }
}

void CreateClass(HSQUIRRELVM v, const ScriptClass& cls) {
    ScriptContext& context = ScriptContext::Of(v);
    // The base's class object must already be in the context; sq_newclass takes it off the stack
    // again.
    if (cls.base) sq_pushobject(v, context.classObject(*cls.base));
    sq_newclass(v, cls.base ? SQTrue : SQFalse);
    sq_settypetag(v, -1, TagPointer(cls.type));
    if (cls.inlineSize > 0) sq_setclassudsize(v, -1, cls.inlineSize);
    RegisterFunctions(v, cls.methods, false, &cls);
    RegisterFunctions(v, cls.statics, true, &cls);
    RegisterConstants(v, cls.constants, true);
    HSQOBJECT handle;
    sq_resetobject(&handle);
    sq_getstackobj(v, -1, &handle);
    // The context's handle needs a reference of its own, because a script may overwrite the
    // class's name and the natives would still create instances from it.
    sq_addref(v, &handle);  // given back by CloseScriptVM
    context.addClass(cls, handle);
    sq_pop(v, 1);
}

void RegisterModule(HSQUIRRELVM v, const ScriptClass* const* classes,
                    const FunctionEntry* functions, const ConstantEntry* constants) {
    // Creates the whole list before naming any of it. CreateClass leaves the stack as it found it,
    // so the table that receives the names is still on top for the second loop and the two calls
    // after it.
    for (const ScriptClass* const* c = classes; c && *c; ++c) CreateClass(v, **c);
    for (const ScriptClass* const* c = classes; c && *c; ++c) {
        sq_pushstring(v, (*c)->type.name, -1);
        sq_pushobject(v, ScriptContext::Of(v).classObject(**c));
        sq_newslot(v, -3, SQFalse);
    }
    RegisterFunctions(v, functions, false);
    RegisterConstants(v, constants, false);
}
