// The WAV front end: reads the RIFF and format headers and hands the data to
// a PCM (format 1) or an IMA ADPCM (format 17) decoder. A file whose headers
// cannot be decoded safely gets no inner decoder, and then every decode
// answers 0.
#pragma once

#include "Core/ISoundDecoder.h"

#include <cstddef>

class CPcmPool;
class CMSAdpcmPool;

class CSoundDecoderMSWAV : public ISoundDecoder
{
public:
    static const int kFormatPcm = 1;
    static const int kFormatImaAdpcm = 17;

    //! Empty: no file, no inner decoder.
    CSoundDecoderMSWAV() = default;
    //! Opens the file and creates the inner decoder it needs.
    explicit CSoundDecoderMSWAV(const char* path);
    //! The same over a WAV held in memory; the bytes are copied, so the
    //! caller's may go at once.
    CSoundDecoderMSWAV(const void* bytes, size_t size);
    //! Closes the file (and deletes an inner decoder it created).
    ~CSoundDecoderMSWAV() override;
    CSoundDecoderMSWAV(const CSoundDecoderMSWAV&) = delete;
    CSoundDecoderMSWAV& operator=(const CSoundDecoderMSWAV&) = delete;

    //! The same, the inner decoder taken from the pools; false when there is
    //! none to decode with.
    bool Init(const char* path);
    //! The same over a WAV held in memory (copied).
    bool InitFromMemory(const void* bytes, size_t size);
    //! Gives the inner decoder back to its pool and closes the file.
    void UnInit();
    static void InitStaticParameters(CPcmPool* pcmPool, CMSAdpcmPool* adpcmPool);

    int Decode(short* out, int samples, bool loop) override;
    void GoTo(int position) override;
    int GetNumSamplesPerDecode(int n) override;
    int GetSamplingRate() const override;
    int GetChannel() const override;
    int GetPCMSize() const override;
    int GetNbEffectiveSamples() const override;
    int GetTotalSamples() const override;
    bool HasMoreData() const override;

    ISoundDecoder* GetInnerDecoder() const { return m_decoder; }
    const FormatHeader& GetFormatHeader() const { return m_format; }

    static CPcmPool* s_msPcmPool;
    static CMSAdpcmPool* s_msAdpcmPool;

private:
    bool open(const char* path, bool fromPools);
    bool openMemory(const void* bytes, size_t size, bool fromPools);
    // What both entries share: the headers read from the open file, the
    // inner decoder made; false (nothing to decode) otherwise.
    bool openFile(FILE* file, bool fromPools);
    void closeFile();
    void dropDecoder();

    FILE* m_file = nullptr;
    // The copy a memory file reads from, freed when the file closes.
    unsigned char* m_memory = nullptr;
    RiffHeader m_riff = {{0, 0, 0, 0}, 0, {0, 0, 0, 0}};
    FormatHeader m_format = {{0, 0, 0, 0}, 0, 0, 0, 0, 0, 0, 0};
    ISoundDecoder* m_decoder = nullptr;
    bool m_ownsDecoder = false;
};
