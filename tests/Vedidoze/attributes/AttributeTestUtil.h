// Helpers of the attribute tests: an in-memory write file, readers over XML
// text, and a printer that turns values into comparable text (floats with
// nine significant digits, so -0 and 1/255 steps show).
#pragma once

#include "core/DuzAlloc.h"
#include "io/IAttributes.h"
#include "io/IReadFile.h"
#include "io/IWriteFile.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace attrtest
{

using namespace duz;

// Keeps every byte written to it, up to a capacity when one is set (as a
// disk that fills up): a write beyond it takes what still fits.
class MemoryWriteFile : public io::IWriteFile
{
public:
    MemoryWriteFile() = default;
    explicit MemoryWriteFile(size_t capacity) : Capacity(capacity), Limited(true) {}

    s32 write(const void* buffer, u32 sizeToWrite) override
    {
        size_t n = sizeToWrite;
        if (Limited)
            n = std::min(n, Capacity - std::min(Capacity, Data.size()));
        const unsigned char* p = static_cast<const unsigned char*>(buffer);
        Data.insert(Data.end(), p, p + n);
        return static_cast<s32>(n);
    }
    bool seek(s32, bool) override { return false; }
    s32 getPos() const override { return static_cast<s32>(Data.size()); }
    const c8* getFileName() const override { return "memory"; }

    // The bytes as 32-bit little-endian characters, a byte-order mark
    // dropped.
    std::wstring text() const
    {
        std::wstring out;
        for (size_t i = 0; i + 3 < Data.size(); i += 4)
        {
            const u32 c = Data[i] | Data[i + 1] << 8 | Data[i + 2] << 16 | static_cast<u32>(Data[i + 3]) << 24;
            if (out.empty() && i == 0 && c == 0xFEFF)
                continue;
            out.push_back(static_cast<wchar_t>(c));
        }
        return out;
    }

    std::vector<unsigned char> Data;
    size_t Capacity = 0;
    bool Limited = false;
};

// A wide reader over bytes (the reader copies them; the caller drops it).
inline io::IXMLReader* readerOver(const std::vector<unsigned char>& bytes)
{
    std::vector<unsigned char> copy(bytes);
    io::IReadFile* file = io::createMemoryReadFile(copy.data(), static_cast<s32>(copy.size()), "memory.xml", false);
    io::IXMLReader* reader = io::createIXMLReader(file);
    file->drop();
    return reader;
}

// A wide reader over 8-bit XML text.
inline io::IXMLReader* readerOver(const std::string& text)
{
    return readerOver(std::vector<unsigned char>(text.begin(), text.end()));
}

// ---- value printing ----

inline std::string show(f32 v)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%.9g", static_cast<double>(v));
    return buf;
}
inline std::string show(s32 v) { return std::to_string(v); }
inline std::string show(bool v) { return v ? "true" : "false"; }
inline std::string show(const core::stringc& s) { return std::string("\"") + s.c_str() + "\""; }
inline std::string show(const core::stringw& s)
{
    std::string out = "L\"";
    for (u32 i = 0; i < s.size(); ++i)
    {
        const s32 c = static_cast<s32>(s[i]);
        if (c >= 32 && c < 127)
            out += static_cast<char>(c);
        else
            out += "\\{" + std::to_string(c) + "}";
    }
    return out + "\"";
}
inline std::string show(const video::SColor& c)
{
    return "argb(" + std::to_string(c.getAlpha()) + ", " + std::to_string(c.getRed()) + ", " +
           std::to_string(c.getGreen()) + ", " + std::to_string(c.getBlue()) + ")";
}
inline std::string show(const video::SColorf& c)
{
    return "rgba(" + show(c.r) + ", " + show(c.g) + ", " + show(c.b) + ", " + show(c.a) + ")";
}
inline std::string show(const core::vector3df& v)
{
    return "(" + show(v.X) + ", " + show(v.Y) + ", " + show(v.Z) + ")";
}
inline std::string show(const core::position2di& p)
{
    return "(" + show(p.X) + ", " + show(p.Y) + ")";
}
inline std::string show(const core::recti& r)
{
    return show(r.UpperLeftCorner) + "-" + show(r.LowerRightCorner);
}
inline std::string show(const core::quaternion& q)
{
    return "q(" + show(q.X) + ", " + show(q.Y) + ", " + show(q.Z) + ", " + show(q.W) + ")";
}
inline std::string show(const core::matrix4& m)
{
    std::string out = m.getDefinitelyIdentityMatrix() ? "identity-flagged[" : "[";
    for (u32 i = 0; i < 16; ++i)
        out += (i ? " " : "") + show(m[i]);
    return out + "]";
}
inline std::string show(const core::plane3df& p)
{
    return "plane(" + show(p.Normal) + ", " + show(p.D) + ")";
}
inline std::string show(const core::aabbox3df& b)
{
    return "box(" + show(b.MinEdge) + ", " + show(b.MaxEdge) + ")";
}
inline std::string show(const core::triangle3df& t)
{
    return "tri(" + show(t.pointA) + ", " + show(t.pointB) + ", " + show(t.pointC) + ")";
}
inline std::string show(const core::line2df& l)
{
    return "line(" + show(l.start.X) + ", " + show(l.start.Y) + ", " + show(l.end.X) + ", " + show(l.end.Y) + ")";
}
inline std::string show(const core::line3df& l)
{
    return "line(" + show(l.start) + ", " + show(l.end) + ")";
}

// A matrix with the given translation (the identity's flag cleared).
inline core::matrix4 translation(f32 x, f32 y, f32 z)
{
    core::matrix4 m;
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

// The identity with its flag cleared, as every number list reports it.
inline core::matrix4 unflaggedIdentity()
{
    core::matrix4 m;
    m[0] = 1.0f;
    return m;
}

} // namespace attrtest
