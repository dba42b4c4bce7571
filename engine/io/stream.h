#pragma once
#include <cstdint>
#include <string>
#include "core/refcounted.h"

// The one byte-stream interface of the engine. Offsets, sizes and positions are signed
// 32-bit; a caller treats any transfer shorter than it asked for as failure.
class IStream : public IRefCounted {
public:
    enum Origin : int32_t { BEG = 0, CUR = 1, END = 2 };

    virtual bool isOpen() = 0;
    virtual bool isReadable() = 0;
    virtual bool isWriteable() = 0;
    virtual bool close() = 0;
    virtual int32_t tell() = 0;
    virtual bool seek(int32_t offset, int32_t origin) = 0;
    virtual int32_t read(void* buffer, int32_t size) = 0;
    virtual int32_t write(const void* buffer, int32_t size) = 0;
    virtual bool flush() = 0;
    virtual bool eof() = 0;
};

class IFile : public IStream {
public:
    virtual const std::string& getName() = 0;
};
