#include "scene/loaders/CSTLMeshFileLoader.h"

#include "core/fast_atof.h"
#include "io/IReadFile.h"
#include "os/os.h"
#include "scene/CMeshBuffer.h"
#include "scene/SAnimatedMesh.h"
#include "scene/SMesh.h"
#include "scene/loaders/CBoundedReader.h"

#include <cstring>
#include <memory>

namespace duz
{
namespace scene
{

namespace
{

// Text form: tokens separated by any white space of the C locale. Tokens
// are matched and numbers read where they lie in the text, which ends in a
// zero byte of its own (not counted in its size), each token passed over
// once.
class StlTextTokens
{
public:
    StlTextTokens(const char* text, size_t size, size_t start) : Text(text), Size(size), Pos(start) {}

    // Space, tab, line feed, vertical tab, form feed and carriage return.
    static bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    bool atEnd() const { return Pos >= Size; }

    //! Whether the next token is word; when it is, it is passed over (and
    //! the white space that ends it), else nothing is.
    bool word(const char* w, size_t length)
    {
        skipSpace();
        if (length > Size - Pos || std::memcmp(Text + Pos, w, length) != 0)
            return false;
        const size_t after = Pos + length;
        if (after < Size && !isSpace(Text[after]))
            return false;
        Pos = after < Size ? after + 1 : after;
        return true;
    }

    template <size_t N>
    bool word(const char (&w)[N])
    {
        return word(w, N - 1);
    }

    // A token that begins with no number reads as 0; one that goes on past
    // its number ends the number there, as the white space after it does.
    core::vector3df vector()
    {
        core::vector3df v;
        v.X = number();
        v.Y = number();
        v.Z = number();
        return v;
    }

private:
    void skipSpace()
    {
        while (Pos < Size && isSpace(Text[Pos]))
            ++Pos;
    }

    f32 number()
    {
        skipSpace();
        if (Pos >= Size)
            return 0.0f;
        // The number stops at the white space, or at a zero byte inside
        // the text as at the text's own end; the rest of its token is
        // passed over.
        f32 value;
        Pos = static_cast<size_t>(core::fast_atof_move(Text + Pos, value) - Text);
        while (Pos < Size && !isSpace(Text[Pos]))
            ++Pos;
        if (Pos < Size)
            ++Pos;
        return value;
    }

    const char* Text;
    size_t Size;
    size_t Pos;
};

struct StlFacet
{
    core::vector3df normal;
    core::vector3df corners[3];
    video::SColor color;
};

// Appends facets to the mesh's last buffer, opening a new one when the
// 16-bit indices would no longer reach the next three vertices.
class StlMeshBuilder
{
public:
    explicit StlMeshBuilder(SMesh* mesh) : Mesh(mesh) { newBuffer(); }

    //! Room for this many more facets (a count the file's size vouches
    //! for), so the buffers are sized once rather than grown.
    void expect(u64 facets)
    {
        Expected = facets;
        reserve();
    }

    void add(const StlFacet& facet)
    {
        if (Buffer->Vertices.size() + 3 > CSTLMeshFileLoader::MaxVerticesPerBuffer)
        {
            newBuffer();
            reserve();
        }
        if (Expected)
            --Expected;
        const u16 base = static_cast<u16>(Buffer->Vertices.size());
        for (const core::vector3df& corner : facet.corners)
            Buffer->Vertices.push_back(
                video::S3DVertex(corner, facet.normal, facet.color, core::vector2df(0.f, 0.f)));
        for (u16 i = 0; i < 3; ++i)
            Buffer->Indices.push_back(static_cast<u16>(base + i));
    }

private:
    void newBuffer()
    {
        Buffer = DUZ_NEW CMeshBuffer<video::S3DVertex>();
        Mesh->addMeshBuffer(Buffer);
        Buffer->drop();
    }

    void reserve()
    {
        const u64 room = CSTLMeshFileLoader::MaxVerticesPerBuffer - Buffer->Vertices.size();
        const u64 want = Expected * 3 < room ? Expected * 3 : room / 3 * 3;
        const u32 size = Buffer->Vertices.size() + static_cast<u32>(want);
        if (size > Buffer->Vertices.allocated_size())
            Buffer->Vertices.reallocate(size);
        if (Buffer->Indices.size() + static_cast<u32>(want) > Buffer->Indices.allocated_size())
            Buffer->Indices.reallocate(Buffer->Indices.size() + static_cast<u32>(want));
    }

    SMesh* Mesh;
    CMeshBuffer<video::S3DVertex>* Buffer = nullptr;
    u64 Expected = 0;
};

video::SColor stlAttributeColor(u16 attribute)
{
    if (!(attribute & 0x8000))
        return video::SColor(255, 255, 255, 255);
    const u32 r = (attribute >> 10) & 0x1F;
    const u32 g = (attribute >> 5) & 0x1F;
    const u32 b = attribute & 0x1F;
    return video::SColor(255, (r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2));
}

bool stlReadVector(CBoundedReader& in, core::vector3df& v)
{
    return in.readF32(v.X) && in.readF32(v.Y) && in.readF32(v.Z);
}

bool stlReadBinary(CBoundedReader& in, StlMeshBuilder& builder)
{
    if (!in.seek(84))
        return false;
    // Records follow one another to the end; a partial record at the end
    // is no facet.
    builder.expect(static_cast<u64>(in.remaining() / 50));
    while (in.canRead(50))
    {
        StlFacet facet;
        u16 attribute = 0;
        if (!stlReadVector(in, facet.normal) || !stlReadVector(in, facet.corners[0]) ||
            !stlReadVector(in, facet.corners[1]) || !stlReadVector(in, facet.corners[2]) ||
            !in.readU16(attribute))
            return false;
        facet.color = stlAttributeColor(attribute);
        builder.add(facet);
    }
    return true;
}

// Line feeds in the bytes, eight at a time: a byte of a word XORed with
// line feeds is zero exactly where the word held one.
u64 stlCountLineFeeds(const char* bytes, size_t size)
{
    const u64 low7 = 0x7F7F7F7F7F7F7F7Full;
    u64 count = 0;
    size_t i = 0;
    for (; i + 8 <= size; i += 8)
    {
        u64 word;
        std::memcpy(&word, bytes + i, 8);
        word ^= 0x0A0A0A0A0A0A0A0Aull;
        // The top bit of each byte that is zero, and of no other.
        const u64 zero = ~(((word & low7) + low7) | word | low7);
        count += static_cast<u64>(__builtin_popcountll(zero));
    }
    for (; i < size; ++i)
        count += bytes[i] == '\n';
    return count;
}

// The text ends in a zero byte of its own, not counted in size.
bool stlReadText(const char* text, size_t size, StlMeshBuilder& builder)
{
    // The first line is "solid" and a name.
    size_t start = 0;
    while (start < size && text[start] != '\n' && text[start] != '\r')
        ++start;
    if (start < size)
        ++start;

    // A facet takes seven lines as files are written: the buffers are sized
    // once for that many (a file of other lines only grows them).
    builder.expect(stlCountLineFeeds(text + start, size - start) / 7 + 1);

    StlTextTokens tokens(text, size, start);
    while (!tokens.atEnd())
    {
        if (tokens.word("endsolid"))
            break; // a later solid in the same file is not read
        if (!tokens.word("facet") || !tokens.word("normal"))
            return false;
        StlFacet facet;
        facet.normal = tokens.vector();
        if (!tokens.word("outer") || !tokens.word("loop"))
            return false;
        for (core::vector3df& corner : facet.corners)
        {
            if (!tokens.word("vertex"))
                return false;
            corner = tokens.vector();
        }
        if (!tokens.word("endloop") || !tokens.word("endfacet"))
            return false;
        facet.color = video::SColor(255, 255, 255, 255);
        builder.add(facet);
    }
    return true;
}

} // namespace

bool CSTLMeshFileLoader::isALoadableFileExtension(const c8* filename) const
{
    return filename && std::strstr(filename, ".stl") != nullptr;
}

IAnimatedMesh* CSTLMeshFileLoader::createMesh(io::IReadFile* file)
{
    if (!file)
        return nullptr;
    const s64 fileSize = file->getSize();
    if (fileSize < 6)
    {
        os::Printer::log("STL file too small to hold a mesh", file->getFileName(), ELL_ERROR);
        return nullptr;
    }

    CBoundedReader in(file);
    u8 head[5];
    if (!in.readBytes(head, 5))
    {
        os::Printer::log("Could not read STL file", file->getFileName(), ELL_ERROR);
        return nullptr;
    }

    // A binary file is one whose size its facet count accounts for exactly,
    // whatever its header text says (many begin with "solid").
    bool binary = std::memcmp(head, "solid", 5) != 0;
    if (!binary && fileSize >= 84)
    {
        u32 facetCount = 0;
        if (in.seek(80) && in.readU32(facetCount) && 84 + 50 * static_cast<s64>(facetCount) == fileSize)
            binary = true;
    }

    SMesh* mesh = DUZ_NEW SMesh();
    bool ok;
    {
        StlMeshBuilder builder(mesh);
        if (binary)
        {
            ok = stlReadBinary(in, builder);
        }
        else
        {
            // One zero byte past the text ends its last number. (The rest
            // is not zeroed first: the read fills it or the load fails.)
            std::unique_ptr<char[]> text(new char[static_cast<size_t>(fileSize) + 1]);
            text[static_cast<size_t>(fileSize)] = 0;
            ok = in.seek(0) && in.readBytes(text.get(), fileSize) &&
                 stlReadText(text.get(), static_cast<size_t>(fileSize), builder);
        }
    }

    if (!ok)
    {
        os::Printer::log("Could not load STL file, it is cut short or not well formed", file->getFileName(),
                         ELL_ERROR);
        mesh->drop();
        return nullptr;
    }

    for (u32 i = 0; i < mesh->getMeshBufferCount(); ++i)
        mesh->getMeshBuffer(i)->recalculateBoundingBox();
    mesh->recalculateBoundingBox();

    SAnimatedMesh* animated = DUZ_NEW SAnimatedMesh();
    animated->Type = EAMT_OBJ;
    animated->addMesh(mesh);
    animated->recalculateBoundingBox();
    mesh->drop();
    return animated;
}

} // namespace scene
} // namespace duz
