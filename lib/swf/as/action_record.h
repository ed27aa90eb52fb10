// The walker over ActionScript 1/2 byte code that the interpreter and the
// disassembler share: where one action record's operands begin, how many
// bytes it declares and where the next record starts. A code below 0x80 is
// one byte; from 0x80 on a 16-bit little-endian length and that many operand
// bytes follow.
#pragma once

namespace swf
{

struct action_record
{
    int code;
    // Offset of the first operand byte.
    int operands;
    // Operand bytes the record declares (0 for a one-byte code).
    int length;
    // Offset of the record after it: operands + length.
    int next;
};

// Decodes the record at pc of bytes whose usable part ends at end (pc below
// end). True when the whole record, operands included, lies before end;
// false when its length bytes or its operands would run past it (a cut
// length reads as 0).
inline bool decode_action_record(const unsigned char* bytes, int pc, int end, action_record* out)
{
    out->code = bytes[pc];
    if (out->code < 0x80)
    {
        out->operands = pc + 1;
        out->length = 0;
        out->next = pc + 1;
        return true;
    }
    out->operands = pc + 3;
    if (end - pc < 3)
    {
        out->length = 0;
        out->next = pc + 3;
        return false;
    }
    out->length = bytes[pc + 1] | (bytes[pc + 2] << 8);
    out->next = out->operands + out->length;
    return out->next <= end;
}

} // namespace swf
