// Inflation of zlib data (a two-byte header, a deflated body, the body's
// Adler-32 checksum) that answers like zlib's own inflate: zlib decodes the
// body as raw deflate data, and the header and the checksum are checked
// here. The checksum, the larger part of an inflation's cost after the
// decoding itself, is summed here 16 bytes at a time instead of zlib's one.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>

namespace swf
{

// The Adler-32 checksum of adler (1 to start) followed by bytes.
std::uint32_t adler32_update(std::uint32_t adler, const unsigned char* bytes, std::size_t count);

class zlib_data_inflater
{
public:
    zlib_data_inflater();
    ~zlib_data_inflater();

    // Z_OK, or zlib's failure from setting up its decoder.
    int init_result() const { return m_init_result; }

    // The input and output, set and advanced as on a z_stream of zlib's.
    z_stream stream;

    // zlib's inflate on zlib data, with its returns: Z_OK after progress,
    // Z_BUF_ERROR when none was possible, Z_STREAM_END once the checksum
    // has matched (and on every later call), Z_NEED_DICT for data that asks
    // for a preset dictionary, Z_DATA_ERROR for a bad header, body or
    // checksum (and on every later call).
    int inflate(int flush);

    // Back to the start of new zlib data; Z_OK or zlib's failure.
    int reset();

private:
    zlib_data_inflater(const zlib_data_inflater&) = delete;
    zlib_data_inflater& operator=(const zlib_data_inflater&) = delete;

    enum phase
    {
        HEADER,
        DICTIONARY_ID,
        NEEDS_DICTIONARY,
        BODY,
        CHECKSUM,
        DONE,
        FAILED
    };

    // Moves input bytes into m_bytes until it holds wanted; whether it does.
    bool gather(int wanted);

    int m_init_result;
    phase m_phase;
    int m_failure;
    std::uint32_t m_adler;
    unsigned char m_bytes[4];
    int m_have;
};

} // namespace swf
