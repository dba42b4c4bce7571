#include "registry.h"

#include <vector>

#include <sqstdmath.h>
#include <sqstdstring.h>
#include <squirrel.h>

#include "core/log.h"
#include "script/binding.h"
#include "script/context.h"
#include "script/host.h"

namespace {

std::string StringAt(HSQUIRRELVM v, SQInteger idx) {
    const SQChar* text = nullptr;
    SQInteger size = 0;
    if (SQ_FAILED(sq_getstringandsize(v, idx, &text, &size)) || !text) return {};
    return std::string(text, static_cast<size_t>(size));
}

// Keys of the table or class on top of the stack.
std::set<std::string> KeysOfTop(HSQUIRRELVM v) {
    std::set<std::string> keys;
    sq_pushnull(v);
    while (SQ_SUCCEEDED(sq_next(v, -2))) {
        if (sq_gettype(v, -2) == OT_STRING) keys.insert(StringAt(v, -2));
        sq_pop(v, 2);
    }
    sq_pop(v, 1);
    return keys;
}

// Root names of a bare VM with the libraries the engine adds before its own API.
std::set<std::string> LanguageNames() {
    HSQUIRRELVM v = sq_open(1024);
    sq_pushroottable(v);
    sqstd_register_mathlib(v);
    sqstd_register_stringlib(v);
    std::set<std::string> names = KeysOfTop(v);
    sq_pop(v, 1);
    sq_close(v);
    return names;
}

// Describes the value at idx (a slot of the root table or of a class).
ApiItem Describe(HSQUIRRELVM v, SQInteger idx) {
    ApiItem item;
    switch (sq_gettype(v, idx)) {
    case OT_NATIVECLOSURE:
    case OT_CLOSURE:
        item.kind = ApiKind::Function;
        if (SQ_SUCCEEDED(sq_getclosurename(v, idx))) {
            if (sq_gettype(v, -1) == OT_STRING) item.debugName = StringAt(v, -1);
            sq_pop(v, 1);
        }
        break;
    case OT_INTEGER: {
        SQInteger value = 0;
        sq_getinteger(v, idx, &value);
        item.kind = ApiKind::Constant;
        item.value = static_cast<int32_t>(value);
        break;
    }
    case OT_CLASS: {
        item.kind = ApiKind::Class;
        SQUserPointer tag = nullptr;
        sq_gettypetag(v, idx, &tag);
        item.tag = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(tag));
        break;
    }
    default:
        item.kind = ApiKind::Other;
        sq_typeof(v, idx);
        item.typeName = StringAt(v, -1);
        sq_pop(v, 1);
        break;
    }
    return item;
}

// True when the value on top of the stack is the very object stored under key in the class
// at classIdx (so a derived class merely inherited it).
bool SameAsIn(HSQUIRRELVM v, SQInteger classIdx, const std::string& key) {
    HSQOBJECT mine;
    sq_getstackobj(v, -1, &mine);
    sq_pushstring(v, key.data(), static_cast<SQInteger>(key.size()));
    if (SQ_FAILED(sq_rawget(v, classIdx))) return false;
    HSQOBJECT theirs;
    sq_getstackobj(v, -1, &theirs);
    bool same = mine._type == theirs._type &&
                (mine._type == OT_INTEGER ? mine._unVal.nInteger == theirs._unVal.nInteger
                                          : mine._unVal.pRefCounted == theirs._unVal.pRefCounted);
    sq_pop(v, 1);
    return same;
}

// Adds the members of the class on top of the stack, named "<cls>.<member>".
void WalkClass(HSQUIRRELVM v, const std::string& cls, ApiItem& classItem, Registry& out) {
    SQInteger classIdx = sq_gettop(v);
    bool hasBase = SQ_SUCCEEDED(sq_getbase(v, classIdx)) && sq_gettype(v, -1) == OT_CLASS;
    if (!hasBase) sq_pop(v, 1);
    SQInteger baseIdx = hasBase ? sq_gettop(v) : 0;
    sq_pushnull(v);
    while (SQ_SUCCEEDED(sq_next(v, classIdx))) {
        std::string key = StringAt(v, -2);
        if (!(hasBase && SameAsIn(v, baseIdx, key))) out.items[cls + "." + key] = Describe(v, -1);
        sq_pop(v, 2);
    }
    sq_pop(v, 1);
    if (hasBase) {
        // The base is named by the root slot that holds the same class object.
        HSQOBJECT base;
        sq_getstackobj(v, baseIdx, &base);
        sq_pushroottable(v);
        sq_pushnull(v);
        while (SQ_SUCCEEDED(sq_next(v, -2))) {
            HSQOBJECT value;
            sq_getstackobj(v, -1, &value);
            if (value._type == OT_CLASS && value._unVal.pRefCounted == base._unVal.pRefCounted)
                classItem.base = StringAt(v, -2);
            sq_pop(v, 2);
        }
        sq_pop(v, 3);  // iterator, root table, base class
    }
}

}  // namespace

const char* KindName(ApiKind kind) {
    switch (kind) {
    case ApiKind::Function: return "function";
    case ApiKind::Class: return "class";
    case ApiKind::Constant: return "constant";
    case ApiKind::Other: break;
    }
    return "other value";
}

namespace {

// Meta-methods (_get, _typeof, ...) live outside a class's member table, where no API call
// can list them: they are read from the tables the class was registered from, under the
// debug names registration gave them.
void AddUnlistedMembers(const ScriptClass& cls, Registry& out) {
    for (const FunctionEntry* table : {cls.methods, cls.statics}) {
        for (const FunctionEntry* row = table; row && row->name; ++row) {
            const std::string name = DebugName(&cls, *row);
            if (out.items.count(name)) continue;
            ApiItem item;
            item.kind = ApiKind::Function;
            item.debugName = name;
            out.items[name] = item;
        }
    }
}

}  // namespace

bool ReadRegistry(Registry& out) {
    out.languageNames = LanguageNames();
    Log log;  // never opened: the host's error lines are dropped
    ScriptHost host;
    if (!InitScript(host, &log)) return false;
    HSQUIRRELVM v = host.vm();
    sq_pushroottable(v);
    SQInteger root = sq_gettop(v);
    sq_pushnull(v);
    while (SQ_SUCCEEDED(sq_next(v, root))) {
        std::string key = StringAt(v, -2);
        if (!out.languageNames.count(key)) {
            ApiItem item = Describe(v, -1);
            if (item.kind == ApiKind::Class) WalkClass(v, key, item, out);
            out.items[key] = item;
        }
        sq_pop(v, 2);
    }
    sq_pop(v, 2);
    for (const ScriptClass* cls : ScriptContext::Of(v).classes()) {
        auto item = out.items.find(cls->type.name);
        if (item != out.items.end() && item->second.kind == ApiKind::Class)
            AddUnlistedMembers(*cls, out);
    }
    ShutdownScript(host);
    return true;
}
