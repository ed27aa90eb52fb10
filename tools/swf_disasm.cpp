// swf_disasm FILE: prints every action of a SWF movie's DoAction and
// DoInitAction records, those inside sprites included, and every method of
// its ActionScript 3 (DoABC) blocks.
#include "base/ev_file.h"
#include "movie/disasm.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s FILE.swf\n", argc > 0 ? argv[0] : "swf_disasm");
        return 2;
    }
    swf::ev_file in(argv[1], "rb");
    if (in.get_error() != 0)
    {
        std::fprintf(stderr, "swf_disasm: cannot open %s\n", argv[1]);
        return 1;
    }
    const bool walked = swf::log_disasm_movie(&in);
    swf::clear_disasm();
    return walked ? 0 : 1;
}
