#pragma once
#include <new>

// The one exception native code throws: memory for a buffer could not be had. It is not
// turned into a script error; it ends the game run (the driver logs "Exception caught: ").
class OutOfMemory : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "Out of memory"; }
};
