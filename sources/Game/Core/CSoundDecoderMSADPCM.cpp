/*
 * Decodes 4-bit ADPCM stored in blocks, mono or stereo, from an open sound file into 16-bit
 * samples. Init checks the headers and notes where the data starts, and Decode then reads whole
 * blocks' worth of bytes and passes them one at a time to decodeByte. The position inside a block
 * lives in members, so a block may straddle two reads. The file and the format header are used
 * again on later calls and are not freed here, so they must outlive the decoding.
 */
#include "Core/CSoundDecoderMSADPCM.h"

CSoundDecoderMSADPCM::CSoundDecoderMSADPCM() : m_buffer(new unsigned char[kReadSize]) {}

CSoundDecoderMSADPCM::CSoundDecoderMSADPCM(FILE* file, RiffHeader* riff, FormatHeader* format)
    : m_buffer(new unsigned char[kReadSize])
{
    Init(file, riff, format);
}

CSoundDecoderMSADPCM::~CSoundDecoderMSADPCM()
{
    delete[] m_buffer;
}

void CSoundDecoderMSADPCM::clearCounters()
{
    m_groupByte = 0;
    m_blockByte = 0;
    m_consumed = 0;
    m_endReached = false;
    m_atBlockStart = true;
}

bool CSoundDecoderMSADPCM::Init(FILE* file, RiffHeader* riff, FormatHeader* format)
{
    m_file = file;
    m_riff = riff;
    m_format = format;
    // Cleared before the checks, so after a refusal Decode returns 0 even if an earlier Init
    // succeeded.
    m_ready = false;
    m_refusal = nullptr;
    m_samplesPerBlock = 0;
    m_totalSamples = 0;
    m_pcmSize = 0;
    clearCounters();
    if (!file || !format)
        return refuse("no format header");
    if (format->chunkSize < 16)
        return refuse("format chunk under 16 bytes");
    const int channels = format->channels;
    const int blockAlign = format->blockAlign;
    if (channels == 1)
    {
        if (blockAlign <= 4)
            return refuse("blocks too small for their headers");
        // The 4-byte header carries one sample and each later byte two: a block of 256 bytes gives
        // 252 * 2 + 1 = 505.
        m_samplesPerBlock = (blockAlign - 4) * 2 + 1;
    }
    else if (channels == 2)
    {
        if (blockAlign <= 8)
            return refuse("blocks too small for their headers");
        if ((blockAlign - 8) % 8 != 0)
            return refuse("stereo blocks not whole groups of 8 bytes");
        // Each 8-byte group gives 8 frames and the header one more: 512 bytes give 504 + 1 = 505
        // frames.
        m_samplesPerBlock = blockAlign - 8 + 1;
    }
    else
    {
        return refuse("not 1 or 2 channels");
    }
    m_headerBytesPerBlock = 4 * channels;
    // Skips what the format chunk holds beyond its first 16 bytes; the file must stand right after
    // those 16 when Init is called.
    if (format->chunkSize > 16 && std::fseek(file, format->chunkSize - 16, SEEK_CUR) != 0)
        return refuse("format chunk cut short");
    if (!ReadFactChunk(file, m_fact) || !ReadChunkHeader(file, m_data))
        return refuse("no fact or data chunk");
    m_firstBlock = std::ftell(file);
    const long fileSize = SoundFileSize(file);
    // Comparing with the bytes left, rather than adding size to offset, keeps a huge size from
    // overflowing the sum.
    if (m_data.size < 0 || m_firstBlock < 0 || fileSize < 0 || m_data.size > fileSize - m_firstBlock)
        return refuse("data chunk past the end of the file");
    m_totalSamples = m_fact.sampleCount > 0 ? m_fact.sampleCount : 0;
    // Four bytes are counted per sample, and the limit is tested before multiplying so the product
    // cannot overflow.
    m_pcmSize = m_totalSamples <= 0x7fffffff / 4 ? m_totalSamples * 4 : 0x7fffffff;
    m_ready = true;
    return true;
}

bool CSoundDecoderMSADPCM::refuse(const char* reason)
{
    m_refusal = reason;
    return false;
}

int CSoundDecoderMSADPCM::GetNumSamplesPerDecode(int n)
{
    if (m_samplesPerBlock <= 0 || n <= 0)
        return n;
    // Rounds up to whole blocks: with 505 samples a block, a request of 1000 becomes 2 blocks,
    // 1010 samples.
    const long long blocks = (static_cast<long long>(n) + m_samplesPerBlock - 1) / m_samplesPerBlock;
    const long long rounded = blocks * m_samplesPerBlock;
    return rounded > 0x7fffffff ? n : static_cast<int>(rounded);
}

// Takes the next byte of the data, in file order. The frames count goes on past capacity while the
// writes stop there, so the decoder states stay in step with the data even when output is dropped.
void CSoundDecoderMSADPCM::decodeByte(unsigned char byte, short* out, int capacity, int& frames)
{
    const int channels = m_format->channels;
    if (m_atBlockStart)
    {
        m_atBlockStart = false;
        m_blockByte = 0;
        m_groupByte = 0;
        m_blockFrame = frames;
    }
    if (m_blockByte < m_headerBytesPerBlock)
    {
        m_header[m_blockByte] = byte;
        // The header is complete: its predictors are the block's first frame, and loading them
        // makes each block independent of the one before.
        if (m_blockByte == m_headerBytesPerBlock - 1)
        {
            AdpcmDecoder::LoadState(m_left, m_header);
            if (channels == 2)
                AdpcmDecoder::LoadState(m_right, m_header + 4);
            if (frames < capacity)
            {
                out[frames * channels] = m_left.predictor;
                if (channels == 2)
                    out[frames * 2 + 1] = m_right.predictor;
            }
            ++frames;
        }
    }
    else if (channels == 1)
    {
        const short first = AdpcmDecoder::DecodeNibble(m_left, byte & 15);
        const short second = AdpcmDecoder::DecodeNibble(m_left, byte >> 4);
        if (frames < capacity)
            out[frames] = first;
        ++frames;
        if (frames < capacity)
            out[frames] = second;
        ++frames;
    }
    else
    {
        // Stereo groups: 4 bytes (8 samples) of the left channel, then 4 of
        // the right, written interleaved into the group's 8 frames.
        const int within = m_groupByte;
        const int channel = within < 4 ? 0 : 1;
        AdpcmState& state = channel == 0 ? m_left : m_right;
        // Example for a block starting at frame 0: byte 21 is 13 past the 8-byte header, so its
        // group starts at frame 1 + 8 = 9. It is byte 5 of the group, which is the right channel,
        // and fills frames 9 + 2 = 11 and 12.
        const int groupFrame = m_blockFrame + 1 + (m_blockByte - m_headerBytesPerBlock) / 8 * 8;
        const int frame = groupFrame + (within % 4) * 2;
        const short first = AdpcmDecoder::DecodeNibble(state, byte & 15);
        const short second = AdpcmDecoder::DecodeNibble(state, byte >> 4);
        if (frame < capacity)
            out[frame * 2 + channel] = first;
        if (frame + 1 < capacity)
            out[(frame + 1) * 2 + channel] = second;
        // The count moves on only once both channels of the group are in, so it never includes
        // frames with just a left half.
        m_groupByte = (m_groupByte + 1) % 8;
        if (m_groupByte == 0)
            frames += 8;
    }
    ++m_blockByte;
    if (m_blockByte >= m_format->blockAlign)
        m_atBlockStart = true;
}

int CSoundDecoderMSADPCM::Decode(short* out, int samples, bool loop)
{
    if (!m_ready || !out || samples <= 0)
        return 0;
    const int blockAlign = m_format->blockAlign;
    // Only whole blocks that fit the request are read: 1100 samples at 505 a block make 2 blocks.
    long long budget = static_cast<long long>(samples / m_samplesPerBlock) * blockAlign;
    const long long left = static_cast<long long>(m_data.size) - m_consumed;
    // A request smaller than a block still takes one block while data
    // remains, so a caller looping until the data ends always gets there;
    // the block's frames beyond the request are not delivered.
    if (budget == 0 && left > 0)
        budget = blockAlign;
    if (budget > left)
        budget = left;
    int frames = 0;
    bool shortRead = false;
    while (budget > 0)
    {
        const size_t piece = static_cast<size_t>(budget < m_readSize ? budget : m_readSize);
        const size_t got = std::fread(m_buffer, 1, piece, m_file);
        for (size_t i = 0; i < got; ++i)
            decodeByte(m_buffer[i], out, samples, frames);
        m_consumed += static_cast<int>(got);
        budget -= static_cast<long long>(got);
        if (got < piece)
        {
            shortRead = true;
            break;
        }
    }
    // decodeByte also counted the frames it had no room for.
    if (frames > samples)
        frames = samples;
    if (shortRead || m_consumed >= m_data.size)
        m_endReached = true;
    if (loop && m_endReached)
    {
        GoTo(0);
        // The last pass ends where the stored sample count says, never past
        // what was decoded.
        const int tail = m_totalSamples % samples;
        // Example: a stored count of 10000, requests of 4040 and 505 frames a block leave 4 blocks
        // for the last pass. They decode to 2020 frames, of which 10000 % 4040 = 1920 are
        // returned.
        if (tail != 0)
            return tail < frames ? tail : frames;
    }
    return frames;
}

// Goes back to the first block whatever position is asked for. The decoder states need no reset,
// since the block's header reloads them.
void CSoundDecoderMSADPCM::GoTo(int)
{
    if (!m_file || !m_format)
        return;
    std::fseek(m_file, m_firstBlock, SEEK_SET);
    m_consumed = 0;
    m_groupByte = 0;
    m_blockByte = 0;
    m_atBlockStart = true;
    m_endReached = false;
}

int CSoundDecoderMSADPCM::GetSamplingRate() const
{
    return m_format ? static_cast<int>(m_format->sampleRate) : -1;
}

int CSoundDecoderMSADPCM::GetChannel() const
{
    return m_format ? m_format->channels : -1;
}
