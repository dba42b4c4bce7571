// The order in which scripts see the slots of tables made by the JSON reader and the object
// reader. That order comes from the table's slot layout, which depends on how the table was
// built (sizes, growth steps, insertion order), so a change in how the readers build tables
// can change it. Every case's order is compared with a record made by the readers before
// they were made faster (tests/script_data/data/slot_order.txt). Set ORVANE_WRITE_SLOT_ORDER=1
// to rewrite the record, only when an order change is intended.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <rapidjson/document.h>
#include "core/refcounted.h"
#include "script/json_reader.h"
#include "script/json_writer.h"
#include "script/object_format.h"
#include "script/payload.h"
#include "script_vm.h"

namespace {

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// {"<prefix>0":0, "<prefix>1":1, ...}
std::string WideObject(int n, const std::string& prefix) {
    std::string out = "{";
    for (int i = 0; i < n; ++i) out += (i ? "," : "") + Quote(prefix + std::to_string(i)) + ":" + std::to_string(i);
    return out + "}";
}

// Siblings whose sizes jump around, so a guess from the previous sibling is often wrong.
std::string MixedSiblings() {
    const int kSizes[] = {1, 5, 3, 9, 9, 17, 2, 0, 33, 4, 4, 5, 16, 15, 64, 65, 7, 8};
    std::string out = "[";
    bool first = true;
    for (int n : kSizes) {
        out += (first ? "" : ",") + WideObject(n, "f");
        first = false;
    }
    return out + "]";
}

// Entities of a save: the same keys in every record, some records with extra keys.
std::string Entities(int count) {
    static const char* const kKinds[] = {"enemy", "bullet", "pickup", "wall"};
    std::string out = "[";
    for (int i = 0; i < count; ++i) {
        out += i ? "," : "";
        out += "{\"id\":" + std::to_string(i) + ",\"kind\":" + Quote(kKinds[i % 4]) +
               ",\"name\":" + Quote("entity_" + std::to_string(i)) + ",\"x\":" + std::to_string(i % 64) +
               ".5,\"y\":-" + std::to_string(i % 32) + ".25,\"hp\":" + std::to_string(100 - i) +
               ",\"alive\":" + (i % 3 ? "true" : "false") + ",\"tags\":[\"solid\",\"visible\"]";
        if (i % 4 == 1) out += ",\"inventory\":[{\"item\":\"key\",\"count\":1}],\"ai\":{\"state\":\"idle\",\"target\":null}";
        if (i % 5 == 2) out += ",\"extra1\":1,\"extra2\":2,\"extra3\":3,\"extra4\":4,\"extra5\":5";
        out += "}";
    }
    return out + "]";
}

// The same keys in another order, and keys repeated (the last value stays; the count of
// members is larger than the table).
std::string Duplicates(int distinct, int rounds) {
    std::string out = "{";
    bool first = true;
    for (int r = 0; r < rounds; ++r)
        for (int i = 0; i < distinct; ++i) {
            const int k = r % 2 ? distinct - 1 - i : i;
            out += (first ? "" : ",") + Quote("d" + std::to_string(k)) + ":" + std::to_string(r * 100 + k);
            first = false;
        }
    return out + "}";
}

struct JsonCase {
    std::string name;
    std::string text;
};

std::vector<JsonCase> JsonCases() {
    std::vector<JsonCase> cases;
    for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 15, 16, 17, 23, 24, 25, 31, 32, 33,
                  47, 48, 49, 63, 64, 65, 96, 127, 128, 129, 255, 256, 257})
        cases.push_back({"wide " + std::to_string(n), WideObject(n, "key_")});
    for (int n : {3, 4, 5, 8, 9, 16, 17, 40})
        cases.push_back({"short keys " + std::to_string(n), WideObject(n, "")});
    cases.push_back({"mixed siblings", MixedSiblings()});
    cases.push_back({"entities", Entities(40)});
    cases.push_back({"nested", "{\"a\":{\"b\":{\"c\":{\"d\":[1,{\"e\":2,\"f\":[{}]}]}},\"g\":{}},\"h\":[[],[{}],"
                               "[{\"x\":1,\"y\":2,\"z\":3,\"w\":4,\"v\":5}]],\"i\":{\"j\":null,\"k\":true}}"});
    cases.push_back({"empty containers", "{\"a\":{},\"b\":[],\"c\":[{}],\"d\":[[]],\"e\":{\"f\":{}}}"});
    cases.push_back({"one slot", "{\"only\":[{\"one\":1}]}"});
    for (int distinct : {1, 3, 4, 5, 8, 9, 17})
        cases.push_back({"duplicates " + std::to_string(distinct), Duplicates(distinct, 3)});
    cases.push_back({"keys of every length", [] {
                         std::string out = "{";
                         for (int n = 0; n < 48; ++n) out += (n ? "," : "") + Quote(std::string(size_t(n), char('a' + n % 26))) + ":" + std::to_string(n);
                         return out + "}";
                     }()});
    return cases;
}

// Object-format bytes of a JSON document with every member in document order, repeated
// keys included (a table's count is its number of members).
void Encode(const rapidjson::Value& value, std::string& out) {
    auto u32 = [&](uint32_t x) {
        uint8_t raw[4];
        EncodeU32(x, raw);
        out.append(reinterpret_cast<const char*>(raw), 4);
    };
    auto string = [&](const char* s, size_t n) {
        u32(uint32_t(ObjectMarker::String));
        u32(uint32_t(n));
        out.append(s, n);
    };
    if (value.IsNull()) u32(uint32_t(ObjectMarker::Null));
    else if (value.IsBool()) u32(uint32_t(value.GetBool() ? ObjectMarker::True : ObjectMarker::False));
    else if (value.IsInt()) { u32(uint32_t(ObjectMarker::Integer)); u32(uint32_t(value.GetInt())); }
    else if (value.IsNumber()) { u32(uint32_t(ObjectMarker::Float)); u32(FloatBits(float(value.GetDouble()))); }
    else if (value.IsString()) string(value.GetString(), value.GetStringLength());
    else if (value.IsArray()) {
        u32(uint32_t(ObjectMarker::Array));
        u32(value.Size());
        for (const auto& item : value.GetArray()) Encode(item, out);
    } else {
        u32(uint32_t(ObjectMarker::Table));
        u32(value.MemberCount());
        for (const auto& member : value.GetObject()) {
            string(member.name.GetString(), member.name.GetStringLength());
            Encode(member.value, out);
        }
    }
}

std::string Hex64(uint64_t x) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(x));
    return text;
}

// FNV-1a: a short, stable name for a dump's bytes.
std::string Digest(const std::string& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return Hex64(h) + " " + std::to_string(bytes.size());
}

class SlotOrder : public testing::Test {
protected:
    void SetUp() override {
        // foreach over the value: "key,key,...;" per table, depth first.
        ASSERT_TRUE(vm.run(R"(
            ::Order <- function(x) {
                local out = "";
                if (typeof x == "table") {
                    foreach (k, v in x) out += k.tostring() + ",";
                    out += ";";
                }
                if (typeof x == "table" || typeof x == "array")
                    foreach (v in x) out += ::Order(v);
                return out;
            }
            return 0;)"));
        sq_pop(vm.vm(), 1);
    }

    // The value on top: its foreach order, JSON text and object-format dump; popped.
    std::string describeTop() {
        HSQUIRRELVM v = vm.vm();
        const SQInteger value = sq_gettop(v);
        std::string out;
        sq_pushroottable(v);
        sq_pushstring(v, "Order", -1);
        EXPECT_TRUE(SQ_SUCCEEDED(sq_rawget(v, -2)));
        sq_pushroottable(v);
        sq_push(v, value);
        const SQChar* order = nullptr;
        if (SQ_SUCCEEDED(sq_call(v, 2, SQTrue, SQFalse)) && SQ_SUCCEEDED(sq_getstring(v, -1, &order)))
            out += "  foreach: " + std::string(order) + "\n";
        else
            ADD_FAILURE() << "Order failed";
        sq_settop(v, value);
        std::string json;
        EXPECT_TRUE(AppendJsonValue(v, value, json));
        out += "  json: " + json + "\n";
        Ref<Blob> dumped = NewBlob(0);
        EXPECT_TRUE(WriteObject(v, value, dumped.get()));
        out += "  dump: " + Digest(BytesOf(dumped.get())) + "\n";
        sq_settop(v, value - 1);
        return out;
    }

    std::string describeJsonCase(const JsonCase& c) {
        HSQUIRRELVM v = vm.vm();
        const SQInteger top = sq_gettop(v);
        std::string out = c.name + "\n";
        // JSONParse, then everything a script sees of the result.
        EXPECT_TRUE(ParseJson(v, c.text.data(), c.text.size())) << c.name;
        out += " parsed\n" + describeTop();
        // LoadObject of the same document, members in document order.
        rapidjson::Document document;
        document.Parse(c.text.data(), c.text.size());
        EXPECT_FALSE(document.HasParseError()) << c.name;
        std::string bytes;
        Encode(document, bytes);
        Ref<Blob> in = BlobOf(bytes);
        EXPECT_TRUE(ReadObject(v, in.get())) << c.name;
        EXPECT_EQ(in->tell(), int32_t(bytes.size())) << c.name;
        out += " loaded\n" + describeTop();
        EXPECT_EQ(sq_gettop(v), top);
        return out;
    }

    // Tables with keys JSON cannot have, made by script, dumped, loaded and described.
    std::string describeScriptCase(const std::string& expression) {
        HSQUIRRELVM v = vm.vm();
        const SQInteger top = sq_gettop(v);
        EXPECT_TRUE(vm.run("return " + expression)) << expression;
        Ref<Blob> bytes = NewBlob(0);
        EXPECT_TRUE(WriteObject(v, -1, bytes.get()));
        sq_settop(v, top);
        bytes->seek(0, IStream::BEG);
        EXPECT_TRUE(ReadObject(v, bytes.get())) << expression;
        // JSON has no non-string keys: only foreach and the dump.
        const SQInteger value = sq_gettop(v);
        std::string out = expression + "\n loaded\n";
        sq_pushroottable(v);
        sq_pushstring(v, "Order", -1);
        sq_rawget(v, -2);
        sq_pushroottable(v);
        sq_push(v, value);
        const SQChar* order = nullptr;
        if (SQ_SUCCEEDED(sq_call(v, 2, SQTrue, SQFalse)) && SQ_SUCCEEDED(sq_getstring(v, -1, &order)))
            out += "  foreach: " + std::string(order) + "\n";
        else
            ADD_FAILURE() << "Order failed";
        sq_settop(v, value);
        Ref<Blob> dumped = NewBlob(0);
        EXPECT_TRUE(WriteObject(v, value, dumped.get()));
        out += "  dump: " + Digest(BytesOf(dumped.get())) + "\n";
        sq_settop(v, top);
        return out;
    }

    ScriptVM vm;
};

const char* const kScriptCases[] = {
    "(function() { local t = {}; for (local i = 0; i < 40; i++) t[i * 7] <- i; return t; })()",
    "(function() { local t = {}; for (local i = 17; i >= 0; i--) t[i] <- \"v\" + i; return t; })()",
    "(function() { local t = {}; for (local i = 0; i < 9; i++) { t[i * 0.5] <- i; t[\"s\" + i] <- i; } return t; })()",
    "{ [true] = 1, [false] = 2, [1] = 3, [1.0] = 4, [\"1\"] = 5 }",
    "[{}, {a = 1}, {a = 1, b = 2, c = 3, d = 4, e = 5}, [{x = [], y = {}}]]",
};

TEST_F(SlotOrder, ReadersKeepTheRecordedOrder) {
    std::string actual;
    for (const JsonCase& c : JsonCases()) actual += describeJsonCase(c);
    for (const char* expression : kScriptCases) actual += describeScriptCase(expression);

    const std::string path = ORVANE_SLOT_ORDER_FILE;
    if (std::getenv("ORVANE_WRITE_SLOT_ORDER")) {
        std::ofstream(path, std::ios::binary) << actual;
        GTEST_SKIP() << "wrote " << path;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "no record at " << path;
    std::stringstream expected;
    expected << in.rdbuf();
    // Case by case, so a failure names the first case that differs.
    std::istringstream a(actual), e(expected.str());
    std::string lineA, lineE, currentCase;
    int line = 0;
    while (true) {
        const bool moreA = bool(std::getline(a, lineA)), moreE = bool(std::getline(e, lineE));
        ++line;
        if (!moreA && !moreE) break;
        ASSERT_EQ(moreA, moreE) << "the record and the readers have different numbers of lines";
        if (!lineE.empty() && lineE[0] != ' ') currentCase = lineE;
        ASSERT_EQ(lineA, lineE) << "line " << line << ", case " << currentCase;
    }
}

}  // namespace
