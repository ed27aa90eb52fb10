/*
 * Builds a stream of action records by chained calls, each appending its finished bytes to one
 * growing buffer. Jumps to labels go in with a zero offset and a note of where that offset sits,
 * while labels are kept as buffer positions. Taking the bytes copies the buffer and fills in the
 * offsets, so a jump may come before its label. Function and with bodies are separate assemblers
 * whose resolved bytes are appended behind their header record, so their labels are not shared
 * with the stream around them.
 */
#include "content/ActionAssembler.h"

#include "content/SwfWriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace content
{

namespace
{

std::vector<std::uint8_t> textBytes(const std::string& text, bool terminated = true)
{
    std::vector<std::uint8_t> out(text.begin(), text.end());
    if (terminated)
        out.push_back(0);
    return out;
}

// Low byte first: 0x1234 becomes 34 12.
std::vector<std::uint8_t> u16Bytes(std::uint16_t v)
{
    return {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)};
}

std::vector<std::uint8_t> u32Bytes(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>((v >> 8) & 0xFF),
            static_cast<std::uint8_t>((v >> 16) & 0xFF), static_cast<std::uint8_t>(v >> 24)};
}

void append(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

} // namespace

ActionAssembler::Item::Item(const char* text) : bytes{0}
{
    append(bytes, textBytes(text));
}

ActionAssembler::Item::Item(int value) : bytes{7}
{
    append(bytes, u32Bytes(static_cast<std::uint32_t>(value)));
}

// The double's bits are taken with memcpy and split into two words. 1.0 is 0x3FF0000000000000, so
// after the type byte come 00 00 F0 3F and then four zero bytes.
ActionAssembler::Item::Item(double value) : bytes{6}
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // The high word first, each word little-endian.
    append(bytes, u32Bytes(static_cast<std::uint32_t>(bits >> 32)));
    append(bytes, u32Bytes(static_cast<std::uint32_t>(bits)));
}

// The data is moved in before the type byte goes to the front, so the caller gives the data alone.
ActionAssembler::Item::Item(std::uint8_t type, std::vector<std::uint8_t> data) : bytes(std::move(data))
{
    bytes.insert(bytes.begin(), type);
}

ActionAssembler::Item::Item(bool value) : bytes{5, static_cast<std::uint8_t>(value ? 1 : 0)} {}

// The float's own bits are stored, not a converted number: 1.0f gives type 1 and then 00 00 80 3F.
ActionAssembler::Item ActionAssembler::f32(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return Item(1, u32Bytes(bits));
}

ActionAssembler::Item ActionAssembler::pool16(std::uint16_t index)
{
    return Item(9, u16Bytes(index));
}

ActionAssembler::Item ActionAssembler::unterminated(const std::string& text)
{
    return Item(0, textBytes(text, false));
}

ActionAssembler& ActionAssembler::op(std::uint8_t code)
{
    return raw(SwfWriter().action(code).bytes());
}

ActionAssembler& ActionAssembler::record(std::uint8_t code, const std::vector<std::uint8_t>& body)
{
    return raw(SwfWriter().action(code, body).bytes());
}

// The length is written as given and not compared with the body, which goes in whole. A reader
// trusting a wrong length will look for the next record at the wrong place.
ActionAssembler& ActionAssembler::recordDeclaring(std::uint8_t code, std::uint16_t declaredLength,
                                                  const std::vector<std::uint8_t>& body)
{
    return raw(SwfWriter().u8(code).u16(declaredLength).raw(body).bytes());
}

// The other emitters end here, so m_bytes.size() is the position of the next record, which label()
// and jumpTo() rely on.
ActionAssembler& ActionAssembler::raw(const std::vector<std::uint8_t>& bytes)
{
    append(m_bytes, bytes);
    return *this;
}

// All the items share one Push record in list order, so the last one ends on top of the stack.
ActionAssembler& ActionAssembler::push(std::initializer_list<Item> items)
{
    std::vector<std::uint8_t> body;
    for (const Item& item : items)
        append(body, item.bytes);
    return record(act::Push, body);
}

ActionAssembler& ActionAssembler::constantPool(const std::vector<std::string>& strings, int declaredCount)
{
    // A declared count replaces only the number written in front. With two strings and a count of
    // 5 the body says 5 but still holds two strings, and the record's length matches the real
    // body.
    const int count = declaredCount < 0 ? static_cast<int>(strings.size()) : declaredCount;
    std::vector<std::uint8_t> body = u16Bytes(static_cast<std::uint16_t>(count));
    for (const std::string& s : strings)
        append(body, textBytes(s));
    return record(act::ConstantPool, body);
}

ActionAssembler& ActionAssembler::storeRegister(std::uint8_t n)
{
    return record(act::StoreRegister, {n});
}

// Marks the position of whatever is appended next. If a name is used twice, bytes() takes the
// first.
ActionAssembler& ActionAssembler::label(const std::string& name)
{
    m_labels.emplace_back(name, m_bytes.size());
    return *this;
}

ActionAssembler& ActionAssembler::jumpTo(std::uint8_t code, const std::string& label)
{
    record(code, {0, 0});
    // The offset is the last two bytes of the record just written, so both positions must be read
    // after record(). For a jump at the start of the stream the record is 5 bytes long, giving
    // offsetAt 3 and from 5.
    m_fixups.push_back({m_bytes.size() - 2, m_bytes.size(), label});
    return *this;
}

ActionAssembler& ActionAssembler::jump(const std::string& label)
{
    return jumpTo(act::Jump, label);
}

ActionAssembler& ActionAssembler::branchIfTrue(const std::string& label)
{
    return jumpTo(act::If, label);
}

// The offset is written as it stands, with no fixup. Since a jump record is 5 bytes long, -5 (FB
// FF) jumps back to the jump itself.
ActionAssembler& ActionAssembler::jumpBy(std::int16_t offset)
{
    return record(act::Jump, u16Bytes(static_cast<std::uint16_t>(offset)));
}

ActionAssembler& ActionAssembler::branchIfTrueBy(std::int16_t offset)
{
    return record(act::If, u16Bytes(static_cast<std::uint16_t>(offset)));
}

ActionAssembler& ActionAssembler::with(const ActionAssembler& block)
{
    // The block's jumps are resolved here. They stay right after the copy because they are
    // relative and both ends lie in the block.
    const std::vector<std::uint8_t> body = block.bytes();
    withSize(static_cast<std::uint16_t>(body.size()));
    return raw(body);
}

ActionAssembler& ActionAssembler::withSize(std::uint16_t blockSize)
{
    return record(act::With, u16Bytes(blockSize));
}

// The record's own length covers the name, the parameters and the code size, but not the code,
// which follows as plain bytes. The size must fit 16 bits.
ActionAssembler& ActionAssembler::defineFunction(const std::string& name, const std::vector<std::string>& params,
                                                 const ActionAssembler& body)
{
    const std::vector<std::uint8_t> code = body.bytes();
    std::vector<std::uint8_t> fields = textBytes(name);
    append(fields, u16Bytes(static_cast<std::uint16_t>(params.size())));
    for (const std::string& p : params)
        append(fields, textBytes(p));
    append(fields, u16Bytes(static_cast<std::uint16_t>(code.size())));
    record(act::DefineFunction, fields);
    return raw(code);
}

// Differs from defineFunction() in the register count and flags before the parameters, and in the
// register number in front of each parameter name.
ActionAssembler& ActionAssembler::defineFunction2(const std::string& name, std::uint8_t registerCount,
                                                  std::uint16_t flags, const std::vector<Param>& params,
                                                  const ActionAssembler& body)
{
    const std::vector<std::uint8_t> code = body.bytes();
    std::vector<std::uint8_t> fields = textBytes(name);
    append(fields, u16Bytes(static_cast<std::uint16_t>(params.size())));
    fields.push_back(registerCount);
    append(fields, u16Bytes(flags));
    for (const Param& p : params)
    {
        fields.push_back(p.reg);
        append(fields, textBytes(p.name));
    }
    append(fields, u16Bytes(static_cast<std::uint16_t>(code.size())));
    record(act::DefineFunction2, fields);
    return raw(code);
}

ActionAssembler& ActionAssembler::gotoFrame(std::uint16_t frame)
{
    return record(act::GotoFrame, u16Bytes(frame));
}

ActionAssembler& ActionAssembler::gotoLabel(const std::string& label)
{
    return record(act::GotoLabel, textBytes(label));
}

ActionAssembler& ActionAssembler::getUrl(const std::string& url, const std::string& target)
{
    std::vector<std::uint8_t> body = textBytes(url);
    append(body, textBytes(target));
    return record(act::GetURL, body);
}

ActionAssembler& ActionAssembler::setTarget(const std::string& path)
{
    return record(act::SetTarget, textBytes(path));
}

ActionAssembler& ActionAssembler::gotoFrame2(std::uint8_t flags)
{
    return record(act::GotoFrame2, {flags});
}

ActionAssembler& ActionAssembler::getUrl2(std::uint8_t flags)
{
    return record(act::GetURL2, {flags});
}

ActionAssembler& ActionAssembler::waitForFrame2(std::uint8_t skip)
{
    return record(act::WaitForFrame2, {skip});
}

std::vector<std::uint8_t> ActionAssembler::bytes() const
{
    // Patching a copy leaves the zero offsets in m_bytes, so more can be appended and the bytes
    // taken again.
    std::vector<std::uint8_t> out = m_bytes;
    for (const Fixup& f : m_fixups)
    {
        bool found = false;
        for (const auto& l : m_labels)
        {
            if (l.first != f.label)
                continue;
            // Counted from the record after the jump: with from at 5, a label at 12 gives 7 (07
            // 00) and a label at 0 gives -5 (FB FF). The distance must fit a signed 16-bit number.
            const long offset = static_cast<long>(l.second) - static_cast<long>(f.from);
            const std::uint16_t raw = static_cast<std::uint16_t>(static_cast<std::int16_t>(offset));
            out[f.offsetAt] = static_cast<std::uint8_t>(raw & 0xFF);
            out[f.offsetAt + 1] = static_cast<std::uint8_t>(raw >> 8);
            found = true;
            break;
        }
        // Labels of an enclosing or nested assembler are not found here; a jump has to stay within
        // its own assembler.
        if (!found)
        {
            std::fprintf(stderr, "ActionAssembler: no label '%s'\n", f.label.c_str());
            std::abort();
        }
    }
    return out;
}

} // namespace content
