// Assembles ActionScript 1/2 action records (the menu movie's scripts and
// the player's tests), each written through
// SwfWriter::action: one-byte actions, long actions with any body or any
// declared length (wrong ones too), typed push items (doubles high word
// first), constant pools that promise more strings than they hold, jumps to
// labels resolved when the bytes are taken, and function and with bodies
// assembled on their own.
//
//     ActionAssembler a;
//     a.push({"x", 3}).op(act::SetVariable)
//      .label("loop").push({"x"}).op(act::GetVariable).branchIfTrue("done")
//      .jump("loop").label("done").end();
//     SwfWriter().doAction(a.bytes());
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace content
{

// Action codes.
namespace act
{
constexpr std::uint8_t End = 0x00, NextFrame = 0x04, PrevFrame = 0x05, Play = 0x06, Stop = 0x07,
                       ToggleQuality = 0x08, StopSounds = 0x09, Add = 0x0A, Subtract = 0x0B, Multiply = 0x0C,
                       Divide = 0x0D, Equals = 0x0E, Less = 0x0F, And = 0x10, Or = 0x11, Not = 0x12,
                       StringEquals = 0x13, StringLength = 0x14, StringExtract = 0x15, Pop = 0x17, ToInteger = 0x18,
                       GetVariable = 0x1C, SetVariable = 0x1D, SetTarget2 = 0x20, StringAdd = 0x21,
                       GetProperty = 0x22, SetProperty = 0x23, CloneSprite = 0x24, RemoveSprite = 0x25, Trace = 0x26,
                       StartDrag = 0x27, EndDrag = 0x28, StringLess = 0x29, Throw = 0x2A, CastOp = 0x2B,
                       ImplementsOp = 0x2C, RandomNumber = 0x30, MBStringLength = 0x31, CharToAscii = 0x32,
                       AsciiToChar = 0x33, GetTime = 0x34, MBStringExtract = 0x35, MBCharToAscii = 0x36,
                       MBAsciiToChar = 0x37, Delete = 0x3A, Delete2 = 0x3B, DefineLocal = 0x3C, CallFunction = 0x3D,
                       Return = 0x3E, Modulo = 0x3F, NewObject = 0x40, DefineLocal2 = 0x41, InitArray = 0x42,
                       InitObject = 0x43, TypeOf = 0x44, TargetPath = 0x45, Enumerate = 0x46, Add2 = 0x47,
                       Less2 = 0x48, Equals2 = 0x49, ToNumber = 0x4A, ToString = 0x4B, PushDuplicate = 0x4C,
                       StackSwap = 0x4D, GetMember = 0x4E, SetMember = 0x4F, Increment = 0x50, Decrement = 0x51,
                       CallMethod = 0x52, NewMethod = 0x53, InstanceOf = 0x54, Enumerate2 = 0x55, BitAnd = 0x60,
                       BitOr = 0x61, BitXor = 0x62, BitLShift = 0x63, BitRShift = 0x64, BitURShift = 0x65,
                       StrictEquals = 0x66, Greater = 0x67, StringGreater = 0x68, Extends = 0x69, GotoFrame = 0x81,
                       GetURL = 0x83, StoreRegister = 0x87, ConstantPool = 0x88, WaitForFrame = 0x8A,
                       SetTarget = 0x8B, GotoLabel = 0x8C, WaitForFrame2 = 0x8D, DefineFunction2 = 0x8E, Try = 0x8F,
                       With = 0x94, Push = 0x96, Jump = 0x99, GetURL2 = 0x9A, DefineFunction = 0x9B, If = 0x9D,
                       Call = 0x9E, GotoFrame2 = 0x9F;
} // namespace act

class ActionAssembler
{
public:
    // One push item: its type byte and data.
    struct Item
    {
        Item(const char* text);
        Item(const std::string& text) : Item(text.c_str()) {}
        // A 32-bit integer (type 7).
        Item(int value);
        // A double (type 6).
        Item(double value);
        Item(bool value);
        // Out of line: inlined where the data is a constant, GCC 12's bounds
        // check follows the vector's never-taken growth path with the sizes
        // it folded and reports a copy past the end.
        Item(std::uint8_t type, std::vector<std::uint8_t> data);

        std::vector<std::uint8_t> bytes;
    };
    static Item f32(float value);
    static Item null() { return Item(2, {}); }
    static Item undefined() { return Item(3, {}); }
    static Item reg(std::uint8_t n) { return Item(4, {n}); }
    static Item pool8(std::uint8_t index) { return Item(8, {index}); }
    static Item pool16(std::uint16_t index);
    // A string whose terminator is missing (the record ends inside it).
    static Item unterminated(const std::string& text);

    struct Param
    {
        std::uint8_t reg;
        std::string name;
    };

    // A one-byte action.
    ActionAssembler& op(std::uint8_t code);
    // A long action with the body as given, its length the body's.
    ActionAssembler& record(std::uint8_t code, const std::vector<std::uint8_t>& body = {});
    // A long action declaring any length whatever the body holds.
    ActionAssembler& recordDeclaring(std::uint8_t code, std::uint16_t declaredLength,
                                     const std::vector<std::uint8_t>& body);
    ActionAssembler& raw(const std::vector<std::uint8_t>& bytes);
    ActionAssembler& end() { return op(act::End); }

    ActionAssembler& push(std::initializer_list<Item> items);
    // The strings, the count declared (-1: their number).
    ActionAssembler& constantPool(const std::vector<std::string>& strings, int declaredCount = -1);
    ActionAssembler& storeRegister(std::uint8_t n);

    // Labels: a jump's offset counts from the record after it.
    ActionAssembler& label(const std::string& name);
    ActionAssembler& jump(const std::string& label);
    ActionAssembler& branchIfTrue(const std::string& label);
    ActionAssembler& jumpBy(std::int16_t offset);
    ActionAssembler& branchIfTrueBy(std::int16_t offset);

    // The block follows the record; the record declares its size.
    ActionAssembler& with(const ActionAssembler& block);
    ActionAssembler& withSize(std::uint16_t blockSize);
    ActionAssembler& defineFunction(const std::string& name, const std::vector<std::string>& params,
                                    const ActionAssembler& body);
    ActionAssembler& defineFunction2(const std::string& name, std::uint8_t registerCount, std::uint16_t flags,
                                     const std::vector<Param>& params, const ActionAssembler& body);

    ActionAssembler& gotoFrame(std::uint16_t frame);
    ActionAssembler& gotoLabel(const std::string& label);
    ActionAssembler& getUrl(const std::string& url, const std::string& target);
    ActionAssembler& setTarget(const std::string& path);
    ActionAssembler& gotoFrame2(std::uint8_t flags);
    ActionAssembler& getUrl2(std::uint8_t flags);
    ActionAssembler& waitForFrame2(std::uint8_t skip);

    // The bytes with every jump resolved; a jump to a missing label aborts.
    std::vector<std::uint8_t> bytes() const;
    std::size_t size() const { return m_bytes.size(); }

private:
    struct Fixup
    {
        std::size_t offsetAt; // where the 16-bit offset goes
        std::size_t from;     // the record after the jump
        std::string label;
    };
    ActionAssembler& jumpTo(std::uint8_t code, const std::string& label);

    std::vector<std::uint8_t> m_bytes;
    std::vector<std::pair<std::string, std::size_t>> m_labels;
    std::vector<Fixup> m_fixups;
};

} // namespace content
