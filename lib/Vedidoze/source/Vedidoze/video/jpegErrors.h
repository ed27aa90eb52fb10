// The libjpeg error handling the JPEG loader and writer share: a library
// error must not end the program, so it is logged ("JPEG FATAL ERROR" at the
// error level) and control jumps back to the caller's setjmp point, which
// gives up on the image.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace duz
{
namespace video
{
namespace jpegerror
{

//! The library's error manager with the jump point behind it.
struct Manager
{
    jpeg_error_mgr pub;
    std::jmp_buf setjmpBuffer;
};

//! Reports the error through output_message, then jumps to setjmpBuffer.
void errorExit(j_common_ptr cinfo);
//! Logs the library's message.
void outputMessage(j_common_ptr cinfo);

} // namespace jpegerror
} // namespace video
} // namespace duz
