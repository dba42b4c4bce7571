#pragma once
// Writes the reference (Markdown) from matched notes and the registry.
#include <string>

#include "match.h"
#include "notes.h"
#include "registry.h"

std::string RenderReference(const Notes& notes, const Registry& registry, const Matching& matching);
