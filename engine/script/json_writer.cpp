/*
 * Turns a script value into compact JSON by recursion: AppendValue writes scalars itself and hands
 * arrays and tables to AppendContainer, whose AppendContents calls AppendValue again for each
 * element. Everything is appended to one output string as the walk goes, so a failure deep inside
 * stops the walk and leaves the text written so far. The list of open containers travels down with
 * the recursion and serves both the depth limit and the search for cycles. The float and string
 * writers need no VM and can be used on their own.
 */
#include "script/json_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace {

// Arrays and tables being written by one AppendJsonValue, outermost first.
using OpenContainers = std::vector<SQRawObjectVal>;

// Escape text of each byte below 0x20 ("" for bytes written as they are).
struct EscapeTable {
    char text[0x20][7];
    EscapeTable() {
        static const char kHex[] = "0123456789abcdef";
        for (int c = 0; c < 0x20; ++c) {
            char* e = text[c];
            e[0] = '\\', e[1] = 'u', e[2] = '0', e[3] = '0', e[4] = kHex[c >> 4],
            e[5] = kHex[c & 15], e[6] = 0;
        }
        const struct { char byte, letter; } kShort[] = {
            {'\b', 'b'}, {'\f', 'f'}, {'\n', 'n'}, {'\r', 'r'}, {'\t', 't'}};
        // Must run after the loop above, since it overwrites five of the long forms. The zero at
        // e[2] cuts the text to two characters, and what remains of the long form behind it is not
        // read.
        for (const auto& s : kShort) {
            char* e = text[static_cast<unsigned char>(s.byte)];
            e[0] = '\\', e[1] = s.letter, e[2] = 0;
        }
    }
};

const EscapeTable kEscapes;

// The parameter is unsigned so that UTF-8 bytes from 0x80 up do not turn negative and pass for
// control characters; they are written unchanged.
bool NeedsEscape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

bool AppendValue(HSQUIRRELVM v, SQInteger idx, std::string& out, OpenContainers& open);

// Array elements or table slots, between the brackets, in iteration order.
bool AppendContents(HSQUIRRELVM v, SQInteger idx, std::string& out, OpenContainers& open,
                    bool isTable) {
    const SQInteger top = sq_gettop(v);
    bool first = true, ok = true;
    // The null starts the iteration, and sq_next then keeps its position in this slot. Because of
    // such pushes idx has to be an absolute index.
    sq_pushnull(v);
    while (ok && SQ_SUCCEEDED(sq_next(v, idx))) {
        if (!first) out.push_back(',');
        first = false;
        const SQInteger value = sq_gettop(v);
        if (isTable) {
            const SQChar* key = nullptr;
            SQInteger length = 0;
            // A key of another type fails the write instead of being converted. The value is then
            // skipped, but the pop below still runs.
            ok = sq_gettype(v, value - 1) == OT_STRING &&
                 SQ_SUCCEEDED(sq_getstringandsize(v, value - 1, &key, &length));
            if (ok) {
                AppendJsonString(key, size_t(length), out);
                out.push_back(':');
            }
        }
        ok = ok && AppendValue(v, value, out, open);
        // Removes the key and value so that the iterator is on top again for the next sq_next.
        sq_pop(v, 2);
    }
    sq_settop(v, top);
    return ok;
}

bool AppendContainer(HSQUIRRELVM v, SQInteger idx, std::string& out, OpenContainers& open,
                     const HSQOBJECT& o, bool isTable) {
    const SQRawObjectVal id = o._unVal.raw;
    // Only containers on the current path are searched, by identity: an array holding the same
    // table twice writes it twice, while a table reached from within itself fails.
    if (open.size() >= size_t(kMaxJsonNesting) ||
        std::find(open.begin(), open.end(), id) != open.end())
        return false;
    open.push_back(id);
    out.push_back(isTable ? '{' : '[');
    const bool ok = AppendContents(v, idx, out, open, isTable);
    out.push_back(isTable ? '}' : ']');
    // Runs after a failure too, so the list always matches the containers still being written.
    open.pop_back();
    return ok;
}

bool AppendValue(HSQUIRRELVM v, SQInteger idx, std::string& out, OpenContainers& open) {
    HSQOBJECT o;
    if (SQ_FAILED(sq_getstackobj(v, idx, &o))) return false;
    switch (o._type) {
        case OT_NULL: out.append("null"); return true;
        case OT_BOOL: out.append(o._unVal.nInteger ? "true" : "false"); return true;
        case OT_INTEGER: {
            char digits[16];
            char* end = std::to_chars(digits, digits + sizeof digits, o._unVal.nInteger).ptr;
            out.append(digits, end);
            return true;
        }
        case OT_FLOAT:
            // JSON has no infinities or NaN; text such as "inf" would not parse back.
            if (!std::isfinite(o._unVal.fFloat)) return false;
            AppendJsonFloat(o._unVal.fFloat, out);
            return true;
        case OT_STRING: {
            const SQChar* text = nullptr;
            SQInteger length = 0;
            if (SQ_FAILED(sq_getstringandsize(v, idx, &text, &length))) return false;
            AppendJsonString(text, size_t(length), out);
            return true;
        }
        case OT_ARRAY: return AppendContainer(v, idx, out, open, o, false);
        case OT_TABLE: return AppendContainer(v, idx, out, open, o, true);
        default: return false;
    }
}

}  // namespace

bool AppendJsonValue(HSQUIRRELVM v, SQInteger idx, std::string& out) {
    // With three values on the stack, -1 becomes 3. A relative index would point elsewhere once
    // the iteration pushes its own values.
    if (idx < 0) idx = sq_gettop(v) + idx + 1;
    OpenContainers open;
    return AppendValue(v, idx, out, open);
}

void AppendJsonFloat(float value, std::string& out) {
    char text[32];
    // Six digits round: 1234567 becomes 1.23457e+06. A whole float such as 3.0 becomes "3", which
    // ParseJson reads back as an integer.
    char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr;
    out.append(text, end);
}

void AppendJsonString(const char* text, size_t length, std::string& out) {
    out.push_back('"');
    size_t run = 0;  // start of the bytes not yet copied
    // Plain bytes are copied in runs, not singly. For a"b the quote at i = 1 flushes "a", sets run
    // to 2 and adds the escaped quote; the append after the loop then copies "b".
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!NeedsEscape(c)) continue;
        out.append(text + run, i - run);
        run = i + 1;
        if (c < 0x20) {
            out.append(kEscapes.text[c]);
        } else {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        }
    }
    out.append(text + run, length - run);
    out.push_back('"');
}
