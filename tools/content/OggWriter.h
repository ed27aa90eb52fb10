// Writes Ogg Vorbis music, encoded with libvorbisenc from 16-bit
// interleaved samples:
//
//     put("m_city.ogg", OggWriter::vorbis(2, 22050, WavWriter::testSignal(22050, 2, 1)));
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace content
{

class OggWriter
{
public:
    //! A whole Ogg Vorbis file; empty if the encoder refuses the format.
    static std::string vorbis(int channels, int rate, const std::vector<std::int16_t>& samples);
};

} // namespace content
