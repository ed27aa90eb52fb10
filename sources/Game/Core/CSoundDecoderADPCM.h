// A headerless IMA ADPCM stream: a 40-byte prefix, a 4-byte state, then one
// channel's codes two to a byte (low nibble first), played on both channels.
#pragma once

#include "Core/ISoundDecoder.h"

#include <cstddef>

class CSoundDecoderADPCM : public ISoundDecoder
{
public:
    static const int kBufferSize = 4096;
    static const int kPrefixSize = 40;

    //! Opens the file and steps over its prefix; a file that cannot be
    //! opened decodes nothing.
    explicit CSoundDecoderADPCM(const char* path);
    //! The same over a stream held in memory; the bytes are copied.
    CSoundDecoderADPCM(const void* bytes, size_t size);
    ~CSoundDecoderADPCM() override;
    CSoundDecoderADPCM(const CSoundDecoderADPCM&) = delete;
    CSoundDecoderADPCM& operator=(const CSoundDecoderADPCM&) = delete;

    //! Writes stereo frames into out (2 values each) and returns the frames
    //! written: two per byte read, the bytes being samples ÷ 2 but at most
    //! one buffer's worth.
    int Decode(short* out, int samples, bool loop) override;
    //! Back to the state after the prefix, which the next decode reads again.
    void GoTo(int position) override;

    bool IsOpen() const { return m_file != nullptr; }

private:
    // Both entries end here: steps over the prefix of the open file.
    void start(FILE* file);

    FILE* m_file = nullptr;
    // The copy a memory stream reads from.
    unsigned char* m_memory = nullptr;
    unsigned char* m_buffer = nullptr;
    int m_bufferSize = kBufferSize;
    AdpcmState* m_state = nullptr;
};
