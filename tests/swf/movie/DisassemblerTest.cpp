// The action disassembler: ActionScript 1/2 records, AVM2 method bodies and
// whole movies, with records and bodies that lie about their lengths.
#include "MovieTestSupport.h"

#include "as/abc_def.h"
#include "as/swf_avm2.h"
#include "base/membuf.h"
#include "movie/disasm.h"
#include "support/AbcBuilder.h"
#include "support/SwfWriter.h"

using testsupport::AbcBuilder;
using testsupport::SwfWriter;

namespace
{

typedef std::vector<std::uint8_t> ActionBytes;

// The log callback is a plain function without a user pointer, so the recorded text lives in this
// function's static. It is handed out by reference: recordDisasm appends to it, and the helpers
// and tests clear it before each run they compare.
std::string& disasmText()
{
    static std::string text;
    return text;
}

// The flag is ignored, so messages of both kinds land in one string in the order they were logged.
void recordDisasm(bool, const char* text)
{
    disasmText() += text;
}

// Two outputs have to be told apart here: arguments, headings and errors go through the log into
// disasmText(), while the AVM2 instruction names are printed on standard output.
class Disassembler : public ::testing::Test
{
protected:
    void SetUp() override
    {
        swf::reset_log();
        // Registered after the reset, so nothing the reset does to the log can take the recorder
        // away again.
        swf::register_log_callback(recordDisasm);
        disasmText().clear();
        // Empties the AVM2 instruction table, so each test starts without one and the first AVM2
        // body it disassembles fills it again.
        swf::clear_disasm();
    }
    void TearDown() override
    {
        swf::clear_disasm();
        swf::reset_log();
    }

    // One record, given exactly its bytes (a copy, so reads past them are caught).
    static std::string record(const ActionBytes& bytes)
    {
        disasmText().clear();
        std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[bytes.size()]);
        std::memcpy(copy.get(), bytes.data(), bytes.size());
        swf::log_disasm(copy.get(), copy.get() + bytes.size());
        return disasmText();
    }

    // An AVM2 body: the log lines and, apart, the names on standard output.
    static std::string avm2(const ActionBytes& code, const swf::abc_def* abc, std::string* names = nullptr)
    {
        disasmText().clear();
        swf::membuf body(code.data(), static_cast<int>(code.size()));
        ::testing::internal::CaptureStdout();
        swf::log_disasm_avm2(body, abc);
        const std::string out = ::testing::internal::GetCapturedStdout();
        if (names)
            *names = out;
        return disasmText();
    }
};

// Puts the code and, for codes from 0x80 up, a 16-bit length with its low byte first in front of
// the body: 0x81 with {12, 0} becomes 0x81, 2, 0, 12, 0.
ActionBytes actionRecord(std::uint8_t code, const ActionBytes& body)
{
    return SwfWriter().action(code, body).bytes();
}

TEST_F(Disassembler, SimpleAndUnknownActions)
{
    // Names are padded to 15 columns, and an argument on the same line follows after one more
    // space. Codes below 0x80 have no length, so the single byte is the whole record.
    EXPECT_EQ("<end>          \n", record({0x00}));
    EXPECT_EQ("stop           \n", record({0x07}));
    // The high bit of 0x85 announces a length, here 2, and both body bytes are shown raw. 0x01 on
    // the next line lacks that bit and so has no body to show.
    EXPECT_EQ("<unknown>[0x85] 0x01 0xFF\n", record({0x85, 2, 0, 0x01, 0xFF}));
    EXPECT_EQ("<unknown>[0x01]\n", record({0x01}));
    EXPECT_EQ("goto_frame      12\n", record(actionRecord(0x81, {12, 0})));
    // Jump distances are signed 16-bit numbers with the low byte first: 0xFE, 0xFF is 0xFFFE,
    // which is -2.
    EXPECT_EQ("goto            -2\n", record(actionRecord(0x99, {0xFE, 0xFF})));
    EXPECT_EQ("store_register  3\n", record(actionRecord(0x87, {3})));
    // This text has no zero byte. The end of the record closes it, and unlike a pushed text it is
    // printed without an error.
    EXPECT_EQ("get_url         \"ab\"\n", record(actionRecord(0x83, {'a', 'b'})));
    EXPECT_EQ("wait_for_frame  0x05 0x06\n", record(actionRecord(0x8A, {5, 6})));
}

// One record can push many values, each a type byte followed by that type's operand. The double is
// 0x40090000 followed by a zero low half: exponent 1, mantissa 1.5625, so 3.125.
TEST_F(Disassembler, PushDataOfEveryType)
{
    SwfWriter w;
    w.u8(0).stringz("hi");
    w.u8(1).f32(1.5f);
    // Two values, not one with an operand: types 2 and 3 consist of their type byte alone and
    // print as NULL and undef.
    w.u8(2).u8(3);
    w.u8(4).u8(7);
    w.u8(5).u8(1);
    // A double with its high half first.
    w.u8(6).u32(0x40090000).u32(0);
    w.u8(7).s32(-5);
    w.u8(8).u8(9);
    // Type 8 has a one-byte index, type 9 a 16-bit one, which 300 needs.
    w.u8(9).u16(300);
    // An unknown type leaves only its indent, with no text and no newline, so the expected output
    // ends in two tabs.
    w.u8(42);
    EXPECT_EQ("push_data      \n"
              "\t\t\"hi\"\n"
              "\t\t(float) 1.500000\n"
              "\t\tNULL\n"
              "\t\tundef\n"
              "\t\treg[7]\n"
              "\t\tbool(1)\n"
              "\t\t(double) 3.125000\n"
              "\t\t(int) -5\n"
              "\t\tdict_lookup[9]\n"
              "\t\tdict_lookup_lg[300]\n"
              "\t\t",
              record(actionRecord(0x96, w.bytes())));
}

TEST_F(Disassembler, TextsStopAtTheRecordsLength)
{
    // A pushed text without its zero byte, then bytes after the record.
    ActionBytes push = actionRecord(0x96, {0, 'a', 'b'});
    // The length was fixed at 3 when the record was built. The two extra bytes lie inside the
    // buffer, so a reader guided by the buffer's end would print "abc" and find a terminator.
    push.push_back('c');
    push.push_back(0);
    EXPECT_EQ("push_data      \n\t\t\"ab<disasm error -- length exceeded>\n", record(push));

    // A constant pool announcing three texts in room for one and a half.
    ActionBytes pool = actionRecord(0x88, {3, 0, 'x', 0, 'y', 'z'});
    // The length stays 6: the count, "x" with its zero byte, and "yz" without one. The 'w' must
    // not appear, and the third text is not begun once the second has run out.
    pool.push_back('w');
    EXPECT_EQ("decl_dict       [3]\n\t\t\"x\"\n\t\t\"yz<disasm error -- length exceeded>\n", record(pool));

    // A record declaring more bytes than it is given is cut at its end.
    EXPECT_EQ("get_url         \"ab\"\n", record({0x83, 200, 0, 'a', 'b'}));
    // The high bit promises a length, but the data ends after the code. The record is shown with
    // an empty body.
    EXPECT_EQ("<unknown>[0xA0]\n", record({0xA0}));
}

TEST_F(Disassembler, DefineFunction2)
{
    SwfWriter w;
    // Two arguments, four registers and the flags 0x01A5, in binary 1 1010 0101. The nine flags
    // are printed from bit 8 down to bit 0: 1, 1, 0, 1, 0, 0, 1, 0, 1.
    w.stringz("f").u16(2).u8(4).u16(0x01A5);
    // Each argument is a register number followed by its name. The code length comes after the
    // last argument, so it is found only if the whole list was walked correctly.
    w.u8(1).stringz("a").u8(2).stringz("b");
    w.u16(17);
    EXPECT_EQ("function2      \n\t\tname = 'f', arg_count = 2, reg_count = 4\n"
              "\t\t        pg = 1\n\t\t        pp = 1\n\t\t        pr = 0\n\t\tss = 1, ps = 0\n"
              "\t\tsa = 0, pa = 1\n\t\tst = 0, pt = 1\n"
              "\t\targ[0] - reg[1] - 'a'\n\t\targ[1] - reg[2] - 'b'\n"
              "\t\tfunction length = 17\n",
              record(actionRecord(0x8E, w.bytes())));

    // 65535 arguments announced in a record holding none: the list stops.
    const std::string cut = record(actionRecord(0x8E, SwfWriter().stringz("g").u16(65535).u8(0).u16(0).bytes()));
    EXPECT_EQ(std::string::npos, cut.find("arg[0]"));
    // The record ends after the flags, so there is no code length to read either. It is printed as
    // 0 and the report is still completed.
    EXPECT_NE(std::string::npos, cut.find("function length = 0"));
}

// The format stores seven bits per byte, lowest first, and a set high bit says that another byte
// follows. The function returns how many bytes it used and writes the number to its first
// argument.
TEST_F(Disassembler, ReadVu30)
{
    struct Vu30Case
    {
        ActionBytes bytes;
        int value;
        int used;
    };
    // 0x80, 0x01 is 0 + (1 << 7) = 128. Four 0xFF bytes give 28 set bits and 0x0F four more, which
    // as an int is -1. Reading stops after five bytes even if the fifth has its high bit set, so
    // the sixth byte of the fourth case stays unread.
    const Vu30Case cases[] = {
        {{0x7F}, 127, 1},
        {{0x80, 0x01}, 128, 2},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, -1, 5},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, -1, 5},
        {{0x81, 0x80}, 1, 2}, // cut by the end: what was there
        {{}, 0, 0},
    };
    for (const Vu30Case& c : cases)
    {
        // The extra byte keeps the block from being empty; the end handed to read_vu30 leaves it
        // out.
        std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[c.bytes.size() + 1]);
        // data() of an empty vector may be null, which memcpy does not accept even for zero bytes.
        if (!c.bytes.empty())
            std::memcpy(copy.get(), c.bytes.data(), c.bytes.size());
        // A value no case expects, so the empty input also proves that the result is written and
        // not left as it was.
        int value = 99;
        EXPECT_EQ(c.used, swf::read_vu30(value, copy.get(), copy.get() + c.bytes.size()));
        EXPECT_EQ(c.value, value);
    }
}

// Fills the pools by hand, without parsing a block. Apart from the methods, entry 0 of each pool
// is a filler and the usable entry is 1; the strings also have 2. The caller takes ownership and
// must put the result in a smart_ptr at once.
swf::abc_def* poolsFixture()
{
    swf::abc_def* abc = new swf::abc_def(nullptr);
    abc->m_string.push_back("");
    abc->m_string.push_back("width");
    abc->m_string.push_back("flash.display");
    abc->m_integer.push_back(0);
    abc->m_integer.push_back(-70000);
    abc->m_uinteger.push_back(0);
    abc->m_uinteger.push_back(4000000000u);
    abc->m_double.push_back(0.0);
    abc->m_double.push_back(2.5);
    swf::namespac ns;
    ns.m_name = 2;
    abc->m_namespace.push_back(swf::namespac());
    abc->m_namespace.push_back(ns);
    swf::multiname mn;
    mn.m_name = 1;
    abc->m_multiname.push_back(swf::multiname());
    abc->m_multiname.push_back(mn);
    // Methods have no filler entry: index 0 is a real method, named by string 1, and index 1 is
    // already out of range.
    swf::smart_ptr<swf::as_3_function> method = new swf::as_3_function(abc, 0, nullptr);
    method->m_info.m_name = 1;
    abc->m_method.push_back(method);
    return abc;
}

TEST_F(Disassembler, Avm2Arguments)
{
    swf::smart_ptr<swf::abc_def> abc = poolsFixture();
    std::string names;
    // A multiname index outside the pool, 5 here, is reported as a runtime name and not as a bad
    // index. The byte 0xFF after 0x24 prints unsigned as 255, while the three bytes 0xFC, 0xFF,
    // 0xFF form a signed 24-bit offset of -4.
    const std::string log = avm2({0x66, 0x01, 0x66, 0x05, 0x31, 0x01, 0x2D, 0x01, 0x2E, 0x01, 0x2F, 0x01, 0x2C, 0x02,
                                  0x40, 0x00, 0x24, 0xFF, 0x10, 0xFC, 0xFF, 0xFF, 0x47, 0xFE},
                                 abc.get_ptr(), &names);
    EXPECT_EQ("\t\tmultiname: width\n"
              "\t\tmultiname: runtime 5\n"
              "\t\tnamespace: flash.display\n"
              "\t\tvalue: -70000\n"
              "\t\tvalue: 4000000000i\n"
              "\t\tvalue: 2.500000\n"
              "\t\tstring: flash.display\n"
              "\t\tfunction: width\n"
              "\t\tvalue: 255\n"
              "\t\toffset: -4\n"
              ":\tunknown opcode 0xFE\n",
              log);
    // Eleven names for twelve instructions: the unknown opcode 0xFE is reported in the log
    // instead.
    EXPECT_EQ(":\tgetproperty\n:\tgetproperty\n:\tpushnamespace\n:\tpushint\n:\tpushuint\n:\tpushdouble\n"
              ":\tpushstring\n:\tnewfunction\n:\tpushbyte\n:\tjump\n:\treturnvoid\n",
              names);
    // The table is filled as a whole on first use, however few opcodes the body contains.
    EXPECT_EQ(141, swf::get_disasm_avm2_table_size());
}

TEST_F(Disassembler, Avm2BadIndicesAndShortBodies)
{
    swf::smart_ptr<swf::abc_def> abc = poolsFixture();
    // Function index 1 is the tightest case, just past the single method at 0. After each bad
    // index the following instruction is still decoded, since the index itself was read in full.
    EXPECT_EQ("\t\tstring: <bad index 9>\n"
              "\t\tvalue: <bad index 3>\n"
              "\t\tnamespace: <bad index 7>\n"
              "\t\tfunction: <bad index 1>\n",
              avm2({0x2C, 0x09, 0x2D, 0x03, 0x31, 0x07, 0x40, 0x01}, abc.get_ptr()));
    // Without pools at all.
    EXPECT_EQ("\t\tstring: <bad index 1>\n\t\tmultiname: runtime 1\n", avm2({0x2C, 0x01, 0x66, 0x01}, nullptr));
    // Arguments running past the end of the body.
    EXPECT_EQ("\t\t<argument runs past the end of the code>\n", avm2({0x10, 0x01}, abc.get_ptr()));
    // The byte 0x81 says that another follows, but the body ends. read_vu30 alone would return 1
    // for this; the disassembler reports the cut instead of looking up string 1.
    EXPECT_EQ("\t\t<argument runs past the end of the code>\n", avm2({0x2C, 0x81}, abc.get_ptr()));
    // The default offset 1 is complete. The count that follows has all 32 bits set, and only two
    // bytes remain, too few for one three-byte offset, so the error replaces the list.
    EXPECT_EQ("\t\tdefault offset: 1\n\t\t<argument runs past the end of the code>\n",
              avm2({0x1B, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x02, 0x00}, abc.get_ptr()));
}

TEST_F(Disassembler, LookupswitchOfCountZero)
{
    // The count of a lookupswitch is one less than the number of its offsets, so a count of 0
    // still has one: 0xFD, 0xFF, 0xFF, which is -3.
    EXPECT_EQ("\t\tdefault offset: 6\n\t\toffset 0: -3\n",
              avm2({0x1B, 0x06, 0x00, 0x00, 0x00, 0xFD, 0xFF, 0xFF}, nullptr));
    // One instruction with four arguments of mixed kinds. The second is a string index, which
    // cannot be resolved without pools, and the two after it are still read.
    EXPECT_EQ("\t\tvalue: 1\n\t\tstring: <bad index 2>\n\t\tvalue: 3\n\t\tvalue: 4\n",
              avm2({0xEF, 0x01, 0x02, 0x03, 0x04}, nullptr));
}

TEST_F(Disassembler, ClearTwice)
{
    swf::clear_disasm();
    swf::clear_disasm();
    // Asking for the size does not build the table; only disassembling does.
    EXPECT_EQ(0, swf::get_disasm_avm2_table_size());
    avm2({0x47}, nullptr);
    EXPECT_EQ(141, swf::get_disasm_avm2_table_size());
    swf::clear_disasm();
    swf::clear_disasm();
    EXPECT_EQ(0, swf::get_disasm_avm2_table_size());
    avm2({0x47}, nullptr);
    EXPECT_EQ(141, swf::get_disasm_avm2_table_size());
}

TEST_F(Disassembler, InstructionInfoKeepsFormatsUpToTheEnd)
{
    swf::inst_info_avm2 none("nop", swf::ARG_END);
    EXPECT_EQ(0, none.m_arg_formats.size());
    swf::inst_info_avm2 two("callproperty", swf::ARG_MULTINAME, swf::ARG_COUNT, swf::ARG_END);
    // Stops the test on failure, because the next line indexes the second format. ARG_END closes
    // the list and is not stored in it.
    ASSERT_EQ(2, two.m_arg_formats.size());
    EXPECT_EQ(swf::ARG_COUNT, two.m_arg_formats[1]);
    const std::uint8_t code[] = {0x46, 0x80, 0x01, 0x03};
    // process starts at the opcode and returns the length of the whole instruction: one byte for
    // the opcode, two for the index 128 and one for the count, 4 in all.
    EXPECT_EQ(4, two.process(nullptr, code, code + 4));
    EXPECT_EQ("\t\tmultiname: runtime 128\n\t\tcount: 3\n", disasmText());
}

TEST_F(Disassembler, WholeMovieWithSprites)
{
    SwfWriter w;
    ActionBytes frameActions = SwfWriter().action(0x07).action(0x81, {2, 0}).action(0x00).bytes();
    w.doAction(frameActions).showFrame();
    // The sprite has its own timeline and counts from frame 0. Its showFrame must not advance the
    // main one, which is why the init action after it is reported in frame 1 and not 2.
    w.defineSprite(5, 1, SwfWriter().doAction(SwfWriter().action(0x06).action(0x00).bytes()).showFrame().end().bytes());
    w.doInitAction(5, SwfWriter().action(0x04).action(0x00).bytes());
    w.showFrame().end();
    // The same records, plain and then zlib-compressed, have to give the same text.
    for (const char* signature : {"FWS", "CWS"})
    {
        SwfWriter::Movie header;
        header.signature = signature;
        std::vector<std::uint8_t> movie = SwfWriter::movie(w.bytes(), header);
        disasmText().clear();
        swf::ev_file file(swf::ev_file::memory_buffer, static_cast<int>(movie.size()), movie.data());
        EXPECT_TRUE(swf::log_disasm_movie(&file));
        EXPECT_EQ("DoAction, frame 0:\n\tstop           \n\tgoto_frame      2\n\t<end>          \n"
                  "DoAction, sprite 5, frame 0:\n\tplay           \n\t<end>          \n"
                  "DoInitAction for sprite 5, frame 1:\n\tnext_frame     \n\t<end>          \n",
                  disasmText());
    }
    // Eight bytes are enough for the fixed part of a header, so it is the signature that fails.
    std::vector<std::uint8_t> junk{'X', 'Y', 'Z', 1, 2, 3, 4, 5};
    swf::ev_file file(swf::ev_file::memory_buffer, 8, junk.data());
    EXPECT_FALSE(swf::log_disasm_movie(&file));
}

// Every method of a DoABC block, named, with its instructions: the names
// on standard output, their arguments in the log.
TEST_F(Disassembler, WholeMovieWithAnAbcBlock)
{
    AbcBuilder abc;
    // The indices are placed in the code below as single bytes, which is a valid encoding only
    // while they stay below 128.
    const std::uint8_t width = static_cast<std::uint8_t>(abc.qname("", "width"));
    const std::uint8_t text = static_cast<std::uint8_t>(abc.string("hi"));
    const std::uint32_t ctor = abc.method("Hero", {0xD0, 0x30, 0x60, width, 0x2C, text, 0x24, 0xFE, 0x47});
    abc.method("run", {0x47});
    // A method without code still gets its heading in the log but adds no instruction names.
    AbcBuilder::Method bodiless;
    bodiless.name = abc.string("later");
    abc.methods.push_back(bodiless);
    abc.addClass("game", "Hero", ctor);
    SwfWriter w;
    // The second block is only two bytes long. It is reported under frame 1, after one showFrame,
    // and the movie as a whole still counts as disassembled.
    w.doABC("classes", abc.bytes()).showFrame().doABC("short", {0x10, 0x00}).showFrame().end();
    std::vector<std::uint8_t> movie = SwfWriter::movie(w.bytes());
    disasmText().clear();
    swf::ev_file file(swf::ev_file::memory_buffer, static_cast<int>(movie.size()), movie.data());
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(swf::log_disasm_movie(&file));
    const std::string names = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ("DoABC 'classes', frame 0:\n"
              "method 0 'Hero':\n"
              "\t\tmultiname: width\n"
              "\t\tstring: hi\n"
              "\t\tvalue: 254\n"
              "method 1 'run':\n"
              "method 2 'later':\n"
              "DoABC 'short', frame 1:\n"
              "abc: the block runs short of its tables (2 bytes)\n",
              disasmText());
    // The two returnvoid lines belong to 'Hero' and 'run'. Neither adds an argument line to the
    // log, so there 'run' shows only its heading.
    EXPECT_EQ(":\tgetlocal_0\n:\tpushscope\n:\tgetlex\n:\tpushstring\n:\tpushbyte\n:\treturnvoid\n"
              ":\treturnvoid\n",
              names);
}

} // namespace
