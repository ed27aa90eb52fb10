// The SWF rewriting tool's reader: a movie (plain or compressed) copied
// record by record into a growing memory file, once as it is and once with
// every image replaced by a placeholder, and every byte written read back.
#include "FuzzInput.h"
#include "FuzzTargets.h"

#include "base/ev_file.h"
#include "base/membuf.h"
#include "movie/log.h"
#include "movie/processor.h"

#include <cstring>
#include <memory>

namespace rookfuzz
{

namespace
{
void quietSwfRewriteLog(bool, const char* text)
{
    while (text && *text)
        ++text;
}
} // namespace

int fuzzSwfRewrite(const std::uint8_t* data, std::size_t size)
{
    static const bool prepared = [] {
        swf::register_log_callback(quietSwfRewriteLog);
        return true;
    }();
    (void)prepared;

    // An exactly sized copy, so a read past the end is caught.
    const int usable = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(block.get(), data, size);
    unsigned sum = 0;
    for (const bool placeholders : {false, true})
    {
        swf::tools::process_options options;
        options.m_remove_image_data = placeholders;
        swf::ev_file in(swf::ev_file::memory_buffer, usable, block.get());
        swf::ev_file out(swf::ev_file::memory_buffer);
        sum += static_cast<unsigned>(swf::tools::process_swf(&out, &in, options));
        if (const swf::membuf* written = out.get_memory_buffer())
            sum += fuzzTouchBytes(written->data(), static_cast<std::size_t>(written->size()));
    }
    (void)sum;
    return 0;
}

} // namespace rookfuzz
