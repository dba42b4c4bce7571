#pragma once
// A game save as JSON text, made by a fixed recipe so every run reads the same bytes: a
// header, the player, rows of tile numbers and entities of several kinds (numbers, names,
// tags, an inventory of small tables, an AI state with a path). Floats are exact binary
// fractions, so every writer gives the same numbers. Also the standard containers the
// benchmarks' C++ twins read it into.
#include <climits>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>
#include <rapidjson/rapidjson.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace bench {

inline std::string MakeGameSave(size_t targetBytes) {
    static const char* const kKinds[] = {"enemy", "bullet", "pickup", "wall", "door", "npc"};
    static const char* const kItems[] = {"potion", "arrow", "key", "coin", "gem", "scroll", "bomb"};
    static const char* const kStates[] = {"idle", "patrol", "chase", "flee"};
    static const char* const kTags[] = {"solid", "visible", "hostile", "static", "glowing"};
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> w(out);
    w.StartObject();
    w.Key("version"); w.Int(7);
    w.Key("level"); w.String("forest_1");
    w.Key("seed"); w.Int(123456789);
    w.Key("player");
    w.StartObject();
    w.Key("name"); w.String("hero");
    w.Key("x"); w.Double(12.5);
    w.Key("y"); w.Double(-3.25);
    w.Key("hp"); w.Int(87);
    w.Key("skills");
    w.StartArray();
    for (int k = 0; k < 12; k++) w.Int(k * 7 % 10);
    w.EndArray();
    w.EndObject();
    w.Key("tiles");
    w.StartArray();
    for (int row = 0; row < 256; row++) {
        w.StartArray();
        for (int column = 0; column < 64; column++) w.Int((row * 31 + column * 17) % 23);
        w.EndArray();
    }
    w.EndArray();
    w.Key("entities");
    w.StartArray();
    for (int i = 0; out.GetSize() < targetBytes; i++) {
        w.StartObject();
        w.Key("id"); w.Int(i);
        w.Key("kind"); w.String(kKinds[i % 6]);
        const std::string name = "entity_" + std::to_string(i);
        w.Key("name"); w.String(name.c_str(), rapidjson::SizeType(name.size()));
        w.Key("x"); w.Double((i % 640) * 0.25);
        w.Key("y"); w.Double((i % 480) * 0.5 + 0.125);
        w.Key("hp"); w.Int(100 - i % 100);
        w.Key("alive"); w.Bool(i % 3 != 0);
        w.Key("speed");
        w.StartArray(); w.Double((i % 7) * 0.5); w.Double((i % 5) * 0.25 - 0.5); w.EndArray();
        w.Key("tags");
        w.StartArray();
        for (int k = 0; k <= i % 3; k++) w.String(kTags[(i + k) % 5]);
        w.EndArray();
        w.Key("inventory");
        w.StartArray();
        for (int k = 0; k < i % 4; k++) {
            w.StartObject();
            w.Key("item"); w.String(kItems[(i + k) % 7]);
            w.Key("count"); w.Int((i * 13 + k) % 50 + 1);
            w.EndObject();
        }
        w.EndArray();
        w.Key("ai");
        w.StartObject();
        w.Key("state"); w.String(kStates[i % 4]);
        w.Key("target");
        if (i % 5 == 0) w.Null(); else w.Int(i / 5);
        w.Key("path");
        w.StartArray();
        for (int k = 0; k < i % 6; k++) w.Int(i + k * 3);
        w.EndArray();
        w.EndObject();
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return std::string(out.GetString(), out.GetSize());
}

// What the twins read a save into: standard containers.
struct Node {
    enum Kind : uint8_t { kNull, kBool, kInt, kFloat, kString, kArray, kTable } kind = kNull;
    bool b = false;
    int32_t i = 0;
    float f = 0;
    std::string s;
    std::vector<Node> items;
    std::unordered_map<std::string, Node> fields;
};

// RapidJSON SAX events into Nodes, with the engine's number rules (32-bit integers, floats).
class NodeBuilder {
public:
    Node root;
    bool Null() { return put(Node()); }
    bool Bool(bool b) { Node n; n.kind = Node::kBool; n.b = b; return put(std::move(n)); }
    bool Int(int i) { Node n; n.kind = Node::kInt; n.i = i; return put(std::move(n)); }
    bool Uint(unsigned u) { return u <= INT32_MAX ? Int(int(u)) : Double(double(u)); }
    bool Int64(int64_t i) { return Double(double(i)); }
    bool Uint64(uint64_t u) { return Double(double(u)); }
    bool Double(double d) { Node n; n.kind = Node::kFloat; n.f = float(d); return put(std::move(n)); }
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return false; }
    bool String(const char* s, rapidjson::SizeType length, bool) {
        Node n;
        n.kind = Node::kString;
        n.s.assign(s, length);
        return put(std::move(n));
    }
    bool Key(const char* s, rapidjson::SizeType length, bool) { keys_.emplace_back(s, length); return true; }
    bool StartObject() { return open(Node::kTable); }
    bool EndObject(rapidjson::SizeType) { open_.pop_back(); return true; }
    bool StartArray() { return open(Node::kArray); }
    bool EndArray(rapidjson::SizeType) { open_.pop_back(); return true; }

private:
    bool open(Node::Kind kind) {
        Node n;
        n.kind = kind;
        open_.push_back(place(std::move(n)));
        return true;
    }
    bool put(Node&& n) { place(std::move(n)); return true; }
    // Puts the node where it belongs and returns it there (containers are filled in place).
    Node* place(Node&& n) {
        if (open_.empty()) { root = std::move(n); return &root; }
        Node* top = open_.back();
        if (top->kind == Node::kArray) { top->items.push_back(std::move(n)); return &top->items.back(); }
        std::string key = std::move(keys_.back());
        keys_.pop_back();
        return &(top->fields[std::move(key)] = std::move(n));
    }
    std::vector<Node*> open_;
    std::vector<std::string> keys_;
};

}  // namespace bench
