#pragma once
#include <string>

// Every io test runs inside one temporary tree, set up before the first test:
//   <root>/outside.txt        a file no virtual path may reach
//   <root>/engine/            the current directory at start, so EngineDir
//   <root>/engine/engine.cfg
//   <root>/engine/common/     CommonDir
//   <root>/engine/data/       DataDir, with data/gfx/a.png
namespace sandbox {

const std::string& Root();
std::string Outside();  // <root>/outside.txt

}  // namespace sandbox
