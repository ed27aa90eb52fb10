/*
 * Prints the scripts of a SWF movie as readable text, for both the older action records and
 * ActionScript 3 code. log_disasm_movie checks the header, inflates a compressed body and hands
 * the stream to disasm_records, which walks the records and calls itself for sprites. Action
 * bodies are copied to memory and go record by record to log_disasm, which reads operands through
 * disasm_args; a DoABC block is parsed into an abc_def and its methods go to log_disasm_avm2. That
 * function looks opcodes up in the shared table s_instr, which is filled on first use and again
 * after clear_disasm.
 */
#include "movie/disasm.h"

#include "as/abc_def.h"
#include "as/action_record.h"
#include "as/swf_avm2.h"
#include "base/ev_file.h"
#include "base/membuf.h"
#include "base/zlib_adapter.h"
#include "movie/log.h"
#include "movie/stream.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace swf
{

namespace
{

// One row of the table that log_disasm searches from the top; the first row with a matching code
// supplies both the printed name and the way the arguments are read.
struct as_inst_info
{
    int m_action_id;
    const char* m_instruction;
    // Picks the case in log_disasm: 0 no arguments, 1 text, 2 hex bytes, 3 one byte, 4 an unsigned
    // 16-bit value, 5 a signed 16-bit value, 6 pushed values, 7 a constant pool, 8 a function2
    // header. Codes below 0x80 return before the switch, so the number has no effect for them.
    int m_arg_format;
};

// The SWF action codes, then the end entry.
const as_inst_info s_instruction_table[] = {
    {0x04, "next_frame", 0},
    {0x05, "prev_frame", 0},
    {0x06, "play", 0},
    {0x07, "stop", 0},
    {0x08, "toggle_qlty", 0},
    {0x09, "stop_sounds", 0},
    {0x0A, "add", 0},
    {0x0B, "sub", 0},
    {0x0C, "mul", 0},
    {0x0D, "div", 0},
    {0x0E, "equ", 0},
    {0x0F, "lt", 0},
    {0x10, "and", 0},
    {0x11, "or", 0},
    {0x12, "not", 0},
    {0x13, "str_eq", 0},
    {0x14, "str_len", 0},
    {0x15, "substr", 0},
    {0x17, "pop", 0},
    {0x18, "floor", 0},
    {0x1C, "get_var", 0},
    {0x1D, "set_var", 0},
    {0x20, "set_target_exp", 0},
    {0x21, "str_cat", 0},
    {0x22, "get_prop", 0},
    {0x23, "set_prop", 0},
    {0x24, "dup_sprite", 0},
    {0x25, "rem_sprite", 0},
    {0x26, "trace", 0},
    {0x27, "start_drag", 0},
    {0x28, "stop_drag", 0},
    {0x29, "str_lt", 0},
    {0x2B, "cast_object", 0},
    {0x30, "random", 0},
    {0x31, "mb_length", 0},
    {0x32, "ord", 0},
    {0x33, "chr", 0},
    {0x34, "get_timer", 0},
    {0x35, "substr_mb", 0},
    {0x36, "ord_mb", 0},
    {0x37, "chr_mb", 0},
    {0x3A, "delete", 0},
    {0x3B, "delete_all", 0},
    {0x3C, "set_local", 0},
    {0x3D, "call_func", 0},
    {0x3E, "return", 0},
    {0x3F, "mod", 0},
    {0x40, "swfnew", 0},
    {0x41, "decl_local", 0},
    {0x42, "decl_array", 0},
    {0x43, "decl_obj", 0},
    {0x44, "type_of", 0},
    {0x45, "get_target", 0},
    {0x46, "enumerate", 0},
    {0x47, "add_t", 0},
    {0x48, "lt_t", 0},
    {0x49, "eq_t", 0},
    {0x4A, "number", 0},
    {0x4B, "string", 0},
    {0x4C, "dup", 0},
    {0x4D, "swap", 0},
    {0x4E, "get_member", 0},
    {0x4F, "set_member", 0},
    {0x50, "inc", 0},
    {0x51, "dec", 0},
    {0x52, "call_method", 0},
    {0x53, "new_method", 0},
    {0x54, "is_inst_of", 0},
    {0x55, "enum_object", 0},
    {0x60, "bit_and", 0},
    {0x61, "bit_or", 0},
    {0x62, "bit_xor", 0},
    {0x63, "shl", 0},
    {0x64, "asr", 0},
    {0x65, "lsr", 0},
    {0x66, "eq_strict", 0},
    {0x67, "gt_t", 0},
    {0x68, "gt_str", 0},
    {0x69, "extends", 0},
    {0x81, "goto_frame", 4},
    {0x83, "get_url", 1},
    {0x87, "store_register", 3},
    {0x88, "decl_dict", 7},
    {0x8A, "wait_for_frame", 2},
    {0x8B, "set_target", 1},
    {0x8C, "goto_frame_lbl", 1},
    {0x8D, "wait_for_fr_exp", 2},
    {0x8E, "function2", 8},
    {0x94, "with", 4},
    {0x96, "push_data", 6},
    {0x99, "goto", 5},
    {0x9A, "get_url2", 2},
    {0x9B, "func", 2},
    {0x9D, "branch_if_true", 5},
    {0x9E, "call_frame", 2},
    {0x9F, "goto_frame_exp", 2},
    {0x00, "<end>", 0},
};

// The plain-data form of one ActionScript 3 opcode; build_avm2_table turns each row into an
// inst_info_avm2 keyed by the opcode.
struct avm2_row
{
    int opcode;
    const char* name;
    // Operand formats in the order the operands follow the opcode byte. The longest row, debug,
    // uses four of the five places, and the unused ones hold 0.
    arg_format_avm2 formats[5];
};

// The rows name formats by their number in arg_format_avm2, so renumbering that enum changes how
// the rows are read without any compile error.
#define A(n) static_cast<arg_format_avm2>(n)
const avm2_row s_avm2_rows[] = {
    {0x03, "throw", {A(0), A(0), A(0), A(0), A(0)}},
    {0x05, "setsuper", {A(0), A(0), A(0), A(0), A(0)}},
    {0x06, "dxns", {A(0), A(0), A(0), A(0), A(0)}},
    {0x07, "dxnslate", {A(0), A(0), A(0), A(0), A(0)}},
    {0x09, "label", {A(0), A(0), A(0), A(0), A(0)}},
    {0x1C, "pushwith", {A(0), A(0), A(0), A(0), A(0)}},
    {0x1D, "popscope", {A(0), A(0), A(0), A(0), A(0)}},
    {0x1E, "nextname", {A(0), A(0), A(0), A(0), A(0)}},
    {0x1F, "hasnext", {A(0), A(0), A(0), A(0), A(0)}},
    {0x20, "pushnull", {A(0), A(0), A(0), A(0), A(0)}},
    {0x21, "pushundefined", {A(0), A(0), A(0), A(0), A(0)}},
    {0x23, "nextvalue", {A(0), A(0), A(0), A(0), A(0)}},
    {0x26, "pushtrue", {A(0), A(0), A(0), A(0), A(0)}},
    {0x27, "pushfalse", {A(0), A(0), A(0), A(0), A(0)}},
    {0x28, "pushnan", {A(0), A(0), A(0), A(0), A(0)}},
    {0x29, "pop", {A(0), A(0), A(0), A(0), A(0)}},
    {0x2A, "dup", {A(0), A(0), A(0), A(0), A(0)}},
    {0x2B, "swap", {A(0), A(0), A(0), A(0), A(0)}},
    {0x30, "pushscope", {A(0), A(0), A(0), A(0), A(0)}},
    {0x47, "returnvoid", {A(0), A(0), A(0), A(0), A(0)}},
    {0x48, "returnvalue", {A(0), A(0), A(0), A(0), A(0)}},
    {0x57, "newactivation", {A(0), A(0), A(0), A(0), A(0)}},
    {0x64, "getglobalscope", {A(0), A(0), A(0), A(0), A(0)}},
    {0x70, "convert_s", {A(0), A(0), A(0), A(0), A(0)}},
    {0x71, "esc_xelem", {A(0), A(0), A(0), A(0), A(0)}},
    {0x72, "esc_xattr", {A(0), A(0), A(0), A(0), A(0)}},
    {0x73, "convert_i", {A(0), A(0), A(0), A(0), A(0)}},
    {0x74, "convert_u", {A(0), A(0), A(0), A(0), A(0)}},
    {0x75, "convert_d", {A(0), A(0), A(0), A(0), A(0)}},
    {0x76, "convert_b", {A(0), A(0), A(0), A(0), A(0)}},
    {0x77, "convert_o", {A(0), A(0), A(0), A(0), A(0)}},
    {0x78, "checkfilter", {A(0), A(0), A(0), A(0), A(0)}},
    {0x82, "coerce_a", {A(0), A(0), A(0), A(0), A(0)}},
    {0x85, "coerce_s", {A(0), A(0), A(0), A(0), A(0)}},
    {0x90, "negate", {A(0), A(0), A(0), A(0), A(0)}},
    {0x91, "increment", {A(0), A(0), A(0), A(0), A(0)}},
    {0x93, "decrement", {A(0), A(0), A(0), A(0), A(0)}},
    {0x95, "typeof", {A(0), A(0), A(0), A(0), A(0)}},
    {0x96, "not", {A(0), A(0), A(0), A(0), A(0)}},
    {0x97, "bitnot", {A(0), A(0), A(0), A(0), A(0)}},
    {0xA0, "add", {A(0), A(0), A(0), A(0), A(0)}},
    {0xA1, "subtract", {A(0), A(0), A(0), A(0), A(0)}},
    {0xA2, "multiply", {A(0), A(0), A(0), A(0), A(0)}},
    {0xA3, "divide", {A(0), A(0), A(0), A(0), A(0)}},
    {0xA4, "modulo", {A(0), A(0), A(0), A(0), A(0)}},
    {0xA5, "lshift", {A(0), A(0), A(0), A(0), A(0)}},
    {0xA6, "rshift", {A(0), A(0), A(0), A(0), A(0)}},
    {0xA7, "urshift", {A(0), A(0), A(0), A(0), A(0)}},
    {0xA8, "bitand", {A(0), A(0), A(0), A(0), A(0)}},
    {0xA9, "bitor", {A(0), A(0), A(0), A(0), A(0)}},
    {0xAA, "bitxor", {A(0), A(0), A(0), A(0), A(0)}},
    {0xAB, "equals", {A(0), A(0), A(0), A(0), A(0)}},
    {0xAC, "strictequals", {A(0), A(0), A(0), A(0), A(0)}},
    {0xAD, "lessthan", {A(0), A(0), A(0), A(0), A(0)}},
    {0xAE, "lessequals", {A(0), A(0), A(0), A(0), A(0)}},
    {0xAF, "greaterequals", {A(0), A(0), A(0), A(0), A(0)}},
    {0xB1, "instanceof", {A(0), A(0), A(0), A(0), A(0)}},
    {0xB3, "istypelate", {A(0), A(0), A(0), A(0), A(0)}},
    {0xB4, "in", {A(0), A(0), A(0), A(0), A(0)}},
    {0xC0, "increment_i", {A(0), A(0), A(0), A(0), A(0)}},
    {0xC1, "decrement_i", {A(0), A(0), A(0), A(0), A(0)}},
    {0xC4, "negate_i", {A(0), A(0), A(0), A(0), A(0)}},
    {0xC5, "add_i", {A(0), A(0), A(0), A(0), A(0)}},
    {0xC6, "subtract_i", {A(0), A(0), A(0), A(0), A(0)}},
    {0xC7, "multiply_i", {A(0), A(0), A(0), A(0), A(0)}},
    {0xD0, "getlocal_0", {A(0), A(0), A(0), A(0), A(0)}},
    {0xD1, "getlocal_1", {A(0), A(0), A(0), A(0), A(0)}},
    {0xD2, "getlocal_2", {A(0), A(0), A(0), A(0), A(0)}},
    {0xD3, "getlocal_3", {A(0), A(0), A(0), A(0), A(0)}},
    {0xD4, "setlocal_0", {A(0), A(0), A(0), A(0), A(0)}},
    {0xD5, "setlocal_1", {A(0), A(0), A(0), A(0), A(0)}},
    {0xD6, "setlocal_2", {A(0), A(0), A(0), A(0), A(0)}},
    {0xD7, "setlocal_3", {A(0), A(0), A(0), A(0), A(0)}},
    {0x04, "getsuper", {A(1), A(0), A(0), A(0), A(0)}},
    {0x59, "getdescendants", {A(1), A(0), A(0), A(0), A(0)}},
    {0x5D, "findpropstrict", {A(1), A(0), A(0), A(0), A(0)}},
    {0x5E, "findproperty", {A(1), A(0), A(0), A(0), A(0)}},
    {0x60, "getlex", {A(1), A(0), A(0), A(0), A(0)}},
    {0x61, "setproperty", {A(1), A(0), A(0), A(0), A(0)}},
    {0x66, "getproperty", {A(1), A(0), A(0), A(0), A(0)}},
    {0x68, "initproperty", {A(1), A(0), A(0), A(0), A(0)}},
    {0x6A, "deleteproperty", {A(1), A(0), A(0), A(0), A(0)}},
    {0x80, "coerce", {A(1), A(0), A(0), A(0), A(0)}},
    {0x86, "astype", {A(1), A(0), A(0), A(0), A(0)}},
    {0x87, "astypelate", {A(1), A(0), A(0), A(0), A(0)}},
    {0xB2, "istype", {A(1), A(0), A(0), A(0), A(0)}},
    {0x45, "callsuper", {A(1), A(9), A(0), A(0), A(0)}},
    {0x46, "callproperty", {A(1), A(9), A(0), A(0), A(0)}},
    {0x4A, "constructprop", {A(1), A(9), A(0), A(0), A(0)}},
    {0x4C, "callproplex", {A(1), A(9), A(0), A(0), A(0)}},
    {0x4E, "callsupervoid", {A(1), A(9), A(0), A(0), A(0)}},
    {0x4F, "callpropvoid", {A(1), A(9), A(0), A(0), A(0)}},
    {0x31, "pushnamespace", {A(2), A(0), A(0), A(0), A(0)}},
    {0x24, "pushbyte", {A(3), A(0), A(0), A(0), A(0)}},
    {0x65, "getscopeobject", {A(3), A(0), A(0), A(0), A(0)}},
    {0x25, "pushshort", {A(4), A(0), A(0), A(0), A(0)}},
    {0xF0, "debugline", {A(4), A(0), A(0), A(0), A(0)}},
    {0x43, "callmethod", {A(4), A(9), A(0), A(0), A(0)}},
    {0x2D, "pushint", {A(5), A(0), A(0), A(0), A(0)}},
    {0x2E, "pushuint", {A(6), A(0), A(0), A(0), A(0)}},
    {0x2F, "pushdouble", {A(7), A(0), A(0), A(0), A(0)}},
    {0x2C, "pushstring", {A(8), A(0), A(0), A(0), A(0)}},
    {0xF1, "debugfile", {A(8), A(0), A(0), A(0), A(0)}},
    {0x41, "call", {A(9), A(0), A(0), A(0), A(0)}},
    {0x42, "construct", {A(9), A(0), A(0), A(0), A(0)}},
    {0x49, "constructsuper", {A(9), A(0), A(0), A(0), A(0)}},
    {0x55, "newobject", {A(9), A(0), A(0), A(0), A(0)}},
    {0x56, "newarray", {A(9), A(0), A(0), A(0), A(0)}},
    {0x58, "newclass", {A(10), A(0), A(0), A(0), A(0)}},
    {0x40, "newfunction", {A(11), A(0), A(0), A(0), A(0)}},
    {0x44, "callstatic", {A(11), A(9), A(0), A(0), A(0)}},
    {0x5A, "newcatch", {A(12), A(0), A(0), A(0), A(0)}},
    {0x08, "kill", {A(13), A(0), A(0), A(0), A(0)}},
    {0x62, "getlocal", {A(13), A(0), A(0), A(0), A(0)}},
    {0x63, "setlocal", {A(13), A(0), A(0), A(0), A(0)}},
    {0x92, "inclocal", {A(13), A(0), A(0), A(0), A(0)}},
    {0x94, "declocal", {A(13), A(0), A(0), A(0), A(0)}},
    {0xC2, "inclocal_i", {A(13), A(0), A(0), A(0), A(0)}},
    {0xC3, "declocal_i", {A(13), A(0), A(0), A(0), A(0)}},
    {0x32, "hasnext2", {A(13), A(13), A(0), A(0), A(0)}},
    {0x6C, "getslot", {A(14), A(0), A(0), A(0), A(0)}},
    {0x6D, "setslot", {A(14), A(0), A(0), A(0), A(0)}},
    {0x6E, "getglobalslot", {A(14), A(0), A(0), A(0), A(0)}},
    {0x6F, "setglobalslot", {A(14), A(0), A(0), A(0), A(0)}},
    {0x0C, "ifnlt", {A(15), A(0), A(0), A(0), A(0)}},
    {0x0D, "ifnle", {A(15), A(0), A(0), A(0), A(0)}},
    {0x0E, "ifngt", {A(15), A(0), A(0), A(0), A(0)}},
    {0x0F, "ifnge", {A(15), A(0), A(0), A(0), A(0)}},
    {0x10, "jump", {A(15), A(0), A(0), A(0), A(0)}},
    {0x11, "iftrue", {A(15), A(0), A(0), A(0), A(0)}},
    {0x12, "iffalse", {A(15), A(0), A(0), A(0), A(0)}},
    {0x13, "ifeq", {A(15), A(0), A(0), A(0), A(0)}},
    {0x14, "ifne", {A(15), A(0), A(0), A(0), A(0)}},
    {0x15, "iflt", {A(15), A(0), A(0), A(0), A(0)}},
    {0x16, "ifle", {A(15), A(0), A(0), A(0), A(0)}},
    {0x17, "ifgt", {A(15), A(0), A(0), A(0), A(0)}},
    {0x18, "ifge", {A(15), A(0), A(0), A(0), A(0)}},
    {0x19, "ifstricteq", {A(15), A(0), A(0), A(0), A(0)}},
    {0x1A, "ifstrictne", {A(15), A(0), A(0), A(0), A(0)}},
    {0x1B, "lookupswitch", {A(16), A(0), A(0), A(0), A(0)}},
    {0xEF, "debug", {A(3), A(8), A(3), A(4), A(0)}},
};
#undef A

// Opcode to name and operand formats. It stays empty until log_disasm_avm2 first needs it, and an
// empty table is the sign that it must be built.
hash<int, inst_info_avm2> s_instr;

// The bytes of one action record's arguments; reads past them give 0 and
// are remembered.
struct disasm_args
{
    const unsigned char* p;
    int length;
    // Offset of the next byte to read. u8 moves it on even past the end, so it can exceed length;
    // that is why the tests use "less than" and not "not equal".
    int at;

    bool more() const { return at < length; }
    int u8() { return at < length ? p[at++] : (at++, 0); }
    int u16()
    {
        // The low byte is read in its own statement because C++ does not fix the order in which
        // the two sides of | are evaluated. Bytes 34 12 give 0x1234.
        const int lo = u8();
        return lo | (u8() << 8);
    }
    std::uint32_t u32()
    {
        std::uint32_t v = 0;
        // Low byte first. The cast to unsigned comes before the shift so that a top byte of 0x80
        // or more does not shift into the sign bit of an int.
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(u8()) << (8 * i);
        return v;
    }
    // Prints the characters of a zero-terminated text; false when the
    // arguments end before its zero byte.
    bool text()
    {
        while (at < length)
        {
            const int c = p[at++];
            if (c == 0)
                return true;
            log_msg("%c", c);
        }
        return false;
    }
    // Copies a zero-terminated text into out and moves past it. At most out_size - 1 characters
    // are kept, 255 for the 256-byte buffers used here, but the whole text is consumed so that the
    // next field is read from the right place. out_size must be at least 1, since the closing zero
    // is written in any case.
    void skip_text(char* out, int out_size)
    {
        int n = 0;
        while (at < length)
        {
            const int c = p[at++];
            if (c == 0)
                break;
            if (n + 1 < out_size)
                out[n++] = static_cast<char>(c);
        }
        out[n] = 0;
    }
};

// Prints the values of one push_data record. A record may hold several, each a type byte followed
// by data whose size depends on the type, so the loop runs until the arguments are used up.
void disasm_push_data(disasm_args& a)
{
    log_msg("\n");
    while (a.more())
    {
        log_msg("\t\t");
        const int type = a.u8();
        switch (type)
        {
        case 0:
            log_msg("\"");
            if (a.text())
                log_msg("\"\n");
            else
                log_msg("<disasm error -- length exceeded>\n");
            break;
        case 1:
        {
            const std::uint32_t bits = a.u32();
            float f;
            // The bits are copied and not cast through a pointer, which would break the aliasing
            // rules. Bytes 00 00 80 3F give 0x3F800000, printed as 1.000000.
            std::memcpy(&f, &bits, sizeof f);
            log_msg("(float) %f\n", f);
            break;
        }
        case 2:
            log_msg("NULL\n");
            break;
        case 3:
            log_msg("undef\n");
            break;
        case 4:
            log_msg("reg[%d]\n", a.u8());
            break;
        case 5:
            log_msg("bool(%d)\n", a.u8());
            break;
        case 6:
        {
            // The high half comes first.
            const std::uint64_t hi = a.u32();
            const std::uint64_t lo = a.u32();
            // Each half is little-endian in itself. For 1.0 the bytes are 00 00 F0 3F 00 00 00 00:
            // hi is 0x3FF00000, lo is 0, and together they make 0x3FF0000000000000.
            const std::uint64_t bits = (hi << 32) | lo;
            double d;
            std::memcpy(&d, &bits, sizeof d);
            log_msg("(double) %f\n", d);
            break;
        }
        case 7:
            log_msg("(int) %d\n", static_cast<int>(a.u32()));
            break;
        case 8:
            log_msg("dict_lookup[%d]\n", a.u8());
            break;
        case 9:
            log_msg("dict_lookup_lg[%d]\n", a.u16());
            break;
        default:
            break;
        }
    }
}

// Prints the texts of a decl_dict record, one to a line. They are the entries that the dict_lookup
// values of a later push_data refer to by index, counted from 0.
void disasm_constant_pool(disasm_args& a)
{
    const int count = a.u16();
    log_msg(" [%d]\n", count);
    for (int i = 0; i < count; ++i)
    {
        log_msg("\t\t\"");
        if (!a.text())
        {
            // The rest of the pool cannot be inside the record either.
            log_msg("<disasm error -- length exceeded>\n");
            return;
        }
        log_msg("\"\n");
    }
}

// Prints the header of a function2 record: name, counts, flags, then a register number and a name
// for each argument. The function's own code is not part of the record; it follows as ordinary
// action records, which the caller's loop lists next.
void disasm_function2(disasm_args& a)
{
    char name[256];
    a.skip_text(name, sizeof name);
    const int arg_count = a.u16();
    const int reg_count = a.u8();
    const int flags = a.u16();
    log_msg("\n\t\tname = '%s', arg_count = %d, reg_count = %d\n", name, arg_count, reg_count);
    // The nine lowest flag bits are printed from bit 8 down to bit 0. Flags of 0x002A have bits 5,
    // 3 and 1 set, so ss, sa and st print 1 and the others 0.
    log_msg("\t\t        pg = %d\n\t\t        pp = %d\n\t\t        pr = %d\n\t\tss = %d, ps = %d\n\t\tsa = %d, pa = "
            "%d\n\t\tst = %d, pt = %d\n",
            (flags >> 8) & 1, (flags >> 7) & 1, (flags >> 6) & 1, (flags >> 5) & 1, (flags >> 4) & 1,
            (flags >> 3) & 1, (flags >> 2) & 1, (flags >> 1) & 1, flags & 1);
    // The count comes from the file and can claim up to 65535 arguments, so the loop also stops
    // when the record has no bytes left.
    for (int i = 0; i < arg_count && a.more(); ++i)
    {
        const int reg = a.u8();
        char arg_name[256];
        a.skip_text(arg_name, sizeof arg_name);
        log_msg("\t\targ[%d] - reg[%d] - '%s'\n", i, reg, arg_name);
    }
    log_msg("\t\tfunction length = %d\n", a.u16());
}

void build_avm2_table()
{
    // The closing ARG_END ends the constructor's variable argument list even for a row that fills
    // all five formats.
    for (const avm2_row& row : s_avm2_rows)
        s_instr.add(row.opcode, inst_info_avm2(row.name, row.formats[0], row.formats[1], row.formats[2],
                                               row.formats[3], row.formats[4], ARG_END));
}

// A signed 24-bit little-endian value; false when it does not fit.
bool read_avm2_s24(int* out, const unsigned char* p, const unsigned char* end)
{
    // Compares the distance left rather than forming p + 3, which could point beyond the buffer.
    if (end - p < 3)
        return false;
    // Bit 23 is the sign. Bytes FE FF FF give 0xFFFFFE, and subtracting 0x1000000 makes that -2;
    // FF FF 7F stays 8388607.
    std::int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
    if (v & 0x800000)
        v -= 0x1000000;
    *out = v;
    return true;
}

// Records open around a DefineSprite's body beyond which nested sprites
// are not walked.
const int k_disasm_sprite_nesting_limit = 8;

// Every action of the record body from the stream's position to its end.
void disasm_action_body(stream* in)
{
    const int end = in->get_tag_end_position();
    // The decoders work on pointers into memory, so the body is first copied out of the stream,
    // which may be inflating as it reads.
    membuf body;
    while (in->get_position() < end)
    {
        // Remembered so that a stream which stops advancing before the declared end of the record
        // ends the copy instead of looping forever.
        const int at = in->get_position();
        body.append(static_cast<unsigned char>(in->read_u8()));
        if (in->get_position() <= at)
            break;
    }
    const unsigned char* p = body.data();
    const int n = body.size();
    int i = 0;
    while (i < n)
    {
        action_record record;
        // Decoded here only for the code and the start of the next record; log_disasm decodes the
        // same bytes again for the arguments.
        decode_action_record(p, i, n, &record);
        log_msg("\t");
        log_disasm(p + i, p + n);
        // Code 0 ends the action list. The test comes after log_disasm, so the end entry is
        // printed too, and bytes behind it are not listed.
        if (record.code == 0)
            break;
        i = record.next;
    }
}

// Every method of a DoABC record's block, each behind a line with its
// number and name.
void disasm_abc(stream* in, int frame)
{
    // The value is dropped, but it has to be read to bring the stream to the name.
    in->read_u32(); // flags
    ev_string name;
    in->read_string(&name);
    log_msg("DoABC '%s', frame %d:\n", name.c_str(), frame);
    // Read only for this listing, without a player or a movie definition. The smart pointer keeps
    // the block alive while the methods below use it through a raw pointer.
    const smart_ptr<abc_def> abc = new abc_def(nullptr);
    if (!abc->read(in, nullptr))
        return;
    for (int i = 0; i < abc->m_method.size(); ++i)
    {
        const char* method_name = abc->get_method_name(i);
        log_msg("method %d '%s':\n", i, method_name ? method_name : "");
        // A method for which get_method gives nothing shows just its heading line.
        if (const as_3_function* f = abc->get_method(i))
            log_disasm_avm2(f->m_body.m_code, abc.get_ptr());
    }
}

// The records up to `end` (a sprite's) or up to the file length.
void disasm_records(stream* in, int end, int sprite_id)
{
    // Counts the ShowFrame records passed so far, so scripts before the first one belong to frame
    // 0. Being local, it starts again at 0 for each sprite.
    int frame = 0;
    while (in->get_position() < end)
    {
        const int at = in->get_position();
        const int tag_type = in->open_tag();
        // The record types handled are 1 ShowFrame, 12 DoAction, 39 DefineSprite, 59 DoInitAction
        // and 82 DoABC. Other types are opened and closed without a line of output.
        if (tag_type == 1)
        {
            ++frame;
        }
        else if (tag_type == 12)
        {
            // The main movie's records are walked with sprite_id -1; 0 and above is the number of
            // the sprite being walked.
            if (sprite_id >= 0)
                log_msg("DoAction, sprite %d, frame %d:\n", sprite_id, frame);
            else
                log_msg("DoAction, frame %d:\n", frame);
            disasm_action_body(in);
        }
        else if (tag_type == 59)
        {
            const int target = in->read_u16();
            log_msg("DoInitAction for sprite %d, frame %d:\n", target, frame);
            disasm_action_body(in);
        }
        else if (tag_type == 82)
        {
            disasm_abc(in, frame);
        }
        else if (tag_type == 39)
        {
            const int id = in->read_u16();
            // The sprite's frame count, read only to reach the records nested behind it.
            in->read_u16();
            // The limit bounds how deep this function can call itself on nested sprites. A sprite
            // beyond it is passed over, and the walk goes on with the record after it.
            if (in->get_tag_depth() <= k_disasm_sprite_nesting_limit)
                disasm_records(in, in->get_tag_end_position(), id);
        }
        in->close_tag();
        // The End record stops the main movie, whose end is only the length claimed by the header.
        // A sprite's end comes from its own record, so there the loop condition is enough.
        if (tag_type == 0 && sprite_id < 0)
            break;
        // A record that did not move the stream forward would be opened again and again, for
        // instance when the data stops before the claimed length.
        if (in->get_position() <= at)
            break;
    }
}

} // namespace

// Lists the scripts of a whole movie, read from the input's current position, which must be the
// first byte of the header. False means a null input or an unknown signature; once the signature
// matches the result is true, even if the records turn out to be cut short. The input is neither
// closed nor deleted here.
bool log_disasm_movie(ev_file* in)
{
    if (!in)
        return false;
    const std::uint32_t header = in->read_le32();
    std::uint32_t file_length = in->read_le32();
    // The fourth byte is the format version and is masked off. "FWS" read low byte first is
    // 0x535746. The LZMA form "ZWS" matches neither signature and is refused.
    const std::uint32_t signature = header & 0x00FFFFFF;
    const std::uint32_t plain = 'F' | ('W' << 8) | ('S' << 16);
    const std::uint32_t compressed = 'C' | ('W' << 8) | ('S' << 16);
    if (signature != plain && signature != compressed)
    {
        log_error("log_disasm_movie: not a SWF file\n");
        return false;
    }
    ev_file* inflater = nullptr;
    ev_file* source = in;
    if (signature == compressed)
    {
        // The header length counts the eight bytes already read, which are never compressed.
        // Positions in the inflated data start after them, so a length of 1000 ends at 992.
        file_length -= 8;
        inflater = zlib_adapter::make_inflater(in);
        source = inflater;
    }
    {
        // The inner block destroys the stream before the inflater it reads from is closed and
        // deleted below.
        stream str(source);
        // The frame rectangle, rate and count.
        {
            str.align();
            // The rectangle is a 5-bit width followed by four signed fields of that width. With a
            // width of 15 that is 5 + 60 = 65 bits, or nine bytes after padding. The values are
            // not used; reading them brings the stream to the first record.
            const int bits = str.read_uint(5);
            for (int i = 0; i < 4; ++i)
                str.read_sint(bits);
            str.read_u16();
            str.read_u16();
        }
        // Stream positions are ints, so a larger claimed length is brought down to the largest int
        // instead of turning negative.
        const int end = file_length > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(file_length);
        disasm_records(&str, end, -1);
    }
    if (inflater)
    {
        inflater->close();
        delete inflater;
    }
    return true;
}

// Takes the operand formats as a list closed by ARG_END, which is required: without it va_arg
// would read past the arguments passed. If first is already ARG_END the format list stays empty,
// which log_disasm_avm2 takes as an opcode of one byte. The name is kept as a pointer, so the text
// must outlive the object; the table passes string literals.
inst_info_avm2::inst_info_avm2(const char* name, int first, ...) : m_name(name)
{
    if (first == ARG_END)
        return;
    m_arg_formats.push_back(static_cast<arg_format_avm2>(first));
    va_list args;
    va_start(args, first);
    for (;;)
    {
        const int f = va_arg(args, int);
        if (f == ARG_END)
            break;
        m_arg_formats.push_back(static_cast<arg_format_avm2>(f));
    }
    va_end(args);
}

// Prints the operands of the instruction whose opcode is at p and returns its full size, opcode
// included. Operands are read in format order, each starting where the last one ended. For
// pushshort with bytes 25 E8 07 the operand is 0x68 + (7 << 7) = 1000 and the result is 3. If an
// operand is cut, the result is all the bytes left, which ends the caller's loop.
int inst_info_avm2::process(const abc_def* abc, const unsigned char* p, const unsigned char* end) const
{
    const unsigned char* q = p + 1;
    for (int i = 0; i < m_arg_formats.size(); ++i)
    {
        const arg_format_avm2 format = m_arg_formats[i];
        int value = 0;
        // Bytes taken by this operand; 0 stands for one that does not fit.
        int used = 0;
        if (format == ARG_BYTE)
        {
            if (q < end)
            {
                value = *q;
                used = 1;
            }
        }
        else if (format == ARG_OFFSET || format == ARG_OFFSETLIST)
        {
            used = read_avm2_s24(&value, q, end) ? 3 : 0;
        }
        else
        {
            const int n = read_vu30(value, q, end);
            // A u30 cut by the end is no argument.
            used = (n > 0 && (q[n - 1] & 0x80) == 0) || n == 5 ? n : 0;
        }
        if (used == 0)
        {
            log_msg("\t\t<argument runs past the end of the code>\n");
            return static_cast<int>(end - p);
        }
        q += used;

        const char* text = nullptr;
        switch (format)
        {
        case ARG_MULTINAME:
            text = abc ? abc->get_multiname_name(value) : nullptr;
            // A five-byte operand fills all 32 bits and can come out negative, FF FF FF FF 0F
            // being -1, so this and the pool lookups below test both ends of the range. Without a
            // block, or with an index outside it, the number itself is printed.
            if (!abc || value >= abc->m_multiname.size() || value < 0)
                log_msg("\t\tmultiname: runtime %i\n", value);
            else
                log_msg("\t\tmultiname: %s\n", text ? text : "<bad string index>");
            break;
        case ARG_NAMESPACE:
            text = abc ? abc->get_namespace_name(value) : nullptr;
            if (text)
                log_msg("\t\tnamespace: %s\n", text);
            else
                log_msg("\t\tnamespace: <bad index %i>\n", value);
            break;
        case ARG_BYTE:
        case ARG_SHORT:
            log_msg("\t\tvalue: %i\n", value);
            break;
        case ARG_INT:
            if (abc && value >= 0 && value < abc->m_integer.size())
                log_msg("\t\tvalue: %i\n", abc->m_integer[value]);
            else
                log_msg("\t\tvalue: <bad index %i>\n", value);
            break;
        case ARG_UINT:
            if (abc && value >= 0 && value < abc->m_uinteger.size())
                log_msg("\t\tvalue: %ui\n", abc->m_uinteger[value]);
            else
                log_msg("\t\tvalue: <bad index %i>\n", value);
            break;
        case ARG_DOUBLE:
            if (abc && value >= 0 && value < abc->m_double.size())
                log_msg("\t\tvalue: %f\n", abc->m_double[value]);
            else
                log_msg("\t\tvalue: <bad index %i>\n", value);
            break;
        case ARG_STRING:
            text = abc ? abc->get_string(value) : nullptr;
            if (text)
                log_msg("\t\tstring: %s\n", text);
            else
                log_msg("\t\tstring: <bad index %i>\n", value);
            break;
        case ARG_COUNT:
            log_msg("\t\tcount: %i\n", value);
            break;
        case ARG_CLASSINFO:
            log_msg("\t\tclass: %i\n", value);
            break;
        case ARG_FUNCTION:
            text = abc ? abc->get_method_name(value) : nullptr;
            if (text)
                log_msg("\t\tfunction: %s\n", text);
            else
                log_msg("\t\tfunction: <bad index %i>\n", value);
            break;
        case ARG_EXCEPTION:
            log_msg("\t\texception: %i\n", value);
            break;
        case ARG_REGISTER:
            log_msg("\t\tregister: %i\n", value);
            break;
        case ARG_SLOTINDEX:
            log_msg("\t\tslot index: %i\n", value);
            break;
        case ARG_OFFSET:
            // Branch offsets are printed as stored, not turned into positions in the code.
            log_msg("\t\toffset: %i\n", value);
            break;
        case ARG_OFFSETLIST:
        {
            // The default offset was read above like a plain offset; the count and the case
            // offsets are read here. With a count of 2 there are three case offsets, so the
            // instruction takes 1 + 3 + 1 + 9 = 14 bytes.
            log_msg("\t\tdefault offset: %i\n", value);
            int count = 0;
            const int n = read_vu30(count, q, end);
            if (n == 0)
            {
                log_msg("\t\t<argument runs past the end of the code>\n");
                return static_cast<int>(end - p);
            }
            q += n;
            // count + 1 offsets; a count the code cannot hold stops at its end.
            const long long cases = static_cast<long long>(static_cast<std::uint32_t>(count)) + 1;
            for (long long c = 0; c < cases; ++c)
            {
                int offset = 0;
                if (!read_avm2_s24(&offset, q, end))
                {
                    log_msg("\t\t<argument runs past the end of the code>\n");
                    return static_cast<int>(end - p);
                }
                q += 3;
                log_msg("\t\toffset %i: %i\n", static_cast<int>(c), offset);
            }
            break;
        }
        default:
            break;
        }
    }
    return static_cast<int>(q - p);
}

// Reads a variable-length integer: seven bits a byte, lowest group first, the high bit saying that
// another byte follows. 80 01 gives 128 with a return of 2. The return is the number of bytes
// read, 0 when p is already at end; a value cut by the end still returns its partial count, so the
// caller has to look at the last byte.
int read_vu30(int& result, const unsigned char* p, const unsigned char* end)
{
    result = 0;
    std::uint32_t v = 0;
    int n = 0;
    while (p + n < end && n < 5)
    {
        const std::uint32_t byte = p[n];
        // Four groups of seven make 28 bits, so the fifth byte adds its low four to fill 32.
        v |= (n < 4 ? (byte & 0x7F) : (byte & 0x0F)) << (7 * n);
        ++n;
        if (!(byte & 0x80))
            break;
    }
    result = static_cast<int>(v);
    return n;
}

// Prints the one action record at p and nothing behind it; the caller finds the next record
// itself. A null p or an empty range prints nothing.
void log_disasm(const unsigned char* p, const unsigned char* end)
{
    if (!p || p >= end)
        return;
    const int action_id = p[0];
    int arg_format = 0;
    bool found = false;
    for (const as_inst_info& info : s_instruction_table)
    {
        if (info.m_action_id == action_id)
        {
            log_msg("%-15s", info.m_instruction);
            arg_format = info.m_arg_format;
            found = true;
            break;
        }
    }
    if (!found)
    {
        log_msg("<unknown>[0x%02X]", action_id);
        // An unknown code of 0x80 or more still has a length field, so its arguments can be shown
        // as hex bytes.
        arg_format = 2;
    }
    // Codes below 0x80 are a single byte. From 0x80 up the code is followed by a 16-bit length and
    // then the arguments, which is why they start at p + 3.
    if (action_id < 0x80)
    {
        log_msg("\n");
        return;
    }

    const long long available = end - p;
    action_record record;
    const bool whole = decode_action_record(p, 0, available > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(available),
                                            &record);
    // The declared length is cut at the end of the bytes given.
    int length = record.length;
    // With fewer than three bytes left there is not even a whole length field. The length is then
    // 0, and the reads below give 0 without touching memory.
    if (!whole)
        length = available > 3 ? static_cast<int>(available - 3) : 0;
    disasm_args a{p + 3, length, 0};

    switch (arg_format)
    {
    case 1:
        log_msg(" \"");
        // The whole argument block goes between one pair of quotes, so the two texts of a get_url
        // record share it.
        while (a.more())
            log_msg("%c", a.u8());
        log_msg("\"\n");
        break;
    case 2:
        while (a.more())
            log_msg(" 0x%02X", a.u8());
        log_msg("\n");
        break;
    case 3:
        log_msg(" %d\n", a.u8());
        break;
    case 4:
        log_msg(" %d\n", a.u16());
        break;
    case 5:
        // Narrowed to 16 bits so that backward jumps print as negative: bytes F6 FF are 0xFFF6,
        // printed as -10.
        log_msg(" %d\n", static_cast<int>(static_cast<std::int16_t>(a.u16())));
        break;
    case 6:
        disasm_push_data(a);
        break;
    case 7:
        disasm_constant_pool(a);
        break;
    case 8:
        disasm_function2(a);
        break;
    default:
        break;
    }
}

// Lists one method's code from its first byte to its last in a straight line, without following
// branches. abc supplies the names and constants behind operand indexes; when it is null, process
// prints the bare numbers in their place. Each turn moves on by at least one byte, so the loop
// ends on arbitrary data.
void log_disasm_avm2(const membuf& code, const abc_def* abc)
{
    if (s_instr.size() == 0)
        build_avm2_table();
    const unsigned char* data = code.data();
    const int size = code.size();
    int i = 0;
    while (i < size)
    {
        inst_info_avm2 info;
        if (!s_instr.get(data[i], &info))
        {
            log_msg(":\tunknown opcode 0x%02X\n", data[i]);
            // The operand size of an unknown opcode is not known, so the walk moves on a single
            // byte. Operand bytes behind it may then be listed as opcodes until the two fall back
            // in step.
            ++i;
            continue;
        }
        std::printf(":\t%s\n", info.m_name);
        if (info.m_arg_formats.size() == 0)
        {
            ++i;
            continue;
        }
        i += info.process(abc, data + i, data + size);
    }
}

// Empties the ActionScript 3 opcode table. This can be done at any time between listings, since
// the next log_disasm_avm2 call fills it again.
void clear_disasm()
{
    s_instr.clear();
}

// Number of opcodes now in the table: 0 before the first ActionScript 3 listing and after
// clear_disasm.
int get_disasm_avm2_table_size()
{
    return s_instr.size();
}

} // namespace swf
