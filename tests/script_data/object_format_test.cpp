// The object format's byte layouts, round trips and failures, on a live VM.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include "core/refcounted.h"
#include "script/object_format.h"
#include "script_vm.h"

namespace {

// Lowest byte first, whatever the host's byte order: 300 is 0x12C and gives 2C 01 00 00.
std::string U32(uint32_t v) {
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

// dump and load are the two directions, and both put the stack back to the height they found.
// Tests may therefore call them with values of their own still on it.
class ObjectFormat : public testing::Test {
protected:
    // Bytes WriteObject gives for the value the script expression evaluates to.
    std::string dump(const std::string& expression) {
        HSQUIRRELVM v = vm.vm();
        const SQInteger top = sq_gettop(v);
        EXPECT_TRUE(vm.run("return " + expression)) << expression;
        Ref<Blob> out = NewBlob(0);
        EXPECT_TRUE(WriteObject(v, -1, out.get())) << expression;
        EXPECT_EQ(sq_gettop(v), top + 1);
        sq_settop(v, top);
        return BytesOf(out.get());
    }
    // Reads bytes back and lets the script check the value as `x`; "" when reading failed.
    std::string load(const std::string& bytes, const std::string& describe) {
        HSQUIRRELVM v = vm.vm();
        const SQInteger top = sq_gettop(v);
        Ref<Blob> in = BlobOf(bytes);
        if (!ReadObject(v, in.get())) {
            EXPECT_EQ(sq_gettop(v), top) << "a failed read left values on the stack";
            return "";
        }
        EXPECT_EQ(sq_gettop(v), top + 1);
        // A reader that took a byte too few or too many would still return this value, but the
        // next one in the stream would start in the wrong place.
        EXPECT_EQ(in->tell(), int32_t(bytes.size())) << "the value did not end where it should";
        sq_pushroottable(v);
        sq_pushstring(v, "x", -1);
        sq_push(v, -3);
        sq_newslot(v, -3, SQFalse);
        sq_settop(v, top);
        EXPECT_TRUE(vm.run("return " + describe)) << describe;
        const SQChar* text = nullptr;
        sq_getstring(vm.vm(), -1, &text);
        // The expression must give a string itself, as no tostring() is added here. It should not
        // give an empty one, which would look like a failed read.
        std::string result = text ? text : "(not a string)";
        sq_settop(v, top);
        return result;
    }
    ScriptVM vm;
};

// Four-byte markers that open each value. An integer or float adds four bytes, a string its length
// and bytes, an array its count and elements, and a table its count and then key and value in
// turn. An instance adds its type tag, the length and text of its class name, and its payload.
// Null and the booleans are the marker alone.
const std::string kNull = U32(0x6A9EDF86), kTrue = U32(0x57011F5F), kFalse = U32(0x92A5F14E),
                  kInt = U32(0xD214BAED), kFloat = U32(0x398FF0C7), kString = U32(0x8BC3326D),
                  kArray = U32(0xC89200A8), kTable = U32(0x88218321),
                  kInstance = U32(0xD89BF8B4);

// The first three rows spell out raw bytes, so they check the markers and the byte order without
// relying on U32. In the "abc" row the literal is split because a, b and c are hex digits and
// would otherwise be taken into the escape \x00.
TEST_F(ObjectFormat, WritesEachKindByteExact) {
    const struct {
        const char* expression;
        std::string bytes;
    } kCases[] = {
        {"1", std::string("\xED\xBA\x14\xD2\x01\x00\x00\x00", 8)},
        {"\"abc\"", std::string("\x6D\x32\xC3\x8B\x03\x00\x00\x00" "abc", 11)},
        {"[]", std::string("\xA8\x00\x92\xC8\x00\x00\x00\x00", 8)},
        {"null", kNull},
        {"true", kTrue},
        {"false", kFalse},
        {"-2", kInt + U32(0xFFFFFFFE)},
        {"1.0", kFloat + U32(0x3F800000)},
        {"\"\"", kString + U32(0)},
        {"[7, null]", kArray + U32(2) + kInt + U32(7) + kNull},
        {"{a = 1}", kTable + U32(1) + kString + U32(1) + "a" + kInt + U32(1)},
        {"Rect(1, -2, 3, 4)",
         kInstance + U32(300) + U32(4) + "Rect" + U32(1) + U32(uint32_t(-2)) + U32(3) + U32(1)},
        {"Blob.FromString(\"hi\")", kInstance + U32(102) + U32(4) + "Blob" + U32(2) + "hi"},
        {"Vec2(1.0, 2.0)", kInstance + U32(301) + U32(4) + "Vec2" + U32(0x3F800000) + U32(0x40000000)},
    };
    for (const auto& c : kCases) EXPECT_EQ(dump(c.expression), c.bytes) << c.expression;
}

// A string keeps its zero byte: "a\x00b" has length 3 and byte 0 at index 1, hence "30". Integer
// and float keys come back with their types, so x[1] and x[2.5] still find their slots.
TEST_F(ObjectFormat, ReadsBackWhatItWrote) {
    const struct {
        const char* expression;
        const char* describe;
        const char* expected;
    } kCases[] = {
        {"1", "typeof x + x", "integer1"},
        {"-2147483648", "x.tostring()", "-2147483648"},
        {"2.5", "typeof x + x", "float2.5"},
        {"\"a\\x00b\"", "x.len() + \"\" + x[1]", "30"},
        {"[]", "typeof x + x.len()", "array0"},
        {"{[1] = \"one\", [2.5] = 2, s = [true, false, null]}",
         "x[1] + x[2.5] + x.s[0] + x.s[1] + (x.s[2] == null) + x.s.len()", "one2truefalsetrue3"},
        {"[[[[1]]]]", "x[0][0][0][0].tostring()", "1"},
        {"Rect(1, 2, 3, 4)", "typeof x + x.x + x.y + x.width + x.height", "Rect1234"},
        {"Vec2(0.5, -1.0)", "typeof x + x.x + x.y", "Vec20.5-1"},
        {"Blob.FromString(\"bytes\")", "typeof x + x.toString() + x.getCapacity()", "Blobbytes8"},
        {"(function() { local a = []; for (local i = 0; i < 300; i++) a.append(i * 3); return [a, [a, []]]; })()",
         "x[0].len() + \" \" + x[0][299] + \" \" + x[1][0][150] + \" \" + x[1][1].len()", "300 897 450 0"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(load(dump(c.expression), c.describe), c.expected) << c.expression;
}

// The format has no way to refer back to an earlier container, so identity is lost. After reading,
// appending to x[0] leaves x[1] at length 1.
TEST_F(ObjectFormat, RepeatedContainersAreWrittenTwiceAndReadAsTwo) {
    std::string bytes = dump("(function() { local a = [1]; return [a, a]; })()");
    EXPECT_EQ(bytes, kArray + U32(2) + kArray + U32(1) + kInt + U32(1) + kArray + U32(1) + kInt + U32(1));
    EXPECT_EQ(load(bytes, "(x[0].append(2), x[1].len()).tostring()"), "1");
}

// An element that cannot be written fails the whole value, however deep it sits. A container that
// holds itself would otherwise never end. The last case is no cycle, only nesting that is too
// deep.
TEST_F(ObjectFormat, WriteFailsForWhatItCannotHold) {
    const char* const kCases[] = {
        "GetTime",                                                   // native closure
        "{f = GetTime}",                                             // inside a table
        "[1, [2, GetTime]]",                                         // deep inside an array
        "Rect",                                                      // a class
        "Stream()",                                                  // class without _dump
        "(function() { local t = {}; t.self <- t; return t; })()",   // contains itself
        "(function() { local a = []; a.append([a]); return a; })()", // through a child
        "(function() { local a = []; for (local i = 0; i < 1001; i++) a = [a]; return a; })()",
    };
    HSQUIRRELVM v = vm.vm();
    for (const char* expression : kCases) {
        const SQInteger top = sq_gettop(v);
        ASSERT_TRUE(vm.run(std::string("return ") + expression)) << expression;
        Ref<Blob> out = NewBlob(0);
        EXPECT_FALSE(WriteObject(v, -1, out.get())) << expression;
        // Only the expression's value may remain, even when the writer stops several containers
        // down.
        EXPECT_EQ(sq_gettop(v), top + 1) << expression;
        sq_settop(v, top);
    }
}

// The engine's _dump functions write the name of their own class, so an instance of a script
// class derived from one would be stored under the base's name with the subclass's tag, and
// could never be read back. Nothing is written for such an instance, nor for one whose
// class has no _dump.
TEST_F(ObjectFormat, InstancesThatCouldNotBeReadBackWriteNothing) {
    // The class that borrows Rect's functions without deriving from it is refused as well: its
    // instances would be stored under the name "Rect" too.
    const char* const kCases[] = {
        "(class extends Rect {})(1, 2, 3, 4)",
        "(class extends Vec2 {})(1.0, 2.0)",
        "(class extends Blob {})(3)",
        "(class extends (class extends Rect {}) {})(0, 0, 1, 1)",  // two steps down
        "(class { static _dump = Rect._dump; static _load = Rect._load; })()",
        "Stream()",
    };
    HSQUIRRELVM v = vm.vm();
    for (const char* expression : kCases) {
        const SQInteger top = sq_gettop(v);
        ASSERT_TRUE(vm.run(std::string("return ") + expression)) << expression;
        Ref<Blob> out = NewBlob(0);
        EXPECT_FALSE(WriteObject(v, -1, out.get())) << expression;
        // Not even the marker may be written, so the refusal has to come before the first byte
        // goes out.
        EXPECT_EQ(out->size(), 0) << expression;
        EXPECT_EQ(sq_gettop(v), top + 1) << expression;
        // Inside containers the whole write fails.
        ASSERT_TRUE(vm.run(std::string("return {list = [1, ") + expression + "]}")) << expression;
        // Only the result is checked here, not the size of the blob. By now two values are on the
        // stack, and the sq_settop below drops both.
        EXPECT_FALSE(WriteObject(v, -1, out.get())) << expression;
        sq_settop(v, top);
    }
}

// A derived class that brings its own _dump and _load is written and read back as itself.
TEST_F(ObjectFormat, DerivedClassWithItsOwnDumpAndLoadRoundTrips) {
    // _dump writes the length and text of the class name before its own fields, while _load starts
    // after them: the reader has already used the name to find the class. The fields must be read
    // in the order they were written. The nested kind goes through DumpObject and LoadObject, so
    // it can be any value the format holds.
    ASSERT_TRUE(vm.run(
        "Tile <- class extends Rect {\n"
        "  kind = null;\n"
        "  constructor(x, y, k) { base.constructor(x, y, 1, 1); kind = k; }\n"
        "  static function _dump(tile, stream) {\n"
        "    stream.writeNumber('i', 4); stream.writeString(\"Tile\");\n"
        "    stream.writeNumber('i', tile.x); stream.writeNumber('i', tile.y);\n"
        "    DumpObject(tile.kind, stream);\n"
        "  }\n"
        "  static function _load(stream) {\n"
        "    local x = stream.readNumber('i');\n"
        "    local y = stream.readNumber('i');\n"
        "    return Tile(x, y, LoadObject(stream));\n"
        "  }\n"
        "}"));
    // Running the definition leaves its result on the stack, as every successful run does.
    sq_pop(vm.vm(), 1);
    EXPECT_EQ(load(dump("[Tile(3, 4, \"wall\")]"),
                   "(x[0] instanceof Tile) + \" \" + x[0].x + x[0].y + x[0].width + x[0].kind"),
              "true 341wall");
}

// The script starts with one empty array and wraps it one time fewer than the limit, which gives
// exactly kMaxObjectNesting arrays. Each takes eight bytes, a marker and a count.
TEST_F(ObjectFormat, NestingUpToTheLimitWorksBothWays) {
    std::string bytes = dump("(function() { local a = []; for (local i = 1; i < " +
                             std::to_string(kMaxObjectNesting) + "; i++) a = [a]; return a; })()");
    EXPECT_EQ(bytes.size(), size_t(kMaxObjectNesting) * 8);
    EXPECT_EQ(load(bytes, "typeof x"), "array");

    std::string deeper;
    // The loop includes the limit, so this is one array too many. The null put inside the
    // innermost one completes the data, leaving depth as the only cause of failure.
    for (int i = 0; i <= kMaxObjectNesting; ++i) deeper += kArray + U32(1);
    EXPECT_EQ(load(deeper + kNull, "typeof x"), "");
}

TEST_F(ObjectFormat, WriteFailsOnStreamsThatCannotTakeIt) {
    HSQUIRRELVM v = vm.vm();
    sq_pushinteger(v, 1);
    EXPECT_FALSE(WriteObject(v, -1, nullptr));
    sq_pop(v, 1);
}

// Counts and lengths are only claims about what follows: a string may announce 1000000000 bytes
// and bring three. The reader has to fail on them and, as load checks, leave the stack as it was.
// The "instance tag differs" row has a payload of full length, so the mismatch between tag 301 and
// class Rect is what must stop it.
TEST_F(ObjectFormat, ReadFailsCleanlyOnDamagedInput) {
    const struct {
        const char* what;
        std::string bytes;
    } kCases[] = {
        {"empty stream", ""},
        {"short marker", "\xED\xBA\x14"},
        {"unknown marker", U32(0x12345678)},
        {"short integer", kInt + "\x01\x02"},
        {"array count -1", kArray + U32(0xFFFFFFFF)},
        {"array shorter than its count", kArray + U32(3) + kInt + U32(1) + kNull},
        {"huge array count", kArray + U32(0x7FFFFFFF)},
        {"string length -1", kString + U32(0xFFFFFFFF)},
        {"string longer than the stream", kString + U32(1000000000) + "abc"},
        {"string one byte short", kString + U32(100000) + std::string(99999, 'x')},
        {"table key without value", kTable + U32(1) + kString + U32(1) + "k"},
        {"table with null key", kTable + U32(1) + kNull + kInt + U32(1)},
        {"closure (no valid bytecode)", U32(0x5908B2F8) + "garbage"},
        {"instance name length 0", kInstance + U32(300) + U32(0)},
        {"instance name length -5", kInstance + U32(300) + U32(uint32_t(-5))},
        {"instance name longer than the stream", kInstance + U32(300) + U32(900000000) + "Rect"},
        {"instance of an unknown class", kInstance + U32(300) + U32(4) + "Rekt" + U32(1)},
        {"instance tag differs", kInstance + U32(301) + U32(4) + "Rect" + std::string(16, '\0')},
        {"instance of a non-class", kInstance + U32(0) + U32(7) + "GetTime"},
        {"instance class without _load", kInstance + U32(100) + U32(6) + "Stream"},
        {"instance payload short", kInstance + U32(300) + U32(4) + "Rect" + U32(1)},
        {"blob payload size -1", kInstance + U32(102) + U32(4) + "Blob" + U32(0xFFFFFFFF)},
        {"blob payload longer than the stream", kInstance + U32(102) + U32(4) + "Blob" + U32(500000000)},
        {"damage deep inside", kArray + U32(1) + kTable + U32(1) + kString + U32(1) + "a" + kArray +
                                   U32(1) + U32(0xDEADBEEF)},
    };
    // The expression ignores `x` and gives "read", so any input that is accepted by mistake
    // differs from the empty string.
    for (const auto& c : kCases) EXPECT_EQ(load(c.bytes, "\"read\""), "") << c.what;
}

// A stream that cannot tell its size or seek: long strings are read as the bytes arrive.
class UnseekableStream : public RefImpl<IStream> {
public:
    explicit UnseekableStream(std::string bytes) : bytes_(std::move(bytes)) {}
    bool isOpen() override { return true; }
    bool isReadable() override { return true; }
    bool isWriteable() override { return false; }
    bool close() override { return false; }
    int32_t tell() override { return -1; }
    bool seek(int32_t, int32_t) override { return false; }
    int32_t read(void* buffer, int32_t size) override {
        // Gives what is left when less than size remains, and 0 at the end. size must not be
        // negative: the cast would make it a huge count and copy everything left into the buffer.
        const size_t n = std::min(size_t(size), bytes_.size() - at_);
        std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        return int32_t(n);
    }
    int32_t write(const void*, int32_t) override { return -1; }
    bool flush() override { return false; }
    // True as soon as the last byte is taken, without a further read that comes up short.
    bool eof() override { return at_ == bytes_.size(); }

private:
    std::string bytes_;
    // Stays at or below the size of bytes_, so the subtraction in read() cannot wrap around.
    size_t at_ = 0;
};

TEST_F(ObjectFormat, LongStringsFromStreamsThatCannotTellTheirSize) {
    HSQUIRRELVM v = vm.vm();
    const SQInteger top = sq_gettop(v);
    const std::string text(300000, 'q');
    Ref<UnseekableStream> whole = Ref<UnseekableStream>::adopt(new UnseekableStream(kString + U32(300000) + text));
    ASSERT_TRUE(ReadObject(v, whole.get()));
    EXPECT_EQ(sq_getsize(v, -1), 300000);
    sq_settop(v, top);
    // Announces 2000000000 bytes but holds 300000. With no size to compare against, the reader
    // learns this only when the bytes run out, and must then drop what it has gathered.
    Ref<UnseekableStream> cut =
        Ref<UnseekableStream>::adopt(new UnseekableStream(kString + U32(2000000000) + text));
    EXPECT_FALSE(ReadObject(v, cut.get()));
    EXPECT_EQ(sq_gettop(v), top);
}

TEST_F(ObjectFormat, AnyStreamReadsTheSameValues) {
    // Blobs are read from their bytes directly, other streams through read(): written back,
    // what each read gives must be the same bytes.
    const char* const kExpressions[] = {
        "[1, 2.5, \"three\", null, true, false]",
        "{a = [1, [2, [3]]], b = {c = \"d\", e = [{f = 1}, {g = 2}]}, [7] = 8}",
        "(function() { local a = []; for (local i = 0; i < 1000; i++) a.append([i, \"n\" + i]); return a; })()",
        "[Rect(1, 2, 3, 4), Blob.FromString(\"raw\"), \"tail\"]",
    };
    HSQUIRRELVM v = vm.vm();
    const SQInteger top = sq_gettop(v);
    for (const char* expression : kExpressions) {
        const std::string bytes = dump(expression);
        std::string written[2];
        for (int k = 0; k < 2; ++k) {
            // Both branches are made Ref<IStream>, as the conditional needs one common type. The
            // first round reads a Blob, the second the same bytes through read() alone.
            Ref<IStream> in = k == 0 ? Ref<IStream>(BlobOf(bytes))
                                     : Ref<IStream>::adopt(new UnseekableStream(bytes));
            ASSERT_TRUE(ReadObject(v, in.get())) << expression;
            Ref<Blob> out = NewBlob(0);
            ASSERT_TRUE(WriteObject(v, -1, out.get())) << expression;
            written[k] = BytesOf(out.get());
            sq_settop(v, top);
        }
        EXPECT_EQ(written[0], written[1]) << expression;
        // Against the original only the size is compared: a table rebuilt by reading may iterate
        // its slots in another order.
        EXPECT_EQ(written[0].size(), bytes.size()) << expression;
    }
}

// Nothing separates the values, so each read must stop exactly at the end of its own. The fourth
// finds the stream used up and pushes nothing, which leaves the integer, the string and the
// boolean at -3, -2 and -1.
TEST_F(ObjectFormat, ConsecutiveValuesReadInTurn) {
    Ref<Blob> in = BlobOf(kInt + U32(5) + kString + U32(1) + "z" + kTrue);
    HSQUIRRELVM v = vm.vm();
    const SQInteger top = sq_gettop(v);
    ASSERT_TRUE(ReadObject(v, in.get()));
    ASSERT_TRUE(ReadObject(v, in.get()));
    ASSERT_TRUE(ReadObject(v, in.get()));
    EXPECT_FALSE(ReadObject(v, in.get()));
    ASSERT_EQ(sq_gettop(v), top + 3);
    EXPECT_EQ(sq_gettype(v, -3), OT_INTEGER);
    EXPECT_EQ(sq_gettype(v, -2), OT_STRING);
    EXPECT_EQ(sq_gettype(v, -1), OT_BOOL);
    sq_settop(v, top);
}

// Reads go through read() of a blob it holds, as for any stream that is not a Blob itself.
class ForwardingStream : public RefImpl<IStream> {
public:
    // Holds its own reference, so the blob lives at least as long as this stream.
    explicit ForwardingStream(Blob* blob) : blob_(Ref<Blob>::share(blob)) {}
    bool isOpen() override { return true; }
    bool isReadable() override { return true; }
    bool isWriteable() override { return true; }
    bool close() override { return false; }
    int32_t tell() override { return blob_->tell(); }
    bool seek(int32_t offset, int32_t origin) override { return blob_->seek(offset, origin); }
    int32_t read(void* buffer, int32_t size) override { return blob_->read(buffer, size); }
    int32_t write(const void* buffer, int32_t size) override { return blob_->write(buffer, size); }
    bool flush() override { return true; }
    bool eof() override { return blob_->eof(); }

private:
    Ref<Blob> blob_;
};

// A Blob is read straight from its buffer; the result, the position and eof afterwards must
// be those of reading the same bytes through read(), for whole values, every cut of them,
// damaged input and a class's _load reading from the stream in between.
TEST_F(ObjectFormat, BlobsEndWhereReadingThroughReadEnds) {
    HSQUIRRELVM v = vm.vm();
    const SQInteger top = sq_gettop(v);
    const std::string value = dump(
        "[1, -2.5, \"short\", \"" + std::string(300, 'L') + "\", {a = [true, false, null], b = {}}, "
        "Rect(1, 2, 3, 4), Blob.FromString(\"payload\"), [Vec2(0.5, 1.5), {c = \"d\"}], \"end\"]");
    // What one read leaves: whether it worked, the dump of the value, the position and eof.
    auto outcome = [&](IStream* stream, int32_t start) {
        if (start >= 0) stream->seek(start, IStream::BEG);
        std::string out = ReadObject(v, stream) ? "read " : "failed ";
        if (sq_gettop(v) > top) {
            Ref<Blob> again = NewBlob(0);
            EXPECT_TRUE(WriteObject(v, -1, again.get()));
            out += std::to_string(again->size()) + " bytes ";
        }
        EXPECT_LE(sq_gettop(v), top + 1);
        sq_settop(v, top);
        return out + "at " + std::to_string(stream->tell()) + (stream->eof() ? " eof" : "");
    };
    std::vector<std::string> inputs;
    // The cuts run from the empty input to the complete value, so the data ends once at every
    // byte: inside markers, counts, strings and payloads.
    for (size_t cut = 0; cut <= value.size(); ++cut) inputs.push_back(value.substr(0, cut));
    // With the value there twice, the second read below can succeed too, not only fail at the end.
    inputs.push_back(value + value);
    inputs.push_back(kArray + U32(0x7FFFFFFF) + kInt + U32(1));
    inputs.push_back(kString + U32(100000) + std::string(99999, 'x'));
    inputs.push_back(kTable + U32(2) + kString + U32(1) + "k" + kInt + U32(1) + U32(0xDEADBEEF));
    for (const std::string& bytes : inputs) {
        // Starting at 4 skips the opening marker, so the reader takes the count behind it for a
        // marker. It also shows that a direct read begins at the blob's position, not at its first
        // byte.
        for (int32_t start : {0, 4}) {
            if (size_t(start) > bytes.size()) continue;
            // Two blobs with the same bytes, since each keeps its own position and eof and the
            // reads must not disturb one another.
            Ref<Blob> direct = BlobOf(bytes);
            Ref<Blob> behind = BlobOf(bytes);
            Ref<ForwardingStream> forwarded = Ref<ForwardingStream>::adopt(new ForwardingStream(behind.get()));
            const std::string expected = outcome(forwarded.get(), start);
            EXPECT_EQ(outcome(direct.get(), start), expected) << bytes.size() << " bytes from " << start;
            // a second read goes on from there, eof included
            EXPECT_EQ(outcome(direct.get(), -1), outcome(forwarded.get(), -1))
                << "second read, " << bytes.size() << " bytes";
        }
    }
    // A blob whose eof is set with bytes left (grown after a read hit its end) reads nothing.
    Ref<Blob> direct = BlobOf(kTrue);
    Ref<Blob> behind = BlobOf(kTrue);
    Ref<ForwardingStream> forwarded = Ref<ForwardingStream>::adopt(new ForwardingStream(behind.get()));
    for (Blob* blob : {direct.get(), behind.get()}) {
        uint8_t byte[8];
        // Asking for 8 bytes of a 4-byte blob runs into its end and sets eof. Growing it to 8
        // afterwards leaves four unread bytes while eof stays set, as the assertion confirms.
        blob->read(byte, 8);
        blob->setSize(8);
        ASSERT_TRUE(blob->eof());
    }
    EXPECT_EQ(outcome(direct.get(), -1), outcome(forwarded.get(), -1));
    EXPECT_EQ(sq_gettop(v), top);
}

// Closures use the VM's own serialisation; skipped while the VM cannot write closures.
TEST_F(ObjectFormat, ClosuresRoundTrip) {
    HSQUIRRELVM v = vm.vm();
    const SQInteger top = sq_gettop(v);
    ASSERT_TRUE(vm.run("return function(a) { return a * 6 + 1; }"));
    Ref<Blob> out = NewBlob(0);
    if (!WriteObject(v, -1, out.get())) {
        sq_settop(v, top);
        GTEST_SKIP() << "the VM does not serialise closures yet";
    }
    EXPECT_EQ(BytesOf(out.get()).substr(0, 4), U32(0x5908B2F8));
    EXPECT_EQ(load(BytesOf(out.get()), "x(7).tostring()"), "43");
    sq_settop(v, top);
}

}  // namespace
