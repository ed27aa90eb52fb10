/*
 * Converts byte buffers to run-length packets and back. rle_decode works on local positions and
 * publishes its counts at the end. rle_encode fills a window, tmpbuf[1] to tmpbuf[3]: three equal
 * bytes go to process_comp, which extends the run straight from the input, while other bytes
 * gather in outbuf until flush_outbuf writes them as one literal packet. Coded output goes through
 * put_byte, which advances the shared write position nCodedBytes, so the step functions depend on
 * what earlier calls left behind.
 */
#include "core/rle.h"

#include <cstring>

namespace duz
{
namespace core
{

s32 nReadedBytes = 0;
s32 nDecodedBytes = 0;
s32 nCodedBytes = 0;
u8 outbuf[128] = {};
s32 outbuf_cnt = 0;
u8 tmpbuf[4] = {};
s32 tmpbuf_cnt = 0;

void rle_reset()
{
    nReadedBytes = 0;
    nDecodedBytes = 0;
    nCodedBytes = 0;
    std::memset(outbuf, 0, sizeof(outbuf));
    outbuf_cnt = 0;
    std::memset(tmpbuf, 0, sizeof(tmpbuf));
    tmpbuf_cnt = 0;
}

int rle_decode(const u8* in, int inLen, u8* out, int outLen)
{
    nReadedBytes = 0;
    nDecodedBytes = 0;
    int i = 0;
    int o = 0;
    // Counts even when nothing is stored, so a call with outLen 0 returns the size needed.
    auto produce = [&](u8 value) {
        if (o < outLen)
            out[o] = value;
        ++o;
    };
    while (i < inLen)
    {
        const u8 c = in[i++];
        if (c >= 128)
        {
            // A run control byte with no value byte after it ends the decoding and produces
            // nothing.
            if (i >= inLen)
                break;
            const u8 value = in[i++];
            for (int k = 0; k < c - 127; ++k)
                produce(value);
        }
        else
        {
            for (int k = 0; k <= c && i < inLen; ++k)
                produce(in[i++]);
        }
    }
    nReadedBytes = i;
    nDecodedBytes = o;
    return o;
}

void put_byte(u8 value, u8* out, int outLen)
{
    if (nCodedBytes >= outLen)
        return;
    out[nCodedBytes++] = value;
    // Keeps a zero behind the coded bytes while there is room; it is not counted, and the next
    // put_byte overwrites it.
    if (nCodedBytes < outLen)
        out[nCodedBytes] = 0;
}

u8* flush_outbuf(u8* out, int outLen)
{
    if (outbuf_cnt != 0)
    {
        put_byte(static_cast<u8>(outbuf_cnt - 1), out, outLen);
        for (s32 k = 0; k < outbuf_cnt; ++k)
            put_byte(outbuf[k], out, outLen);
        outbuf_cnt = 0;
    }
    return out;
}

void process_uncomp(u8 value, u8* out, int outLen)
{
    outbuf[outbuf_cnt++] = value;
    // A literal packet holds at most 128 bytes (control byte 127), which is also the size of
    // outbuf, so flushing here keeps the index in range.
    if (outbuf_cnt == 128)
        flush_outbuf(out, outLen);
}

int get_byte(u8* ch, const u8* in, int inLen, u8* out, int outLen)
{
    if (nReadedBytes < inLen)
    {
        *ch = in[nReadedBytes++];
        return 0;
    }
    for (s32 k = 1; k <= tmpbuf_cnt && k <= 2; ++k)
        process_uncomp(tmpbuf[k], out, outLen);
    nReadedBytes = 0;
    return RLE_END_OF_INPUT;
}

int process_comp(const u8* in, int inLen, u8* out, int outLen)
{
    // Pending literals precede the run in the input, so they must be written first.
    flush_outbuf(out, outLen);
    const u8 value = tmpbuf[1];
    int n = 3;
    while (nReadedBytes < inLen)
    {
        const u8 next = in[nReadedBytes++];
        if (next != value)
        {
            // A run of 4 gives 131, which rle_decode expands to 131 - 127 = 4 copies.
            put_byte(static_cast<u8>(128 + n - 1), out, outLen);
            put_byte(value, out, outLen);
            tmpbuf[1] = next;
            return 2;
        }
        if (++n == 128)
        {
            put_byte(255, out, outLen);
            put_byte(value, out, outLen);
            return 1;
        }
    }
    nReadedBytes = 0;
    put_byte(static_cast<u8>(128 + n - 1), out, outLen);
    put_byte(value, out, outLen);
    return 3;
}

int rle_encode(const u8* in, int inLen, u8* out, int outLen)
{
    nCodedBytes = 0;
    nReadedBytes = 0;
    tmpbuf_cnt = 0;
    outbuf_cnt = 0;
    while (nReadedBytes < inLen)
    {
        tmpbuf[++tmpbuf_cnt] = in[nReadedBytes++];
        if (tmpbuf_cnt < 3)
            continue;
        if (tmpbuf[1] == tmpbuf[2] && tmpbuf[2] == tmpbuf[3])
        {
            const int result = process_comp(in, inLen, out, outLen);
            if (result == 3)
            {
                // The run took the rest of the input.
                tmpbuf_cnt = 0;
                break;
            }
            // After result 2 the byte that broke the run waits in tmpbuf[1]; after a full run of
            // 128 the window is empty.
            tmpbuf_cnt = result == 2 ? 1 : 0;
        }
        else
        {
            process_uncomp(tmpbuf[1], out, outLen);
            // An equal pair may start a run, so it stays: A B B codes A as a literal and keeps B
            // B.
            if (tmpbuf[2] == tmpbuf[3])
            {
                tmpbuf[1] = tmpbuf[2];
                tmpbuf[2] = tmpbuf[3];
                tmpbuf_cnt = 2;
            }
            else
            {
                process_uncomp(tmpbuf[2], out, outLen);
                tmpbuf[1] = tmpbuf[3];
                tmpbuf_cnt = 1;
            }
        }
    }
    for (s32 k = 1; k <= tmpbuf_cnt; ++k)
        process_uncomp(tmpbuf[k], out, outLen);
    tmpbuf_cnt = 0;
    nReadedBytes = 0;
    flush_outbuf(out, outLen);
    return nCodedBytes;
}

} // namespace core
} // namespace duz
