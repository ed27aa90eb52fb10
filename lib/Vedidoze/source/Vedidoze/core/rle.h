// The run-length coding of embedded level light maps. A coded stream is a
// sequence of packets, each starting with a control byte c: c of 128-255 is
// a run (the next byte repeated c - 127 times), c of 0-127 a literal (the
// next c + 1 bytes as they are).
//
// The coder keeps its counters and buffers in program-wide variables, as
// the encoder's steps are callable one by one; each rle_decode and
// rle_encode call starts by resetting what it uses. One thread only.
#pragma once

#include "core/duzTypes.h"

namespace duz
{
namespace core
{

//! Bytes consumed and produced by the last call.
extern s32 nReadedBytes;
extern s32 nDecodedBytes;
//! Bytes written by the encoder.
extern s32 nCodedBytes;
//! Pending literal bytes and their count.
extern u8 outbuf[128];
extern s32 outbuf_cnt;
//! The encoder's window of up to three input bytes, in positions 1 to 3.
extern u8 tmpbuf[4];
extern s32 tmpbuf_cnt;

//! What get_byte answers at the end of the input.
const int RLE_END_OF_INPUT = 0x454F44;

//! Decodes inLen coded bytes into out (at most outLen bytes written) and
//! returns the number of bytes the stream decodes to, also those that did
//! not fit.
int rle_decode(const u8* in, int inLen, u8* out, int outLen);

//! Codes inLen bytes into out (bytes beyond outLen are dropped) and returns
//! the number of coded bytes written.
int rle_encode(const u8* in, int inLen, u8* out, int outLen);

// The encoder's steps, on the shared state.
void put_byte(u8 value, u8* out, int outLen);
u8* flush_outbuf(u8* out, int outLen);
void process_uncomp(u8 value, u8* out, int outLen);
int get_byte(u8* ch, const u8* in, int inLen, u8* out, int outLen);
int process_comp(const u8* in, int inLen, u8* out, int outLen);

//! Puts every shared variable back to its start (for tests).
void rle_reset();

} // namespace core
} // namespace duz
