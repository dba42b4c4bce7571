/*
 * Moves the payload of dumped instances to and from a stream and checks the arguments of dump and
 * load functions. Reads and writes go through bytes(), where the first short transfer clears ok_
 * and later calls then leave the stream alone.
 */
#include "script/payload.h"

void PayloadWriter::bytes(const void* data, int32_t size) {
    if (ok_ && stream_->write(data, size) != size) ok_ = false;
}

void PayloadWriter::u32(uint32_t value) {
    uint8_t raw[4];
    EncodeU32(value, raw);
    bytes(raw, 4);
}

// Writes the length without the terminating zero, then the characters; ReadInstance reads the name
// back in this order.
void PayloadWriter::className(const char* name) {
    int32_t length = static_cast<int32_t>(std::strlen(name));
    i32(length);
    bytes(name, length);
}

bool PayloadReader::bytes(void* data, int32_t size) {
    if (ok_ && stream_->read(data, size) != size) ok_ = false;
    return ok_;
}

uint32_t PayloadReader::u32() {
    uint8_t raw[4];
    // A failed read also yields 0, so only ok_ tells it from a stored zero.
    if (!bytes(raw, 4)) return 0;
    return DecodeU32(raw);
}

void* BeginDump(Args& args, const ClassType& type, IStream** stream) {
    args.exactCount(2);
    void* instance = args.instancePointer(1, "instance", type);
    IStream* s = args.instance<IStream>(2, "stream", kStreamType);
    args.check(s && s->isOpen() && s->isWriteable(), "Invalid output stream");
    // On failure *stream is left unset and the error stays in args.
    if (args.failed()) return nullptr;
    *stream = s;
    return instance;
}

IStream* BeginLoad(Args& args) {
    args.exactCount(1);
    IStream* s = args.instance<IStream>(1, "stream", kStreamType);
    args.check(s && s->isOpen() && s->isReadable(), "Invalid input stream");
    return args.failed() ? nullptr : s;
}
