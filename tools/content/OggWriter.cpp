/*
 * Encodes 16-bit samples to an Ogg Vorbis file held in a string. Samples pass from the analysis
 * buffer into blocks, from blocks into packets and from packets into pages, which are appended to
 * the result. The three header packets must go first, and a zero-length write must end the input.
 */
#include "content/OggWriter.h"

#include <vorbis/vorbisenc.h>

namespace content
{

namespace
{

// Header and body are separate buffers belonging to the stream, so they are copied before the next
// call on it can reuse them.
void oggWriterAppendPage(std::string& out, const ogg_page& page)
{
    out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
}

} // namespace

std::string OggWriter::vorbis(int channels, int rate, const std::vector<std::int16_t>& samples)
{
    vorbis_info info;
    vorbis_info_init(&info);
    // On refusal only info has been initialised, so only info is cleared.
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.1f) != 0)
    {
        vorbis_info_clear(&info);
        return {};
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // A fixed serial number keeps it from varying between runs.
    ogg_stream_init(&stream, 0x5eed);

    std::string out;
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    ogg_page page;
    // Flushing forces the headers out even if the page isn't full, because Vorbis audio has to
    // begin on a fresh page.
    while (ogg_stream_flush(&stream, &page) != 0)
        oggWriterAppendPage(out, page);

    // The division drops an incomplete last frame: 5 stereo samples give 2 frames.
    const long frames = static_cast<long>(samples.size() / static_cast<size_t>(channels));
    long done = 0;
    bool ended = false;
    while (!ended)
    {
        // 2500 frames go in as 1024, 1024 and 452; the next pass gets 0 and signals the end.
        const long now = frames - done < 1024 ? frames - done : 1024;
        if (now > 0)
        {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(now));
            // Splits interleaved samples into one plane per channel, scaled to -1 up to just below
            // 1.
            for (long f = 0; f < now; ++f)
                for (int c = 0; c < channels; ++c)
                    buffer[c][f] = samples[static_cast<size_t>((done + f) * channels + c)] / 32768.0f;
            vorbis_analysis_wrote(&dsp, static_cast<int>(now));
            done += now;
        }
        else
        {
            vorbis_analysis_wrote(&dsp, 0);
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            // No packet is taken here, since the bitrate manager hands packets out below.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1)
            {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                {
                    oggWriterAppendPage(out, page);
                    if (ogg_page_eos(&page))
                        ended = true;
                }
            }
        }
        // Ends the loop after the zero-length write even if no end-of-stream page was seen.
        if (now <= 0)
            ended = true;
    }
    while (ogg_stream_flush(&stream, &page) != 0)
        oggWriterAppendPage(out, page);

    // The block goes before the state it was made from, and info last because that state refers to
    // it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

} // namespace content
