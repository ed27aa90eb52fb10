// A text picture of a display tree, one line per character: each movie
// clip's frame (1-based, of its count) and play state, and every child with
// its depth, dictionary id, name and matrix, nested clips indented below
// their line. The movie player tool prints it after every frame; tests
// compare trees with it.
#pragma once

#include "base/ev_string.h"

namespace swf
{

class character;

// The tree below and including ch, each line ending in a newline.
ev_string timeline_snapshot(character* ch);

} // namespace swf
