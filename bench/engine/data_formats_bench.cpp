// JSON, object format and ZStream throughput of the script functions, each against a
// native twin working on the same data in the same process.
#include <cstring>
#include <string>
#include <vector>
#include <rapidjson/document.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <zlib.h>
#include "bench_harness.h"
#include "core/log.h"

using namespace bench;

namespace {

// A level's worth of game records: arrays of tables with integers, floats, strings and bools.
// The floats are exact binary fractions, so every JSON writer gives the same text.
const char* const kScript = R"(
function MakeDocument(count) {
    local kinds = ["enemy", "bullet", "pickup", "wall"];
    local records = [];
    for (local i = 0; i < count; i++) {
        records.append({
            id = i, kind = kinds[i % 4], name = "entity_" + i,
            x = (i % 640) * 0.25, y = (i % 480) * 0.5 + 0.125, hp = 100 - i % 100,
            alive = i % 3 != 0, speed = [(i % 7) * 0.5, (i % 5) * 0.25 - 0.5],
            tags = ["solid", "visible"]
        });
    }
    return {level = "forest_1", version = 3, records = records};
}
function Dump(value, blob) { blob.resize(0); blob.seek(0); DumpObject(value, blob); return blob.getSize(); }
function Load(blob) { blob.seek(0); return LoadObject(blob); }
function BlobSize(blob) { return blob.getSize(); }
function NewBlob() { return Blob(); }
function BlobOf(text) { return Blob.FromString(text); }
function Compress(data, bufferSize) {
    local z = ZStream();
    z.setBufferSize(bufferSize);
    local out = z.compress(data);
    out.append(z.finish());
    return out;
}
function Decompress(data, bufferSize) {
    local z = ZStream();
    z.setBufferSize(bufferSize);
    local out = z.decompress(data);
    out.append(z.finish());
    return out;
}
)";

// Passed to the script's MakeDocument in main, and quoted in the JSON note, so both follow a
// change here.
constexpr int kRecords = 30000;
// Decimal megabytes: a text of 3,000,000 bytes counts as 3 MB, and a run of 0.01 s over it gives
// 300 MB/s.
constexpr double kMB = 1e6;

// Compresses the whole text with a single deflate call. The output is sized by deflateBound
// beforehand, so Z_FINISH can complete in one go; any result but Z_STREAM_END ends the benchmark.
std::vector<uint8_t> Deflate(const std::string& data) {
    // Zeroing the struct leaves zalloc, zfree and opaque null, which deflateInit reads as a
    // request for zlib's own allocator.
    z_stream z{};
    deflateInit(&z, Z_DEFAULT_COMPRESSION);
    std::vector<uint8_t> out(deflateBound(&z, uLong(data.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) Fail("deflate");
    // The bound is an upper limit, so the vector is cut to the bytes really written; callers take
    // its size as the compressed size.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The caller must size `out` for the whole uncompressed data, because Z_FINISH with too little
// room does not reach Z_STREAM_END and Fail exits. The vector keeps its size; the return value
// says how much of it was written.
size_t Inflate(const std::vector<uint8_t>& data, std::vector<uint8_t>& out) {
    z_stream z{};
    inflateInit(&z);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    if (inflate(&z, Z_FINISH) != Z_STREAM_END) Fail("inflate");
    inflateEnd(&z);
    return z.total_out;
}

// The document, its JSON text as a script string and as bytes, and RapidJSON's DOM of it.
struct Data {
    // References only: the objects in main must outlive this struct.
    const Value& document;
    const Value& jsonValue;
    const std::string& json;
    const rapidjson::Document& dom;
};

// The buffer is allocated and freed inside the call, so a timed run pays for both. Returning the
// size also gives JsonRows the twin's byte count.
size_t WriteWithRapidJson(const rapidjson::Document& dom) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    dom.Accept(writer);
    return buffer.GetSize();
}

// The DOM is destroyed on return, so its release is part of the measured time, as it is for the
// script's result.
void ParseWithRapidJson(const std::string& json) {
    rapidjson::Document d;
    d.Parse(json.data(), json.size());
    Escape(&d);
}

void JsonRows(HSQUIRRELVM v, const Data& d, Table& table) {
    const double mb = d.json.size() / kMB;
    // The Value that Call returns is a discarded temporary, so its reference to the parsed tables
    // is dropped within the timed run. Both parse rows share this lambda but time it afresh.
    auto parse = [&] { Call(v, "JSONParse", {&d.jsonValue}); };
    Timing t = TimeAgainstTwin(parse, [&] {
        rapidjson::Reader reader;
        rapidjson::BaseReaderHandler<> handler;
        // StringStream has no length and stops at the terminating null, which c_str() guarantees.
        rapidjson::StringStream in(d.json.c_str());
        reader.Parse(in, handler);
    });
    table.add("JSONParse", "rapidjson::Reader, null handler", "MB/s", t, mb, mb);
    t = TimeAgainstTwin(parse, [&] { ParseWithRapidJson(d.json); });
    table.add("JSONParse", "rapidjson::Document::Parse (DOM)", "MB/s", t, mb, mb);

    // Assigned by each twin run, so it is valid only after TimeAgainstTwin returns; the row and
    // the note below read it then.
    size_t twinSize = 0;
    t = TimeAgainstTwin([&] { Call(v, "JSONStringify", {&d.document}); },
                        [&] { twinSize = WriteWithRapidJson(d.dom); });
    table.add("JSONStringify", "rapidjson::Writer over a Document", "MB/s", t, mb, twinSize / kMB);
    table.note("JSON: " + std::to_string(kRecords) + " records, " + std::to_string(d.json.size()) +
               " bytes from JSONStringify, " + std::to_string(twinSize) +
               " from rapidjson::Writer; MB/s counts those bytes.");
}

void ObjectRows(HSQUIRRELVM v, const Data& d, Table& table) {
    Value blob = Call(v, "NewBlob", {});
    // This first Dump measures the format's size and also fills the blob. Later dumps rewrite the
    // same blob with the same value, so the load rows find a complete object in it.
    const size_t bytes = size_t(IntegerOf(v, Call(v, "Dump", {&d.document, &blob})));
    const double mb = bytes / kMB, jsonMb = d.json.size() / kMB;
    // Both vectors are written when constructed, so their memory has been touched before memcpy is
    // timed.
    std::vector<uint8_t> source(bytes, 1), target(bytes);
    auto copy = [&] {
        std::memcpy(target.data(), source.data(), bytes);
        Escape(target.data());
    };
    auto dump = [&] { Call(v, "Dump", {&d.document, &blob}); };
    auto load = [&] { Call(v, "Load", {&blob}); };

    table.add("DumpObject into a Blob", "memcpy of as many bytes", "MB/s",
              TimeAgainstTwin(dump, copy), mb, mb);
    // The two sides get different byte counts here, so their MB/s are not directly comparable; the
    // speed column is, since it divides only the times.
    table.add("DumpObject into a Blob", "rapidjson::Writer, same records", "MB/s",
              TimeAgainstTwin(dump, [&] { WriteWithRapidJson(d.dom); }), mb, jsonMb);
    table.add("LoadObject from a Blob", "memcpy of as many bytes", "MB/s",
              TimeAgainstTwin(load, copy), mb, mb);
    table.add("LoadObject from a Blob", "rapidjson::Document::Parse, same records", "MB/s",
              TimeAgainstTwin(load, [&] { ParseWithRapidJson(d.json); }), mb, jsonMb);
    table.note("Object format: " + std::to_string(bytes) +
               " bytes for the same records; engine MB/s counts them, RapidJSON's its JSON bytes.");
}

void ZStreamRows(HSQUIRRELVM v, const Data& d, Table& table) {
    // The Blob is made once, outside the timing, so the compress rows do not include copying the
    // string.
    Value data = Call(v, "BlobOf", {&d.jsonValue});
    const double mb = d.json.size() / kMB;
    // Serves as the expected size for the check below and as the input of the inflate twin.
    const std::vector<uint8_t> raw = Deflate(d.json);
    std::vector<uint8_t> inflated(d.json.size());
    for (int bufferSize : {512, 65536}) {
        Value size = Integer(v, bufferSize);
        Value compressed = Call(v, "Compress", {&data, &size});
        size_t engineBytes = size_t(IntegerOf(v, Call(v, "BlobSize", {&compressed})));
        // Only the sizes are compared, not the bytes. The check runs for each buffer size, so the
        // output length must not depend on how the stream is split into buffers.
        if (engineBytes != raw.size()) Fail("ZStream and zlib compress to different sizes");
        Value restored = Call(v, "Decompress", {&compressed, &size});
        if (size_t(IntegerOf(v, Call(v, "BlobSize", {&restored}))) != d.json.size())
            Fail("ZStream does not restore the input");
        std::string buffer = " (" + std::to_string(bufferSize) + "-byte buffer)";
        // The temporary vector from Deflate lives until the end of the full expression, so Escape
        // sees valid data and the memory is then freed within the run.
        table.add("ZStream.compress + finish" + buffer, "zlib deflate, one call", "MB/s",
                  TimeAgainstTwin([&] { Call(v, "Compress", {&data, &size}); },
                                  [&] { Escape(Deflate(d.json).data()); }),
                  mb, mb);
        // Inflate returns the count of bytes written, so subtracting 1 indexes the last of them.
        // That needs non-empty input, which the JSON text of a table is.
        table.add("ZStream.decompress + finish" + buffer, "zlib inflate, one call", "MB/s",
                  TimeAgainstTwin([&] { Call(v, "Decompress", {&compressed, &size}); },
                                  [&] { Escape(&inflated[Inflate(raw, inflated) - 1]); }),
                  mb, mb);
    }
    // snprintf cuts the text to this array, so a longer message needs a larger one.
    char ratio[160];
    std::snprintf(ratio, sizeof ratio,
                  "zlib level 6 on the JSON text: %zu -> %zu bytes (%.3f of the input), both "
                  "sides; MB/s counts uncompressed bytes.",
                  d.json.size(), raw.size(), double(raw.size()) / double(d.json.size()));
    table.note(ratio);
}

}  // namespace

int main() {
    Log log;
    ScriptHost host;
    if (!InitScript(host, &log)) Fail("InitScript");
    HSQUIRRELVM v = host.vm();
    // Defines the global functions that each later Call looks up by name, so it must run first.
    RunScript(v, kScript);
    {
        // The inner block ends before ShutdownScript, because the destructors of these Values call
        // sq_release on the VM.
        Value count = Integer(v, kRecords);
        Value document = Call(v, "MakeDocument", {&count});
        Value jsonValue = Call(v, "JSONStringify", {&document});
        const std::string json = StringOf(v, jsonValue);
        rapidjson::Document dom;
        dom.Parse(json.data(), json.size());
        // Checked before timing, since the DOM feeds the Writer twin and the parse twins do not
        // look at errors themselves.
        if (dom.HasParseError()) Fail("RapidJSON rejects the engine's JSON text");
        Data data{document, jsonValue, json, dom};

        Table table("Data formats: script functions against native twins (median of 9 runs)");
        JsonRows(v, data, table);
        ObjectRows(v, data, table);
        ZStreamRows(v, data, table);
        table.note("Each run includes making and freeing its results on both sides (script "
                   "strings, tables and blobs; RapidJSON documents and buffers, zlib buffers).");
        table.print();
    }
    ShutdownScript(host);
    return 0;
}
