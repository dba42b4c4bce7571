#pragma once
#include <squirrel.h>

// Registration routine of each module: installs its classes, global functions and
// constants into the table on top of the stack (the root table). Called by InitScript, in
// this order.
void RegisterGeometry(HSQUIRRELVM v);  // geometry/geometry_binding.cpp
void RegisterSystem(HSQUIRRELVM v);    // script/system_binding.cpp
void RegisterStreams(HSQUIRRELVM v);   // io/stream_binding.cpp
void RegisterGraphics(HSQUIRRELVM v);  // graphics
void RegisterAudio(HSQUIRRELVM v);     // audio
void RegisterInput(HSQUIRRELVM v);     // input
void RegisterZStream(HSQUIRRELVM v);   // io (compression streams)
