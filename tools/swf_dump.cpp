// swf_dump FILE: prints the header and an outline of the records of a SWF
// movie, indented by nesting.
#include "base/ev_file.h"
#include "movie/log.h"
#include "movie/parser.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s FILE.swf\n", argc > 0 ? argv[0] : "swf_dump");
        return 2;
    }
    swf::ev_file in(argv[1], "rb");
    if (in.get_error() != 0)
    {
        std::fprintf(stderr, "swf_dump: cannot open %s\n", argv[1]);
        return 1;
    }
    swf::register_log_callback(swf::parser::log_callback);
    const bool dumped = swf::parser::parse_swf(&in);
    std::fflush(stdout);
    swf::parser::reset();
    return dumped ? 0 : 1;
}
