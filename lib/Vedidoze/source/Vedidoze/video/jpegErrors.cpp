/*
 * Sends libjpeg's fatal errors to the log and back to the caller's jump point.
 */
#include "video/jpegErrors.h"

#include "os/os.h"

namespace duz
{
namespace video
{
namespace jpegerror
{

void errorExit(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    // The cast works because pub is Manager's first member; cinfo->err must therefore point into a
    // Manager whose setjmpBuffer is already set.
    std::longjmp(reinterpret_cast<Manager*>(cinfo->err)->setjmpBuffer, 1);
}

void outputMessage(j_common_ptr cinfo)
{
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    os::Printer::log("JPEG FATAL ERROR", text, ELL_ERROR);
}

} // namespace jpegerror
} // namespace video
} // namespace duz
