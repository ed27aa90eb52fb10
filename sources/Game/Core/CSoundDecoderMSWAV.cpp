/*
 * Opens a WAV from a path or from copied bytes, reads its RIFF and format headers, and passes
 * decoding on to one inner decoder chosen by the format tag. The constructors create that decoder
 * with new; Init and InitFromMemory borrow it from two static pools, which InitStaticParameters
 * must set first. Both ways meet in openFile, where a decoder that is not ready is dropped at
 * once. The inner decoder works on this object's FILE and header members, so UnInit drops it
 * before closing the file.
 */
#include "Core/CSoundDecoderMSWAV.h"

#include "Core/CSoundDecoderMSADPCM.h"
#include "Core/CSoundDecoderPCM.h"
#include "Core/SoundPools.h"

#include <cstring>

CPcmPool* CSoundDecoderMSWAV::s_msPcmPool = nullptr;
CMSAdpcmPool* CSoundDecoderMSWAV::s_msAdpcmPool = nullptr;

CSoundDecoderMSWAV::CSoundDecoderMSWAV(const char* path)
{
    open(path, false);
}

CSoundDecoderMSWAV::CSoundDecoderMSWAV(const void* bytes, size_t size)
{
    openMemory(bytes, size, false);
}

CSoundDecoderMSWAV::~CSoundDecoderMSWAV()
{
    // A pooled decoder must not be deleted here; UnInit is the call that hands it back.
    if (m_ownsDecoder)
        delete m_decoder;
    closeFile();
}

bool CSoundDecoderMSWAV::Init(const char* path)
{
    // A refused sound leaves m_file open with no decoder, so either member alone calls for UnInit.
    // It has to run before new headers are read, because dropDecoder goes by the old m_format.
    if (m_file || m_decoder)
        UnInit();
    return open(path, true);
}

bool CSoundDecoderMSWAV::InitFromMemory(const void* bytes, size_t size)
{
    if (m_file || m_decoder)
        UnInit();
    return openMemory(bytes, size, true);
}

void CSoundDecoderMSWAV::InitStaticParameters(CPcmPool* pcmPool, CMSAdpcmPool* adpcmPool)
{
    // Plain pointers, not owned here. dropDecoder gives a decoder back to the pool registered at
    // that moment, so the pools must not be exchanged while decoders are on loan.
    s_msPcmPool = pcmPool;
    s_msAdpcmPool = adpcmPool;
}

bool CSoundDecoderMSWAV::open(const char* path, bool fromPools)
{
    FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file)
    {
        std::printf("CSoundDecoderMSWAV: cannot open %s\n", path ? path : "(no name)");
        return false;
    }
    return openFile(file, fromPools);
}

bool CSoundDecoderMSWAV::openMemory(const void* bytes, size_t size, bool fromPools)
{
    // An empty block cannot be a memory file; it holds no sound either.
    if (!bytes || size == 0)
    {
        std::printf("CSoundDecoderMSWAV: no bytes to decode\n");
        return false;
    }
    // Kept in the member from the start, so closeFile frees it if fmemopen fails. The stream reads
    // from this block, which must therefore live as long as the stream.
    m_memory = new unsigned char[size];
    std::memcpy(m_memory, bytes, size);
    FILE* file = fmemopen(m_memory, size, "rb");
    if (!file)
    {
        std::printf("CSoundDecoderMSWAV: cannot read a sound from memory\n");
        closeFile();
        return false;
    }
    return openFile(file, fromPools);
}

void CSoundDecoderMSWAV::closeFile()
{
    // The stream goes first, since a memory file still refers to m_memory. Both pointers end up
    // null, so a second call does nothing.
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    delete[] m_memory;
    m_memory = nullptr;
}

bool CSoundDecoderMSWAV::openFile(FILE* file, bool fromPools)
{
    m_file = file;
    // Unreadable headers become tag 0, which matches neither format below, so they end in the
    // unknown-format message.
    if (!ReadRiffHeader(m_file, m_riff) || !ReadFormatHeader(m_file, m_format))
        m_format.formatTag = 0;

    bool ready = false;
    const char* refusal = nullptr;
    const char* formatName = nullptr;
    if (m_format.formatTag == kFormatPcm)
    {
        formatName = "PCM";
        CSoundDecoderPCM* pcm = nullptr;
        if (!fromPools)
            pcm = new CSoundDecoderPCM(m_file, &m_riff, &m_format);
        else if (s_msPcmPool)
            pcm = s_msPcmPool->GetPCMDecoder(m_file, &m_riff, &m_format);
        m_decoder = pcm;
        ready = pcm && pcm->IsReady();
        refusal = pcm ? pcm->GetRefusal() : nullptr;
    }
    else if (m_format.formatTag == kFormatImaAdpcm)
    {
        formatName = "IMA ADPCM";
        CSoundDecoderMSADPCM* adpcm = nullptr;
        if (!fromPools)
            adpcm = new CSoundDecoderMSADPCM(m_file, &m_riff, &m_format);
        else if (s_msAdpcmPool)
            adpcm = s_msAdpcmPool->GetMSADPCMDecoder(m_file, &m_riff, &m_format);
        m_decoder = adpcm;
        ready = adpcm && adpcm->IsReady();
        refusal = adpcm ? adpcm->GetRefusal() : nullptr;
    }
    // Set before dropDecoder can run, which chooses between delete and a pool by this flag.
    m_ownsDecoder = m_decoder && !fromPools;
    if (!ready)
    {
        // Noted before dropDecoder nulls m_decoder, so the message can tell a missing decoder from
        // a refusal.
        const bool haveDecoder = m_decoder != nullptr;
        dropDecoder();
        // A format this decoder knows is refused for what its header says,
        // or for want of a decoder; only other formats are unknown.
        if (!formatName)
            std::printf("CSoundDecoderMSWAV::CSoundDecoderMSWAV: asked to decompess unknown format: %i\n",
                        static_cast<int>(m_format.formatTag));
        else if (!haveDecoder)
            std::printf("CSoundDecoderMSWAV: no %s decoder free to take the sound\n", formatName);
        else
            std::printf("CSoundDecoderMSWAV: refused %s sound: %s\n", formatName,
                        refusal ? refusal : "its header");
        return false;
    }
    return true;
}

// The format tag is the only record of the decoder's concrete type, so the casts hold only while
// m_format is the header it was made from.
void CSoundDecoderMSWAV::dropDecoder()
{
    if (!m_decoder)
        return;
    if (m_ownsDecoder)
        delete m_decoder;
    else if (m_format.formatTag == kFormatImaAdpcm && s_msAdpcmPool)
        s_msAdpcmPool->ReleaseMSADPCMDecoder(static_cast<CSoundDecoderMSADPCM*>(m_decoder));
    else if (m_format.formatTag == kFormatPcm && s_msPcmPool)
        s_msPcmPool->ReleasePCMDecoder(static_cast<CSoundDecoderPCM*>(m_decoder));
    m_decoder = nullptr;
    m_ownsDecoder = false;
}

void CSoundDecoderMSWAV::UnInit()
{
    dropDecoder();
    closeFile();
}

int CSoundDecoderMSWAV::Decode(short* out, int samples, bool loop)
{
    return m_decoder ? m_decoder->Decode(out, samples, loop) : 0;
}

void CSoundDecoderMSWAV::GoTo(int position)
{
    if (m_decoder)
        m_decoder->GoTo(position);
}

int CSoundDecoderMSWAV::GetNumSamplesPerDecode(int n)
{
    return m_decoder ? m_decoder->GetNumSamplesPerDecode(n) : 0;
}

int CSoundDecoderMSWAV::GetSamplingRate() const
{
    return m_decoder ? m_decoder->GetSamplingRate() : 0;
}

int CSoundDecoderMSWAV::GetChannel() const
{
    return m_decoder ? m_decoder->GetChannel() : 0;
}

// 0 means no inner decoder, unlike the -1 that a decoder which is not ready gives.
int CSoundDecoderMSWAV::GetPCMSize() const
{
    return m_decoder ? m_decoder->GetPCMSize() : 0;
}

int CSoundDecoderMSWAV::GetNbEffectiveSamples() const
{
    return m_decoder ? m_decoder->GetNbEffectiveSamples() : 0;
}

int CSoundDecoderMSWAV::GetTotalSamples() const
{
    return m_decoder ? m_decoder->GetTotalSamples() : 0;
}

bool CSoundDecoderMSWAV::HasMoreData() const
{
    return m_decoder && m_decoder->HasMoreData();
}
