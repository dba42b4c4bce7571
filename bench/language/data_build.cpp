// Building and freeing game data through the C API, against a twin doing the same with
// standard containers (std::string, std::vector, std::unordered_map) in the same process:
//
//   json       a 4 MB game save parsed with RapidJSON's SAX reader; each value goes to the
//              VM with the calls the engine's JSON reader makes (plain: sq_newtable,
//              sq_newarray(v, 0); sized: sq_newtableex / sq_newarrayex with the size of the
//              last container of the same kind closed at the same depth), then the whole
//              structure is released.
//   load       the same data in a binary form that records every container's count (as the
//              object format does), replayed into the VM (plain: counts only bound the loop;
//              sized: containers made with their count) and released.
//   dump       the structure walked with sq_next and written in that binary form.
//
// Usage: squirrel_data_bench [RUNS]. Prints medians of RUNS interleaved runs (default 5) as
// MB/s of the input (JSON text, binary form) and the ratio twin time / our time (> 1: ours is
// faster). It only reports; the exit status is 0 unless the two sides disagree on the data.
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "squirrel.h"
#include "../engine/game_save.h"  // the same save the engine benchmark reads

namespace {

// ---------- the VM side ----------
// What both VM builders share: the value on top goes into the innermost open container.
class VmBuilder {
 public:
  VmBuilder(HSQUIRRELVM v, bool sized) : v_(v), sized_(sized) {}

  bool Null() { sq_pushnull(v_); return Attach(); }
  bool Bool(bool b) { sq_pushbool(v_, b); return Attach(); }
  bool Int(int i) { sq_pushinteger(v_, i); return Attach(); }
  bool Uint(unsigned u) { return u <= INT32_MAX ? Int(int(u)) : Double(double(u)); }
  bool Int64(int64_t i) { return Double(double(i)); }
  bool Uint64(uint64_t u) { return Double(double(u)); }
  bool Double(double d) { sq_pushfloat(v_, SQFloat(d)); return Attach(); }
  bool RawNumber(const char*, rapidjson::SizeType, bool) { return false; }
  bool String(const char* s, rapidjson::SizeType n, bool) { sq_pushstring(v_, s, SQInteger(n)); return Attach(); }
  bool Key(const char* s, rapidjson::SizeType n, bool) { sq_pushstring(v_, s, SQInteger(n)); return true; }
  bool StartObject() { return Open(true); }
  bool EndObject(rapidjson::SizeType n) { return Close(true, n); }
  bool StartArray() { return Open(false); }
  bool EndArray(rapidjson::SizeType n) { return Close(false, n); }

 private:
  // The size of the last container of each kind closed at each depth: a sibling's guess.
  SQInteger& LastSize(bool table, size_t depth) {
    std::vector<SQInteger>& sizes = table ? lastTable_ : lastArray_;
    if (sizes.size() <= depth) sizes.resize(depth + 1, 0);
    return sizes[depth];
  }
  bool Open(bool table) {
    SQInteger guess = sized_ ? LastSize(table, open_.size()) : 0;
    if (table) {
      if (sized_) sq_newtableex(v_, guess); else sq_newtable(v_);
    } else {
      if (sized_) sq_newarrayex(v_, guess); else sq_newarray(v_, 0);
    }
    open_.push_back(table);
    return true;
  }
  bool Close(bool table, rapidjson::SizeType n) {
    open_.pop_back();
    if (sized_) LastSize(table, open_.size()) = SQInteger(n);
    return Attach();
  }
  bool Attach() {
    if (open_.empty()) return true;
    return open_.back() ? SQ_SUCCEEDED(sq_newslot(v_, -3, SQFalse)) : SQ_SUCCEEDED(sq_arrayappend(v_, -2));
  }

  HSQUIRRELVM v_;
  bool sized_;
  std::vector<bool> open_;
  std::vector<SQInteger> lastTable_, lastArray_;
};

// The binary form: a tag byte, then for b a byte, for i an int32, for f a float, for s a
// uint32 length and the bytes, for a and t a uint32 count and the elements (a table's as
// key and value).
struct Binary {
  std::string bytes;
  void Tag(char t) { bytes.push_back(t); }
  void U32(uint32_t x) { bytes.append(reinterpret_cast<const char*>(&x), 4); }
  void I32(int32_t x) { bytes.append(reinterpret_cast<const char*>(&x), 4); }
  void F32(float x) { bytes.append(reinterpret_cast<const char*>(&x), 4); }
  void Str(const char* s, size_t n) { Tag('s'); U32(uint32_t(n)); bytes.append(s, n); }
};

struct Cursor {
  const char* p;
  uint32_t U32() { uint32_t x; memcpy(&x, p, 4); p += 4; return x; }
  int32_t I32() { int32_t x; memcpy(&x, p, 4); p += 4; return x; }
  float F32() { float x; memcpy(&x, p, 4); p += 4; return x; }
};

// Replays one value of the binary form onto the VM stack.
void LoadVm(HSQUIRRELVM v, Cursor& c, bool sized) {
  switch (*c.p++) {
    case 'n': sq_pushnull(v); break;
    case 'b': sq_pushbool(v, *c.p++ != 0); break;
    case 'i': sq_pushinteger(v, c.I32()); break;
    case 'f': sq_pushfloat(v, c.F32()); break;
    case 's': { uint32_t n = c.U32(); sq_pushstring(v, c.p, SQInteger(n)); c.p += n; break; }
    case 'a': {
      uint32_t n = c.U32();
      if (sized) sq_newarrayex(v, n); else sq_newarray(v, 0);
      for (uint32_t k = 0; k < n; k++) { LoadVm(v, c, sized); sq_arrayappend(v, -2); }
      break;
    }
    case 't': {
      uint32_t n = c.U32();
      if (sized) sq_newtableex(v, n); else sq_newtable(v);
      for (uint32_t k = 0; k < n; k++) { LoadVm(v, c, sized); LoadVm(v, c, sized); sq_newslot(v, -3, SQFalse); }
      break;
    }
    default: std::fprintf(stderr, "bad binary form\n"); std::exit(1);
  }
}

// Writes the value at the top of the VM stack in the binary form.
void DumpVm(HSQUIRRELVM v, Binary& out) {
  switch (sq_gettype(v, -1)) {
    case OT_NULL: out.Tag('n'); break;
    case OT_BOOL: { SQBool b; sq_getbool(v, -1, &b); out.Tag('b'); out.bytes.push_back(char(b ? 1 : 0)); break; }
    case OT_INTEGER: { SQInteger i; sq_getinteger(v, -1, &i); out.Tag('i'); out.I32(int32_t(i)); break; }
    case OT_FLOAT: { SQFloat f; sq_getfloat(v, -1, &f); out.Tag('f'); out.F32(f); break; }
    case OT_STRING: { const SQChar* s; SQInteger n; sq_getstringandsize(v, -1, &s, &n); out.Str(s, size_t(n)); break; }
    case OT_ARRAY:
    case OT_TABLE: {
      bool table = sq_gettype(v, -1) == OT_TABLE;
      out.Tag(table ? 't' : 'a');
      out.U32(uint32_t(sq_getsize(v, -1)));
      sq_pushnull(v);
      while (SQ_SUCCEEDED(sq_next(v, -2))) {
        if (table) { sq_push(v, -2); DumpVm(v, out); sq_pop(v, 1); }
        DumpVm(v, out);
        sq_pop(v, 2);
      }
      sq_pop(v, 1);
      break;
    }
    default: std::fprintf(stderr, "unexpected value\n"); std::exit(1);
  }
}

// ---------- the twin ----------
using bench::Node;
using bench::NodeBuilder;

void LoadNode(Node& n, Cursor& c) {
  switch (*c.p++) {
    case 'n': n.kind = Node::kNull; break;
    case 'b': n.kind = Node::kBool; n.b = *c.p++ != 0; break;
    case 'i': n.kind = Node::kInt; n.i = c.I32(); break;
    case 'f': n.kind = Node::kFloat; n.f = c.F32(); break;
    case 's': { n.kind = Node::kString; uint32_t len = c.U32(); n.s.assign(c.p, len); c.p += len; break; }
    case 'a': {
      n.kind = Node::kArray;
      uint32_t count = c.U32();
      n.items.resize(count);
      for (Node& e : n.items) LoadNode(e, c);
      break;
    }
    case 't': {
      n.kind = Node::kTable;
      uint32_t count = c.U32();
      n.fields.reserve(count);
      for (uint32_t k = 0; k < count; k++) {
        Node key;
        LoadNode(key, c);
        LoadNode(n.fields[std::move(key.s)], c);
      }
      break;
    }
    default: std::fprintf(stderr, "bad binary form\n"); std::exit(1);
  }
}

void DumpNode(const Node& n, Binary& out) {
  switch (n.kind) {
    case Node::kNull: out.Tag('n'); break;
    case Node::kBool: out.Tag('b'); out.bytes.push_back(char(n.b ? 1 : 0)); break;
    case Node::kInt: out.Tag('i'); out.I32(n.i); break;
    case Node::kFloat: out.Tag('f'); out.F32(n.f); break;
    case Node::kString: out.Str(n.s.data(), n.s.size()); break;
    case Node::kArray:
      out.Tag('a');
      out.U32(uint32_t(n.items.size()));
      for (const Node& e : n.items) DumpNode(e, out);
      break;
    case Node::kTable:
      out.Tag('t');
      out.U32(uint32_t(n.fields.size()));
      for (const auto& kv : n.fields) { out.Str(kv.first.data(), kv.first.size()); DumpNode(kv.second, out); }
      break;
  }
}

// ---------- timing ----------
double Seconds(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Medians of `runs` rounds; every round runs each side once, in turn.
std::vector<double> TimeInterleaved(const std::vector<std::function<void()>>& sides, int runs) {
  for (const auto& s : sides) s();  // warm-up
  std::vector<std::vector<double>> t(sides.size());
  for (int r = 0; r < runs; r++)
    for (size_t k = 0; k < sides.size(); k++) t[k].push_back(Seconds(sides[k]));
  std::vector<double> medians;
  for (auto& s : t) medians.push_back(Median(s));
  return medians;
}

void Row(const char* what, double bytes, double ours, double twin) {
  std::printf("%-44s %8.1f MB/s   twin %8.1f MB/s   ratio %.2f\n", what, bytes / ours / 1e6, bytes / twin / 1e6,
              twin / ours);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  const std::string json = bench::MakeGameSave(4000000);
  HSQUIRRELVM v = sq_open(1024);

  auto parseVm = [&](bool sized) {
    VmBuilder b(v, sized);
    rapidjson::Reader reader;
    rapidjson::StringStream in(json.c_str());
    if (reader.Parse<rapidjson::kParseIterativeFlag>(in, b).IsError() || sq_gettop(v) != 1) {
      std::fprintf(stderr, "JSON parse into the VM failed\n");
      std::exit(1);
    }
  };
  auto parseNode = [&](Node& out) {
    NodeBuilder b;
    rapidjson::Reader reader;
    rapidjson::StringStream in(json.c_str());
    if (reader.Parse<rapidjson::kParseIterativeFlag>(in, b).IsError()) {
      std::fprintf(stderr, "JSON parse into containers failed\n");
      std::exit(1);
    }
    out = std::move(b.root);
  };

  // the binary form, from the VM's walk; the twin's walk of its own copy must give as many
  // bytes (the order of table slots differs)
  parseVm(false);
  Binary binary;
  DumpVm(v, binary);
  sq_settop(v, 0);
  {
    Node n;
    parseNode(n);
    Binary twin;
    DumpNode(n, twin);
    if (twin.bytes.size() != binary.bytes.size()) {
      std::fprintf(stderr, "the two sides disagree on the data (%zu and %zu bytes)\n", binary.bytes.size(),
                   twin.bytes.size());
      return 1;
    }
  }

  std::printf("document: %.2f MB of JSON, %.2f MB in the binary form; %d interleaved runs\n", json.size() / 1e6,
              binary.bytes.size() / 1e6, runs);

  auto jsonTimes = TimeInterleaved(
      {[&] { parseVm(false); sq_settop(v, 0); },
       [&] { parseVm(true); sq_settop(v, 0); },
       [&] { Node n; parseNode(n); }},
      runs);
  Row("json: parse, build, free (plain calls)", json.size(), jsonTimes[0], jsonTimes[2]);
  Row("json: parse, build, free (sized by sibling)", json.size(), jsonTimes[1], jsonTimes[2]);

  auto loadTimes = TimeInterleaved(
      {[&] { Cursor c{binary.bytes.data()}; LoadVm(v, c, false); sq_settop(v, 0); },
       [&] { Cursor c{binary.bytes.data()}; LoadVm(v, c, true); sq_settop(v, 0); },
       [&] { Cursor c{binary.bytes.data()}; Node n; LoadNode(n, c); }},
      runs);
  Row("load: binary, build, free (plain calls)", binary.bytes.size(), loadTimes[0], loadTimes[2]);
  Row("load: binary, build, free (sized by count)", binary.bytes.size(), loadTimes[1], loadTimes[2]);

  Node tree;
  {
    Cursor c{binary.bytes.data()};
    LoadNode(tree, c);
  }
  {
    Cursor c{binary.bytes.data()};
    LoadVm(v, c, true);
  }
  Binary sink;
  auto dumpTimes = TimeInterleaved(
      {[&] { sink.bytes.clear(); DumpVm(v, sink); },
       [&] { sink.bytes.clear(); DumpNode(tree, sink); }},
      runs);
  Row("dump: walk and write the binary form", binary.bytes.size(), dumpTimes[0], dumpTimes[1]);
  sq_settop(v, 0);
  sq_close(v);
  return 0;
}
