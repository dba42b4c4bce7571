// Random and mutated input for the readers of untrusted data: the object reader, the JSON
// parser and zlib decompression must fail cleanly (stack as before, nothing left behind),
// never crash and never loop. Deterministic: a fixed seed per reader.
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>
#include "io/zstream.h"
#include "script/json_reader.h"
#include "script/object_format.h"
#include "script_vm.h"

namespace {

// Seeds mutated by byte flips, insertions, deletions and truncation, and plain noise.
class Mutator {
public:
    // seeds needs at least one entry: next() indexes it on every call, even when the result turns
    // out to be plain noise.
    Mutator(uint32_t seed, std::vector<std::string> seeds) : random_(seed), seeds_(std::move(seeds)) {}

    // Works on a copy, so edits never build up in seeds_ from one call to the next. Each pick
    // advances the one generator, so adding or removing a pick call changes every input that
    // follows it.
    std::string next() {
        std::string s = seeds_[pick(seeds_.size())];
        // One call in eight on average drops the chosen seed and returns 0 to 63 random bytes,
        // zero bytes included.
        if (pick(8) == 0) {
            s.assign(pick(64), '\0');
            for (char& c : s) c = char(pick(256));
            return s;
        }
        // One to four edits, each applied to the result of the one before, so a truncation to
        // nothing can be followed by more edits; hence the empty checks below.
        const size_t edits = 1 + pick(4);
        for (size_t i = 0; i < edits; ++i) {
            switch (pick(4)) {
                case 0: if (!s.empty()) s[pick(s.size())] = char(pick(256)); break;
                // The + 1 lets the new byte land after the last one, and gives an empty string its
                // one valid position.
                case 1: s.insert(s.begin() + long(pick(s.size() + 1)), char(pick(256))); break;
                case 2: if (!s.empty()) s.erase(pick(s.size()), 1); break;
                // Keeps 0 to size() bytes, so this edit may also leave the string unchanged.
                default: s.resize(pick(s.size() + 1)); break;
            }
        }
        return s;
    }

private:
    // The zero case avoids a modulo by zero; the 0 it returns is not a valid index then, so
    // callers check for empty first.
    size_t pick(size_t n) { return n == 0 ? 0 : size_t(random_() % n); }
    std::mt19937 random_;
    std::vector<std::string> seeds_;
};

constexpr int kRounds = 20000;

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. The stack is put
// back to top, so the evaluated value does not stay behind in the VM.
std::string Dump(ScriptVM& vm, const std::string& expression) {
    HSQUIRRELVM v = vm.vm();
    const SQInteger top = sq_gettop(v);
    EXPECT_TRUE(vm.run("return " + expression));
    Ref<Blob> out = NewBlob(0);
    EXPECT_TRUE(WriteObject(v, -1, out.get()));
    sq_settop(v, top);
    return BytesOf(out.get());
}

TEST(HostileInput, ObjectReaderFailsCleanly) {
    ScriptVM vm;
    std::vector<std::string> seeds = {
        Dump(vm, "[1, 2.5, \"abc\", true, false, null]"),
        Dump(vm, "{a = [1, {b = \"c\"}], [7] = Rect(1, 2, 3, 4)}"),
        Dump(vm, "[Blob.FromString(\"xyz\"), Vec2(1.0, 2.0), [[[]]]]"),
        Dump(vm, "\"a longer string with some text in it\""),
        Dump(vm, "[Canvas(2, 3), {c = Canvas(1, 1)}]"),
        Dump(vm, "{f = function(a, b = 2) { local t = [a, b, \"s\"]; foreach (v in t) a += v; return a; }}"),
    };
    Mutator mutate(1234, seeds);
    HSQUIRRELVM v = vm.vm();
    int read = 0;
    for (int i = 0; i < kRounds; ++i) {
        Ref<Blob> in = BlobOf(mutate.next());
        const SQInteger top = sq_gettop(v);
        const bool ok = ReadObject(v, in.get());
        ASSERT_EQ(sq_gettop(v), top + (ok ? 1 : 0));
        read += ok;
        // Drops the value of a successful read, so the stack does not grow over the rounds.
        sq_settop(v, top);
    }
    // Mutations that keep the framing intact still read; most do not.
    EXPECT_GT(read, 0);
    EXPECT_LT(read, kRounds);
}

TEST(HostileInput, JsonParserFailsCleanly) {
    ScriptVM vm;
    // The last seed is larger than a signed 64-bit integer can hold.
    Mutator mutate(5678, {"[1, 2.5, \"x\", true, null]", "{\"a\": {\"b\": [1, -2e3]}, \"c\": \"\\u00e9\"}",
                          "\"\\ud83d\\ude00 \\n\"", "[[[[{}]]]]", "12345678901234567890"});
    HSQUIRRELVM v = vm.vm();
    int parsed = 0;
    for (int i = 0; i < kRounds; ++i) {
        const std::string text = mutate.next();
        const SQInteger top = sq_gettop(v);
        // The length is passed along, so text after an embedded zero byte still counts as input.
        const bool ok = ParseJson(v, text.data(), text.size());
        ASSERT_EQ(sq_gettop(v), top + (ok ? 1 : 0)) << text;
        parsed += ok;
        sq_settop(v, top);
    }
    // Both bounds matter: a parser that refused everything or accepted everything would pass the
    // stack check alone.
    EXPECT_GT(parsed, 0);
    EXPECT_LT(parsed, kRounds);
}

TEST(HostileInput, DecompressionFailsOrEndsWithoutLooping) {
    std::string plain;
    // The letters repeat every 26 characters, as 7 and 26 share no factor, which gives deflate
    // matches to encode.
    for (int i = 0; i < 3000; ++i) plain += char('a' + (i * 7) % 26);
    Ref<ZStream> packer = Ref<ZStream>::adopt(new ZStream());
    Ref<Blob> part = NewBlob(0), tail = NewBlob(0);
    ASSERT_TRUE(packer->CompressInto(reinterpret_cast<const uint8_t*>(plain.data()), int32_t(plain.size()), part.get()));
    ASSERT_TRUE(packer->FinishInto(tail.get()));
    // The compressed stream is the output of both calls in this order; without the tail it would
    // be incomplete.
    const std::string packed = BytesOf(part.get()) + BytesOf(tail.get());

    Mutator mutate(91011, {packed, packed.substr(0, 40)});
    Ref<ZStream> z = Ref<ZStream>::adopt(new ZStream());
    Ref<Blob> out = NewBlob(0);
    for (int i = 0; i < kRounds / 4; ++i) {
        const std::string data = mutate.next();
        if (data.empty()) continue;
        // The result is ignored, since damaged data may fail or decode. The same z serves every
        // round, so the finish below must return it to Idle even after a failure.
        z->DecompressInto(reinterpret_cast<const uint8_t*>(data.data()), int32_t(data.size()), out.get());
        // Damaged deflate data cannot expand beyond zlib's own limit per input byte.
        EXPECT_LE(out->size(), int32_t(data.size()) * 1032 + 1024);
        EXPECT_TRUE(z->FinishInto(out.get()));
        EXPECT_EQ(z->mode(), ZStream::Idle);
    }
}

}  // namespace
