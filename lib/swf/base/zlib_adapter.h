// A stream that yields the inflated bytes of a zlib stream read from
// another stream (compressed movies).
#pragma once

#include "base/ev_file.h"

namespace swf
{
namespace zlib_adapter
{
// Positions of the new stream count inflated bytes from 0. Reads deliver
// less at the end of the data and nothing after a failure (truncated or
// corrupt input sets the stream's error state). Seeks return 0 when the
// position is reached and 4 when the data ends first. Closing hands the
// unread input back to the source, which stays open and the caller's.
// The caller deletes the returned stream (before the source).
ev_file* make_inflater(ev_file* source);

// Whether an inflater has failed (1) or not (0); -1 for other streams.
int inflater_error(ev_file* inflater);
} // namespace zlib_adapter
} // namespace swf
