#include "base/zlib_data.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace swf
{

namespace
{
const std::uint32_t kAdlerModulus = 65521;

std::uint32_t adler32_scalar(std::uint32_t adler, const unsigned char* bytes, std::size_t count)
{
    std::uint32_t s1 = adler & 0xFFFF;
    std::uint32_t s2 = adler >> 16;
    while (count > 0)
    {
        // 5552 bytes at most keep s2 inside 32 bits before the reduction.
        std::size_t n = count < 5552 ? count : 5552;
        count -= n;
        while (n--)
        {
            s1 += *bytes++;
            s2 += s1;
        }
        s1 %= kAdlerModulus;
        s2 %= kAdlerModulus;
    }
    return (s2 << 16) | s1;
}
} // namespace

#if defined(__SSE2__)
// Over k blocks of 16 bytes b[block][j], with s1 and s2 the sums before
// them:
//   s1' = s1 + (the sum of every byte)
//   s2' = s2 + 16k * s1 + 16 * (the sum over blocks of the bytes before
//         each block) + (the sum over j of (16 - j) * column[j])
// where column[j] adds the j-th byte of every block. The byte sums come
// from the sum-of-differences instruction; the columns are 16-bit lanes,
// which the multiply-add reads as signed, so a run is 128 blocks at most.
std::uint32_t adler32_update(std::uint32_t adler, const unsigned char* bytes, std::size_t count)
{
    const int kBlocksPerRun = 128;
    std::uint32_t s1 = adler & 0xFFFF;
    std::uint32_t s2 = adler >> 16;
    const __m128i zero = _mm_setzero_si128();
    const __m128i weights_low = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i weights_high = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    while (count >= 16)
    {
        std::size_t blocks = count / 16;
        if (blocks > static_cast<std::size_t>(kBlocksPerRun))
            blocks = kBlocksPerRun;
        __m128i total = zero;
        __m128i before = zero;
        __m128i column_low = zero;
        __m128i column_high = zero;
        for (std::size_t b = 0; b < blocks; ++b)
        {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + b * 16));
            before = _mm_add_epi32(before, total);
            total = _mm_add_epi32(total, _mm_sad_epu8(block, zero));
            column_low = _mm_add_epi16(column_low, _mm_unpacklo_epi8(block, zero));
            column_high = _mm_add_epi16(column_high, _mm_unpackhi_epi8(block, zero));
        }
        const __m128i weighted =
            _mm_add_epi32(_mm_madd_epi16(column_low, weights_low), _mm_madd_epi16(column_high, weights_high));
        alignas(16) std::uint32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), total);
        const std::uint64_t byte_total = static_cast<std::uint64_t>(lanes[0]) + lanes[2];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), before);
        const std::uint64_t before_total = static_cast<std::uint64_t>(lanes[0]) + lanes[2];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), weighted);
        const std::uint64_t weighted_total = static_cast<std::uint64_t>(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
        s2 = static_cast<std::uint32_t>((s2 + blocks * 16 * static_cast<std::uint64_t>(s1) + 16 * before_total +
                                         weighted_total) % kAdlerModulus);
        s1 = static_cast<std::uint32_t>((s1 + byte_total) % kAdlerModulus);
        bytes += blocks * 16;
        count -= blocks * 16;
    }
    return adler32_scalar((s2 << 16) | s1, bytes, count);
}
#else
std::uint32_t adler32_update(std::uint32_t adler, const unsigned char* bytes, std::size_t count)
{
    return adler32_scalar(adler, bytes, count);
}
#endif

zlib_data_inflater::zlib_data_inflater()
    : stream(), m_phase(HEADER), m_failure(Z_OK), m_adler(1), m_bytes(), m_have(0)
{
    // Raw deflate data with zlib's largest window, the one its own zlib
    // decoder keeps whatever window size a header names.
    m_init_result = inflateInit2(&stream, -MAX_WBITS);
    if (m_init_result != Z_OK)
    {
        m_phase = FAILED;
        m_failure = m_init_result;
    }
}

zlib_data_inflater::~zlib_data_inflater()
{
    if (m_init_result == Z_OK)
        inflateEnd(&stream);
}

int zlib_data_inflater::reset()
{
    if (m_init_result != Z_OK)
        return m_init_result;
    const int result = inflateReset(&stream);
    m_phase = result == Z_OK ? HEADER : FAILED;
    m_failure = result == Z_OK ? Z_OK : result;
    m_adler = 1;
    m_have = 0;
    return result;
}

bool zlib_data_inflater::gather(int wanted)
{
    while (m_have < wanted && stream.avail_in > 0)
    {
        m_bytes[m_have++] = *stream.next_in++;
        stream.avail_in--;
        stream.total_in++;
    }
    return m_have == wanted;
}

int zlib_data_inflater::inflate(int flush)
{
    if (stream.next_out == Z_NULL || (stream.next_in == Z_NULL && stream.avail_in != 0))
        return Z_STREAM_ERROR;
    const uInt in_before = stream.avail_in;
    const uInt out_before = stream.avail_out;
    int result = Z_OK;
    bool going = true;
    while (going)
    {
        switch (m_phase)
        {
        case HEADER:
        {
            if (!gather(2))
            {
                going = false;
                break;
            }
            const unsigned cmf = m_bytes[0];
            const unsigned flg = m_bytes[1];
            m_have = 0;
            if ((cmf * 256 + flg) % 31 != 0 || (cmf & 15) != Z_DEFLATED || (cmf >> 4) + 8 > MAX_WBITS)
            {
                m_phase = FAILED;
                m_failure = Z_DATA_ERROR;
                break;
            }
            m_adler = 1;
            m_phase = (flg & 0x20) ? DICTIONARY_ID : BODY;
            break;
        }
        case DICTIONARY_ID:
            if (!gather(4))
            {
                going = false;
                break;
            }
            m_have = 0;
            m_phase = NEEDS_DICTIONARY;
            // zlib leaves this call's input out of its count here.
            stream.total_in -= in_before - stream.avail_in;
            return Z_NEED_DICT;
        case NEEDS_DICTIONARY:
            // No dictionary is ever set: zlib answers so on each call.
            return Z_NEED_DICT;
        case BODY:
        {
            unsigned char* const start = stream.next_out;
            const int body = ::inflate(&stream, flush);
            m_adler = adler32_update(m_adler, start, static_cast<std::size_t>(stream.next_out - start));
            if (body == Z_STREAM_END)
                m_phase = CHECKSUM;
            else if (body == Z_OK || body == Z_BUF_ERROR)
                going = false;
            else
            {
                m_phase = FAILED;
                m_failure = body;
            }
            break;
        }
        case CHECKSUM:
        {
            if (!gather(4))
            {
                going = false;
                break;
            }
            const std::uint32_t stored = (static_cast<std::uint32_t>(m_bytes[0]) << 24) |
                                         (static_cast<std::uint32_t>(m_bytes[1]) << 16) |
                                         (static_cast<std::uint32_t>(m_bytes[2]) << 8) | m_bytes[3];
            m_have = 0;
            if (stored != m_adler)
            {
                m_phase = FAILED;
                m_failure = Z_DATA_ERROR;
                break;
            }
            m_phase = DONE;
            break;
        }
        case DONE:
            result = Z_STREAM_END;
            going = false;
            break;
        case FAILED:
            result = m_failure;
            going = false;
            break;
        }
    }
    // zlib's rule: a call that moved nothing, or a finishing call that did
    // not finish, answers Z_BUF_ERROR rather than Z_OK.
    if (result == Z_OK && ((in_before == stream.avail_in && out_before == stream.avail_out) || flush == Z_FINISH))
        result = Z_BUF_ERROR;
    return result;
}

} // namespace swf
