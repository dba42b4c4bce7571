#pragma once
// The engine's object format: tagged, little-endian encoding of script values (null, bools,
// integers, floats, strings, arrays, tables, script closures and instances of classes with
// static _dump/_load). Used by DumpObject/LoadObject and by the loaders of precompiled
// scripts.
#include <cstdint>
#include <vector>
#include <squirrel.h>
#include "io/stream.h"

// Every value starts with one of these 4-byte markers.
enum class ObjectMarker : uint32_t {
    Null = 0x6A9EDF86,
    True = 0x57011F5F,
    False = 0x92A5F14E,
    Integer = 0xD214BAED,
    Float = 0x398FF0C7,
    String = 0x8BC3326D,
    Array = 0xC89200A8,
    Table = 0x88218321,
    Closure = 0x5908B2F8,
    Instance = 0xD89BF8B4,
};

// Containers (arrays, tables, instances) nested deeper than this are neither written nor
// read: the writer, the reader and the VM's release of a value all recurse per level.
constexpr int kMaxObjectNesting = 1000;

// The format's bookkeeping for one VM (kept in its ScriptContext), shared by the nested
// calls a class's _dump or _load makes.
struct ObjectFormatState {
    // Containers being written right now, outermost first: finds structures that contain
    // themselves and bounds the nesting.
    std::vector<SQRawObjectVal> openContainers;
    // Nesting of containers being read.
    int readNesting = 0;
    // String and class-name bytes; grows to the longest one read and is kept, so the stream
    // is measured only when a string is longer than any before.
    std::vector<char> readBuffer = std::vector<char>(256);
    // Strings and class names up to this length are read without measuring the stream
    // first: the longest read so far (the read buffer has grown to it). Longer ones are
    // checked against the bytes left before any buffer of their size exists.
    size_t readWithoutMeasuring = 256;
};

// Writes the value at stack position index (negative counts from the top). False when the
// stream is missing or not writeable, the value (or something inside it) cannot be written,
// a structure contains itself, or a write fails; what was written before stays written.
// Instances need a static _dump; an instance of a script class derived from an engine class
// (Rect, Blob, Canvas, ...) needs one of its own, since the engine's would write a value
// that names the base class and cannot be read back.
bool WriteObject(HSQUIRRELVM v, SQInteger index, IStream* stream);

// Reads one value and leaves it pushed. On failure the stack is as before the call. Lengths
// larger than what the stream still holds fail before any buffer of that size exists.
bool ReadObject(HSQUIRRELVM v, IStream* stream);
