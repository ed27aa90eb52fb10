// A developer's disassembler for the two kinds of script byte code a movie
// holds: ActionScript 1/2 action records and AVM2 method bodies, printed to
// the player log. Every reader here is given the end of its bytes: input
// comes from files, and nothing is read at or past that end.
#pragma once

#include "base/container.h"

namespace swf
{

class abc_def;
class ev_file;
class membuf;

enum arg_format_avm2
{
    ARG_END = 0,
    ARG_MULTINAME = 1,
    ARG_NAMESPACE = 2,
    ARG_BYTE = 3,
    ARG_SHORT = 4,
    ARG_INT = 5,
    ARG_UINT = 6,
    ARG_DOUBLE = 7,
    ARG_STRING = 8,
    ARG_COUNT = 9,
    ARG_CLASSINFO = 10,
    ARG_FUNCTION = 11,
    ARG_EXCEPTION = 12,
    ARG_REGISTER = 13,
    ARG_SLOTINDEX = 14,
    ARG_OFFSET = 15,
    ARG_OFFSETLIST = 16
};

struct inst_info_avm2
{
    inst_info_avm2() : m_name(nullptr) {}
    // The name (not copied) and the argument formats (arg_format_avm2
    // values, passed as int through the variable list) from `first` up to
    // the terminating ARG_END, which is not kept.
    inst_info_avm2(const char* name, int first, ...);

    // Prints the arguments of the instruction at `p` (opcode at p[0]) and
    // returns its length in bytes, 1 plus its arguments; never more than
    // end - p. Arguments that would run past `end` are not read: one line
    // says so.
    int process(const abc_def* abc, const unsigned char* p, const unsigned char* end) const;

    const char* m_name;
    array<arg_format_avm2> m_arg_formats;
};

// One ActionScript 1/2 action record starting at `p`; `end` is the end of
// the bytes the record may use (a record's declared length is cut there).
void log_disasm(const unsigned char* p, const unsigned char* end);

// Every instruction of an AVM2 method body; `abc` gives the constant pools
// (indices outside them are printed as such, without reading).
void log_disasm_avm2(const membuf& code, const abc_def* abc);

// One AVM2 variable-length integer of 1 to 5 bytes into `result`; returns
// the bytes used, fewer when `end` comes first (0 at `end`: result 0).
int read_vu30(int& result, const unsigned char* p, const unsigned char* end);

// Reads a whole SWF file (plain or compressed) and prints every action
// of its DoAction and DoInitAction records, sprites included, each record
// behind a line naming it, and every method of its DoABC blocks, each
// behind a line with its number and name. False, after a log line, for a file that is no
// SWF movie.
bool log_disasm_movie(ev_file* in);

// Empties and frees the AVM2 instruction table; the next listing builds it
// again.
void clear_disasm();
// Entries of the AVM2 instruction table (0 before the first listing).
int get_disasm_avm2_table_size();

} // namespace swf
