// Building and freeing a game save through the script functions, against a twin doing the
// same with standard containers (std::string, std::vector, std::unordered_map) in the same
// process:
//
//   JSONParse    a 4 MB save as one script string, parsed into tables and arrays, then
//                released; the twin runs RapidJSON's SAX reader into the containers.
//   LoadObject   the same data in the object format in a Blob, read back and released; the
//                twin decodes the same bytes (same markers, same bounds checks) into the
//                containers.
//   DumpObject   the loaded value written into a Blob; the twin writes its containers in the
//                same format into a byte vector.
//
// Usage: game_data_bench [RUNS]. Medians of RUNS interleaved runs (default 9), as MB/s of
// the input and as speed against the twin (twin time / engine time, > 1: the engine is
// faster). It only reports; it stops early only when the two sides disagree on the data.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include "bench_harness.h"
#include "core/log.h"
#include "game_save.h"
#include "script/object_format.h"

using namespace bench;

namespace {

const char* const kScript = R"(
function Dump(value, blob) { blob.resize(0); blob.seek(0); DumpObject(value, blob); return blob.getSize(); }
function Load(blob) { blob.seek(0); return LoadObject(blob); }
function NewBlob() { return Blob(); }
function BytesOf(blob) { return blob.toString(); }
)";

constexpr double kMB = 1e6;

using bench::Node;
using bench::NodeBuilder;

bool ParseIntoNodes(const std::string& json, Node& out) {
    NodeBuilder builder;
    rapidjson::Reader reader;
    rapidjson::MemoryStream in(json.data(), json.size());
    if (reader.Parse<rapidjson::kParseIterativeFlag>(in, builder).IsError()) return false;
    out = std::move(builder.root);
    return true;
}

// The object format's bytes decoded into Nodes, every field checked against the end.
class FormatDecoder {
public:
    FormatDecoder(const uint8_t* p, size_t size) : p_(p), end_(p + size) {}
    bool value(Node& n) {
        uint32_t marker;
        if (!u32(marker)) return false;
        switch (static_cast<ObjectMarker>(marker)) {
            case ObjectMarker::Null: n.kind = Node::kNull; return true;
            case ObjectMarker::True: n.kind = Node::kBool; n.b = true; return true;
            case ObjectMarker::False: n.kind = Node::kBool; n.b = false; return true;
            case ObjectMarker::Integer: {
                uint32_t x;
                n.kind = Node::kInt;
                if (!u32(x)) return false;
                n.i = int32_t(x);
                return true;
            }
            case ObjectMarker::Float: {
                uint32_t x;
                n.kind = Node::kFloat;
                if (!u32(x)) return false;
                std::memcpy(&n.f, &x, 4);
                return true;
            }
            case ObjectMarker::String: n.kind = Node::kString; return string(n.s);
            case ObjectMarker::Array: {
                uint32_t count;
                n.kind = Node::kArray;
                if (!u32(count) || count > size_t(end_ - p_) / 4) return false;
                n.items.resize(count);
                for (Node& item : n.items)
                    if (!value(item)) return false;
                return true;
            }
            case ObjectMarker::Table: {
                uint32_t count;
                n.kind = Node::kTable;
                if (!u32(count) || count > size_t(end_ - p_) / 8) return false;
                n.fields.reserve(count);
                for (uint32_t k = 0; k < count; ++k) {
                    std::string key;
                    if (!u32(marker) || static_cast<ObjectMarker>(marker) != ObjectMarker::String ||
                        !string(key) || !value(n.fields[std::move(key)]))
                        return false;
                }
                return true;
            }
            default: return false;
        }
    }

private:
    bool u32(uint32_t& x) {
        if (end_ - p_ < 4) return false;
        std::memcpy(&x, p_, 4);
        p_ += 4;
        return true;
    }
    bool string(std::string& s) {
        uint32_t length;
        if (!u32(length) || length > size_t(end_ - p_)) return false;
        s.assign(reinterpret_cast<const char*>(p_), length);
        p_ += length;
        return true;
    }
    const uint8_t* p_;
    const uint8_t* end_;
};

void Put32(std::vector<uint8_t>& out, uint32_t x) {
    const size_t at = out.size();
    out.resize(at + 4);
    std::memcpy(out.data() + at, &x, 4);
}
void PutMarker(std::vector<uint8_t>& out, ObjectMarker m) { Put32(out, uint32_t(m)); }
void PutString(std::vector<uint8_t>& out, const std::string& s) {
    PutMarker(out, ObjectMarker::String);
    Put32(out, uint32_t(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

void EncodeNode(const Node& n, std::vector<uint8_t>& out) {
    switch (n.kind) {
        case Node::kNull: PutMarker(out, ObjectMarker::Null); break;
        case Node::kBool: PutMarker(out, n.b ? ObjectMarker::True : ObjectMarker::False); break;
        case Node::kInt: PutMarker(out, ObjectMarker::Integer); Put32(out, uint32_t(n.i)); break;
        case Node::kFloat: {
            uint32_t x;
            std::memcpy(&x, &n.f, 4);
            PutMarker(out, ObjectMarker::Float);
            Put32(out, x);
            break;
        }
        case Node::kString: PutString(out, n.s); break;
        case Node::kArray:
            PutMarker(out, ObjectMarker::Array);
            Put32(out, uint32_t(n.items.size()));
            for (const Node& item : n.items) EncodeNode(item, out);
            break;
        case Node::kTable:
            PutMarker(out, ObjectMarker::Table);
            Put32(out, uint32_t(n.fields.size()));
            for (const auto& field : n.fields) {
                PutString(out, field.first);
                EncodeNode(field.second, out);
            }
            break;
    }
}

std::string MachineLoad() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one.empty() ? "unknown" : one + " " + five + " " + fifteen;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    Log log;
    ScriptHost host;
    if (!InitScript(host, &log)) Fail("InitScript");
    HSQUIRRELVM v = host.vm();
    RunScript(v, kScript);
    const std::string loadBefore = MachineLoad();
    {
        const std::string json = MakeGameSave(4000000);
        Value jsonValue = String(v, json);
        Value blob = Call(v, "NewBlob", {});
        {
            Value parsed = Call(v, "JSONParse", {&jsonValue});
            Call(v, "Dump", {&parsed, &blob});
        }
        const std::string dumped = StringOf(v, Call(v, "BytesOf", {&blob}));
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(dumped.data());

        // Both sides must hold the same data: the twin's encoding of what it parsed has as
        // many bytes as the engine's dump (the slot order differs), and its decoding of the
        // engine's bytes reads all of them.
        Node fromJson, fromBytes;
        if (!ParseIntoNodes(json, fromJson)) Fail("the twin cannot parse the save");
        std::vector<uint8_t> encoded;
        EncodeNode(fromJson, encoded);
        if (encoded.size() != dumped.size()) Fail("the two sides disagree on the data");
        if (!FormatDecoder(bytes, dumped.size()).value(fromBytes)) Fail("the twin cannot decode the dump");

        Table table("Game save: script functions against standard containers (median of " +
                    std::to_string(runs) + " interleaved runs)");
        const double jsonMb = json.size() / kMB, binaryMb = dumped.size() / kMB;
        table.add("JSONParse + release", "RapidJSON SAX into std containers + free", "MB/s",
                  TimeAgainstTwin([&] { Call(v, "JSONParse", {&jsonValue}); },
                                  [&] {
                                      Node n;
                                      ParseIntoNodes(json, n);
                                      Escape(&n);
                                  },
                                  runs),
                  jsonMb, jsonMb);
        table.add("LoadObject from a Blob + release", "decode into std containers + free", "MB/s",
                  TimeAgainstTwin([&] { Call(v, "Load", {&blob}); },
                                  [&] {
                                      Node n;
                                      FormatDecoder(bytes, dumped.size()).value(n);
                                      Escape(&n);
                                  },
                                  runs),
                  binaryMb, binaryMb);
        Value loaded = Call(v, "Load", {&blob});
        std::vector<uint8_t> sink;
        table.add("DumpObject into a Blob", "encode std containers into a vector", "MB/s",
                  TimeAgainstTwin([&] { Call(v, "Dump", {&loaded, &blob}); },
                                  [&] {
                                      sink.clear();
                                      EncodeNode(fromBytes, sink);
                                      Escape(sink.data());
                                  },
                                  runs),
                  binaryMb, binaryMb);
        table.note("save: " + std::to_string(json.size()) + " bytes of JSON, " +
                   std::to_string(dumped.size()) + " bytes in the object format; MB/s counts those.");
        table.note("machine load (1, 5, 15 min) before: " + loadBefore + ", after: " + MachineLoad());
        table.print();
    }
    ShutdownScript(host);
    return 0;
}
