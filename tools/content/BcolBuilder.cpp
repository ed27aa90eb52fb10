/*
 * Lays out a document as one flat binary image of fixed-size records that point at each other. The
 * builder grows a body buffer and works in offsets into it, which stay valid when the buffer
 * moves. A pointer is first noted as a pair of field and target, and its field stays zero until
 * the end. write() reserves the root and the library arrays, and the other writers fill records
 * their caller has reserved, reserving more for what hangs below. Finally finish() puts a header
 * and a table of pointer positions before the body and turns the noted pairs into offsets from the
 * start of the image, which can still be patched afterwards.
 */
#include "content/BcolBuilder.h"

#include "content/ByteWriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace content
{

// The position counts from the start of the whole image, so a body offset needs bodyStart added
// first.
std::uint32_t BcolImage::u32At(std::size_t at) const
{
    if (at + 4 > bytes.size())
    {
        std::fprintf(stderr, "BcolImage: read past the end at %zu\n", at);
        std::abort();
    }
    // The top byte is widened to unsigned before the shift, because a byte of 0x80 or more shifted
    // by 24 as an int would run into the sign bit.
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// Overwrites four bytes in place, low byte first, and does not grow the image. finish() uses it to
// fill in the pointers.
void BcolImage::patchU32(std::size_t at, std::uint32_t v)
{
    if (at + 4 > bytes.size())
    {
        std::fprintf(stderr, "BcolImage: patch past the end at %zu\n", at);
        std::abort();
    }
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void BcolImage::patchU16(std::size_t at, std::uint16_t v)
{
    if (at + 2 > bytes.size())
    {
        std::fprintf(stderr, "BcolImage: patch past the end at %zu\n", at);
        std::abort();
    }
    bytes[at] = static_cast<std::uint8_t>(v);
    bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Reserves zeroed space at the end of the body and returns its offset, a multiple of 4. With 13
// bytes in the body, alloc(8) pads to 16, returns 16 and leaves 24. The writers rely on the zeros:
// a field they skip reads as 0 and a pointer they do not link reads as null.
std::size_t BcolBuilder::alloc(std::size_t bytes)
{
    while (m_body.size() % 4)
        m_body.push_back(0);
    const std::size_t at = m_body.size();
    m_body.resize(at + bytes, 0);
    return at;
}

// Writes into space that alloc() has already reserved; a position beyond it aborts instead of
// growing the body.
void BcolBuilder::putU32(std::size_t pos, std::uint32_t v)
{
    if (pos + 4 > m_body.size())
    {
        std::fprintf(stderr, "BcolBuilder: write past the end at %zu\n", pos);
        std::abort();
    }
    for (int i = 0; i < 4; ++i)
        m_body[pos + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void BcolBuilder::putF32(std::size_t pos, float v)
{
    // Copies the float's bits unchanged, so that negative zero and NaN patterns survive.
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    putU32(pos, bits);
}

void BcolBuilder::putU8(std::size_t pos, std::uint8_t v)
{
    if (pos >= m_body.size())
        std::abort();
    m_body[pos] = v;
}

// Both arguments are body offsets. Nothing is written into the body here; finish() fills the field
// at pos with the target's place in the image.
void BcolBuilder::link(std::size_t pos, std::size_t target) { m_links.emplace_back(pos, target); }

// Stores the text with its terminating zero. Equal strings are not shared: two calls store two
// copies.
std::size_t BcolBuilder::string(const std::string& s)
{
    const std::size_t at = alloc(s.size() + 1);
    std::memcpy(m_body.data() + at, s.c_str(), s.size() + 1);
    return at;
}

// Fills a count at pos and a pointer at pos + 4, and returns the offset of the first record. A
// count of zero or less is still written, but the pointer stays null and the returned 0 is no
// usable position; callers loop over the same count and so never touch it.
std::size_t BcolBuilder::array(std::size_t pos, std::int32_t count, std::size_t recordSize)
{
    putS32(pos, count);
    if (count <= 0)
        return 0;
    const std::size_t first = alloc(static_cast<std::size_t>(count) * recordSize);
    link(pos + 4, first);
    return first;
}

BcolImage BcolBuilder::finish() const
{
    BcolImage image;
    // Two entries on top of the links stand for the pointers inside the header itself. With three
    // links there are 5 entries, and the body starts at 32 + 4 * 5 = 52.
    image.entryCount = static_cast<std::uint32_t>(2 + m_links.size());
    image.bodyStart = 32 + 4 * image.entryCount;
    const std::uint32_t base = image.bodyStart;

    ByteWriter w;
    // These words and the root pointer below make exactly 32 bytes, which is why the table starts
    // at 32. The 32 written at position 20 is the table's own position, and the root pointer lands
    // at position 28.
    w.text("BRES").u16(0).u16(0).u32(32).u32(0).u32(image.entryCount).u32(32).u32(0);
    w.u32(base + static_cast<std::uint32_t>(m_root));
    // The positions of the two header pointers, followed by the position of each linked field. The
    // table says where pointers are, not what they point to.
    w.u32(20).u32(28);
    for (const auto& l : m_links)
        w.u32(base + static_cast<std::uint32_t>(l.first));
    w.bytes(m_body);
    image.bytes = w.take();
    // The copy keeps body offsets, without bodyStart.
    image.links = m_links;
    // The fields can be filled only once the body is in the image. As bodyStart is a multiple of
    // 4, records aligned in the body stay aligned in the image. If a field was linked twice, the
    // later link wins.
    for (const auto& l : m_links)
        image.patchU32(base + l.first, base + static_cast<std::uint32_t>(l.second));
    return image;
}

// Fills an 8-byte slot with the type and a pointer to a record whose size and layout depend on
// that type.
void BcolBuilder::writeInstance(std::size_t pos, const BcolInstanceDesc& inst)
{
    putU32(pos, inst.type);
    std::size_t rec = 0;
    switch (inst.type)
    {
    case 2:  // controller
    case 3:  // geometry
    case 9:  // emitter
    case 11: // modular skin
    {
        // The emitter's record is 8 bytes longer, for the count and pointer of its force URLs at
        // 24.
        rec = alloc(inst.type == 9 ? 32 : 24);
        if (inst.type == 3 && !inst.file.empty())
            putString(rec, inst.file);
        // For type 11 the word at 4 is the pointer to the categories, which writeModularSkin()
        // sets, so a URL must not be put there.
        if (inst.type != 11)
            putString(rec + 4, inst.url);
        // Binding records are 20 bytes: file, URL and index, with the last two words left zero. An
        // empty file name leaves its field null.
        const std::size_t first = array(rec + 12, static_cast<std::int32_t>(inst.bindings.size()), 20);
        for (std::size_t i = 0; i < inst.bindings.size(); ++i)
        {
            const auto& b = inst.bindings[i];
            const std::size_t at = first + 20 * i;
            if (!b.file.empty())
                putString(at, b.file);
            putString(at + 4, b.url);
            putS32(at + 8, b.index);
        }
        putS32(rec + 20, inst.renderingLayer);
        if (inst.type == 11)
            writeModularSkin(rec, inst.modularSkin);
        if (inst.type == 9)
        {
            const std::size_t urls = array(rec + 24, static_cast<std::int32_t>(inst.forceUrls.size()), 4);
            for (std::size_t i = 0; i < inst.forceUrls.size(); ++i)
                putString(urls + 4 * i, inst.forceUrls[i]);
        }
        break;
    }
    // Other types get a short record with a zero word and the URL.
    default:
        rec = alloc(8);
        putString(rec + 4, inst.url);
        break;
    }
    link(pos + 4, rec);
}

// Fills an 80-byte record and recurses through the children. The size must match the stride used
// for node arrays here and in write().
void BcolBuilder::writeNode(std::size_t pos, const BcolNodeDesc& node)
{
    putString(pos, node.id);
    putString(pos + 4, node.name);
    putString(pos + 8, node.scopeId);
    for (int i = 0; i < 3; ++i)
        putF32(pos + 12 + 4 * i, node.position[i]);
    for (int i = 0; i < 4; ++i)
        putF32(pos + 24 + 4 * i, node.rotation[i]);
    for (int i = 0; i < 3; ++i)
        putF32(pos + 40 + 4 * i, node.scale[i]);
    putS32(pos + 52, node.visibility);
    // The whole array of children is reserved before any child is written, so siblings lie side by
    // side while their own data goes further back in the body.
    const std::size_t children = array(pos + 56, static_cast<std::int32_t>(node.children.size()), 80);
    const std::size_t instances = array(pos + 64, static_cast<std::int32_t>(node.instances.size()), 8);
    for (std::size_t i = 0; i < node.instances.size(); ++i)
        writeInstance(instances + 8 * i, node.instances[i]);
    if (node.hasUserProperty)
    {
        // The property is reached through two pointers: the node points at a one-word record,
        // which holds the string's pointer. The flag decides whether the record exists, so an
        // empty property differs from none.
        const std::size_t prop = alloc(4);
        putString(prop, node.userProperty);
        link(pos + 72, prop);
    }
    if (node.billboard)
    {
        // Two words, then the facing axis at 8 to 19 and the up axis at 20 to 31.
        const std::size_t bb = alloc(32);
        link(pos + 76, bb);
        putS32(bb, node.billboardRecord.constraint);
        putS32(bb + 4, node.billboardRecord.facing);
        for (int i = 0; i < 3; ++i)
        {
            putF32(bb + 8 + 4 * i, node.billboardRecord.facingAxis[i]);
            putF32(bb + 20 + 4 * i, node.billboardRecord.upAxis[i]);
        }
    }
    for (std::size_t i = 0; i < node.children.size(); ++i)
        writeNode(children + 80 * i, node.children[i]);
}

void BcolBuilder::writeImage(std::size_t pos, const BcolImageDesc& image)
{
    putString(pos, image.id);
    putS32(pos + 12, image.isList);
    // A plain image needs just its file name; the list pointer at 16 stays null.
    if (image.isList == 0)
    {
        putString(pos + 8, image.fileName);
        return;
    }
    // The list: a word, then an animation of one image channel whose
    // sources are the key times, the texture table and the file names.
    const std::size_t list = alloc(40);
    link(pos + 16, list);
    // The animation sits inside the list block instead of behind a pointer: 4 bytes for the
    // leading word plus the 36 bytes of an animation record make the 40 reserved.
    const std::size_t anim = list + 4;
    const std::int32_t n = static_cast<std::int32_t>(image.listFiles.size());
    putString(anim, image.id);
    const std::size_t sources = array(anim + 4, 3, 12);
    for (int s = 0; s < 3; ++s)
    {
        const std::size_t src = sources + 12 * s;
        // All three sources declare the number of files, even when some have no data of their own.
        putS32(src + 4, n);
        if (n == 0)
            continue;
        const std::size_t data = alloc(4 * n);
        link(src + 8, data);
        // Source 0 takes the key times, with 0 for a file that has none: three files with times 0
        // and 100 get 0, 100, 0. Source 1 keeps the zeros from alloc(), and source 2 gets the file
        // names.
        for (std::int32_t i = 0; i < n; ++i)
        {
            if (s == 0)
                putS32(data + 4 * i, i < static_cast<std::int32_t>(image.listTimes.size()) ? image.listTimes[i] : 0);
            else if (s == 2)
                putString(data + 4 * i, image.listFiles[i]);
        }
    }
    // Laid out like the samplers in writeAnimation(): source 0 is the input and source 1 the
    // output. The file names in source 2 are not named by the sampler.
    const std::size_t sampler = array(anim + 12, 1, 20);
    putS32(sampler + 0, 0);
    putS32(sampler + 4, 0);
    putS32(sampler + 8, 1);
    putS32(sampler + 12, -1);
    putS32(sampler + 16, -1);
    const std::size_t channel = array(anim + 20, 1, 16);
    putString(channel + 4, image.id);
    putU32(channel + 8, 15);
}

void BcolBuilder::writeAnimation(std::size_t pos, const BcolAnimationDesc& anim)
{
    putString(pos, anim.id);
    // The animation's own type, times and values become channel 0, so that one loop can write it
    // together with the further channels.
    std::vector<BcolAnimationDesc::Channel> channels{{anim.type, anim.times, anim.values}};
    channels.insert(channels.end(), anim.moreChannels.begin(), anim.moreChannels.end());
    const std::int32_t channelCount = static_cast<std::int32_t>(channels.size());
    const std::size_t sources = array(pos + 4, 2 * channelCount, 12);
    const std::size_t samplers = array(pos + 12, channelCount, 20);
    const std::size_t channelRecords = array(pos + 20, channelCount, 16);
    for (std::int32_t c = 0; c < channelCount; ++c)
    {
        const auto& ch = channels[c];
        // Sources go in pairs of 12 bytes each: channel c has its times in source 2c and its
        // values in source 2c + 1. For channel 1 these start at 24 and 36.
        const std::size_t timeSource = sources + 24 * c;
        const std::int32_t n = static_cast<std::int32_t>(ch.times.size());
        putS32(timeSource + 4, n);
        if (n > 0)
        {
            const std::size_t times = alloc(4 * ch.times.size());
            link(timeSource + 8, times);
            for (std::size_t i = 0; i < ch.times.size(); ++i)
                putS32(times + 4 * i, ch.times[i]);
        }
        // The value source declares the number of keys, not of floats: 3 keys with 9 floats say 3.
        // A valueCount of zero or more replaces that number for the first channel alone, whatever
        // data is there.
        putS32(timeSource + 12 + 4, (c == 0 && anim.valueCount >= 0) ? anim.valueCount : n);
        if (!ch.values.empty())
        {
            const std::size_t values = alloc(4 * ch.values.size());
            link(timeSource + 12 + 8, values);
            for (std::size_t i = 0; i < ch.values.size(); ++i)
                putF32(values + 4 * i, ch.values[i]);
        }
        const std::size_t sampler = samplers + 20 * c;
        putS32(sampler, anim.interpolation);
        // The first channel uses the source indices from the description; later ones point at
        // their own pair, so channel 2 reads sources 4 and 5.
        putS32(sampler + 4, c == 0 ? anim.input : 2 * c);
        putS32(sampler + 8, c == 0 ? anim.output : 2 * c + 1);
        putS32(sampler + 12, -1);
        putS32(sampler + 16, -1);
        const std::size_t channel = channelRecords + 16 * c;
        // The channels share one target and sub-index and differ in their type.
        putString(channel + 4, anim.target);
        putU32(channel + 8, ch.type);
        putU8(channel + 12, anim.subIndex);
    }
    // The default is given as raw words and stored without a count; with none, the pointer at 32
    // stays null.
    if (!anim.defaultValue.empty())
    {
        const std::size_t def = alloc(4 * anim.defaultValue.size());
        link(pos + 32, def);
        for (std::size_t i = 0; i < anim.defaultValue.size(); ++i)
            putU32(def + 4 * i, anim.defaultValue[i]);
    }
}

// Packs the floats low byte first whatever the machine's byte order: 1.0f gives 00 00 80 3F.
std::vector<std::uint8_t> bcolFloatBytes(const std::vector<float>& values)
{
    std::vector<std::uint8_t> out(4 * values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &values[i], 4);
        for (int k = 0; k < 4; ++k)
            out[4 * i + k] = static_cast<std::uint8_t>(bits >> (8 * k));
    }
    return out;
}

std::vector<std::uint8_t> bcolS16Bytes(const std::vector<std::int16_t>& values)
{
    std::vector<std::uint8_t> out(2 * values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        // Going through the unsigned type keeps the bit pattern: -2 becomes 0xFFFE and is stored
        // as FE FF.
        const std::uint16_t v = static_cast<std::uint16_t>(values[i]);
        out[2 * i] = static_cast<std::uint8_t>(v);
        out[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    return out;
}

// Empty data reserves nothing, and the offset returned is where the next allocation will start.
// Callers therefore test for empty data first and leave the pointer null.
std::size_t BcolBuilder::bytes(const std::vector<std::uint8_t>& data)
{
    const std::size_t at = alloc(data.size());
    if (!data.empty())
        std::memcpy(m_body.data() + at, data.data(), data.size());
    return at;
}

// The 16-byte record holds the id, the disabled word and a pointer to a 44-byte mesh block. What
// the mesh's pointer at 8 leads to depends on the interleaved word at the block's start.
void BcolBuilder::writeGeometry(std::size_t pos, const BcolGeometryDesc& g)
{
    putString(pos, g.id);
    putU32(pos + 8, g.disabled);
    const std::size_t mesh = alloc(44);
    link(pos + 12, mesh);
    putU32(mesh, g.interleaved ? 1 : 0);
    putU32(mesh + 4, g.vertexCount);
    // Separate streams: a list of 12-byte sources with type, count and data pointer. The number of
    // sources is not written with the list.
    if (!g.interleaved)
    {
        if (!g.sources.empty())
        {
            const std::size_t sources = alloc(12 * g.sources.size());
            link(mesh + 8, sources);
            for (std::size_t i = 0; i < g.sources.size(); ++i)
            {
                const std::size_t at = sources + 12 * i;
                putU32(at, g.sources[i].type);
                // The count is taken from the description and not worked out from the size of the
                // data.
                putS32(at + 4, g.sources[i].count);
                if (!g.sources[i].data.empty())
                    link(at + 8, bytes(g.sources[i].data));
            }
        }
    }
    else
    {
        // Interleaved vertices: one block with the stride and pointers to the offsets, types,
        // quantizations and the vertex bytes.
        const std::size_t block = alloc(32);
        link(mesh + 8, block);
        putU32(block, g.stride);
        // Stores a list of words and links it from the field, without a count. An empty list
        // leaves the pointer null.
        auto words = [this](std::size_t field, const std::vector<std::uint32_t>& v) {
            if (v.empty())
                return;
            const std::size_t at = alloc(4 * v.size());
            link(field, at);
            for (std::size_t i = 0; i < v.size(); ++i)
                putU32(at + 4 * i, v[i]);
        };
        words(block + 8, g.offsets);
        words(block + 16, g.types);
        if (!g.quantizations.empty())
        {
            const std::size_t table = alloc(4 * g.quantizations.size());
            link(block + 24, table);
            for (std::size_t i = 0; i < g.quantizations.size(); ++i)
            {
                const auto& q = g.quantizations[i];
                // The slot of an absent quantization stays null but keeps its place, so later
                // entries do not move up.
                if (!q.present)
                    continue;
                // Three scales at 0 to 11, then three offsets at 12 to 23.
                const std::size_t rec = alloc(24);
                link(table + 4 * i, rec);
                for (int k = 0; k < 3; ++k)
                {
                    putF32(rec + 4 * k, q.scale[k]);
                    putF32(rec + 12 + 4 * k, q.offset[k]);
                }
            }
        }
        if (!g.vertexData.empty())
            link(block + 28, bytes(g.vertexData));
    }
    // Count and pointer are laid out as array() would do it, with 60 bytes for each buffer.
    putU32(mesh + 12, static_cast<std::uint32_t>(g.buffers.size()));
    if (!g.buffers.empty())
    {
        const std::size_t first = alloc(60 * g.buffers.size());
        link(mesh + 16, first);
        for (std::size_t i = 0; i < g.buffers.size(); ++i)
        {
            const auto& b = g.buffers[i];
            const std::size_t at = first + 60 * i;
            putU32(at, b.primitiveType);
            // The attribute fields are single bytes, and the bytes between them stay zero from
            // alloc().
            putU8(at + 12, static_cast<std::uint8_t>(b.position));
            putU8(at + 13, static_cast<std::uint8_t>(b.normal));
            putU8(at + 16, static_cast<std::uint8_t>(b.texCoord0));
            putU8(at + 19, static_cast<std::uint8_t>(b.texCoord1));
            putU8(at + 22, static_cast<std::uint8_t>(b.color));
            putU32(at + 24, static_cast<std::uint32_t>(b.indices.size()));
            if (!b.indices.empty())
            {
                // Indices are stored as 16-bit numbers, low byte first: 258 becomes 02 01. The
                // count written above is in indices, not bytes.
                std::vector<std::uint8_t> raw(2 * b.indices.size());
                for (std::size_t k = 0; k < b.indices.size(); ++k)
                {
                    raw[2 * k] = static_cast<std::uint8_t>(b.indices[k]);
                    raw[2 * k + 1] = static_cast<std::uint8_t>(b.indices[k] >> 8);
                }
                link(at + 28, bytes(raw));
            }
            // Two 16-bit numbers share this word, the smallest index in the low half: 2 and 9 give
            // 0x00090002.
            putU32(at + 32, static_cast<std::uint32_t>(b.minIndex) | (static_cast<std::uint32_t>(b.maxIndex) << 16));
            for (int k = 0; k < 6; ++k)
                putF32(at + 36 + 4 * k, b.box[k]);
        }
    }
    for (int k = 0; k < 6; ++k)
        putF32(mesh + 20 + 4 * k, g.box[k]);
}

void BcolBuilder::writeEffect(std::size_t pos, const BcolEffectDesc& e)
{
    putString(pos, e.id);
    // Fills an 8-byte slot: a kind byte, and at 4 a pointer whose target depends on the kind. Kind
    // 0 points to a single colour word, any other kind to a list of textures.
    auto slot = [this, pos](std::size_t offset, const BcolEffectSlotDesc& d) {
        putU8(pos + offset, d.kind);
        if (d.kind == 0)
        {
            const std::size_t colour = alloc(4);
            putU32(colour, d.color);
            link(pos + offset + 4, colour);
            return;
        }
        // The slot has room for one pointer, so the texture count and the pointer to the 28-byte
        // records go into a pair of their own.
        const std::size_t pair = alloc(8);
        link(pos + offset + 4, pair);
        const std::size_t first = array(pair, static_cast<std::int32_t>(d.textures.size()), 28);
        for (std::size_t i = 0; i < d.textures.size(); ++i)
        {
            const auto& t = d.textures[i];
            const std::size_t at = first + 28 * i;
            putS32(at, t.sampler);
            putF32(at + 8, t.offsetU);
            putF32(at + 12, t.offsetV);
            putF32(at + 16, t.rotation);
            putF32(at + 20, t.scaleU);
            putF32(at + 24, t.scaleV);
        }
    };
    slot(8, e.ambient);
    slot(16, e.diffuse);
    slot(24, e.specular);
    putF32(pos + 32, e.shininess);
    putU8(pos + 48, e.transparentKind);
    putF32(pos + 56, e.transparency);
    putF32(pos + 64, e.emission);
    putU32(pos + 68, e.doubleSided);
    const std::size_t samplers = array(pos + 72, static_cast<std::int32_t>(e.samplers.size()), 4);
    for (std::size_t i = 0; i < e.samplers.size(); ++i)
        putS32(samplers + 4 * i, e.samplers[i]);
    const std::size_t surfaces = array(pos + 80, static_cast<std::int32_t>(e.surfaces.size()), 4);
    for (std::size_t i = 0; i < e.surfaces.size(); ++i)
        putS32(surfaces + 4 * i, e.surfaces[i]);
}

void BcolBuilder::writeMaterial(std::size_t pos, const BcolMaterialDesc& m)
{
    putString(pos, m.id);
    // An empty URL leaves its field null. The effect is also given by number at 24, which is
    // written either way.
    if (!m.effectUrl.empty())
        putString(pos + 12, m.effectUrl);
    putS32(pos + 24, m.effect);
    putU32(pos + 28, m.additive);
    putU32(pos + 32, m.color);
    putS32(pos + 36, m.image0);
    putS32(pos + 40, m.image1);
    putF32(pos + 44, m.typeParam);
    putU32(pos + 48, m.transparent);
    putU32(pos + 56, m.backFaceCulling);
    putU32(pos + 60, m.frontFaceCulling);
}

void BcolBuilder::writeLight(std::size_t pos, const BcolLightDesc& l)
{
    putString(pos, l.id);
    putU32(pos + 8, l.type);
    for (int k = 0; k < 4; ++k)
        putU8(pos + 12 + k, l.color[k]);
    putF32(pos + 16, l.intensity);
    // The parameters are stored without a count, so a reader has to know their number by other
    // means, such as the light's type.
    if (!l.parameters.empty())
        link(pos + 20, bytes(bcolFloatBytes(l.parameters)));
}

// Writes two parallel arrays, the key times and the name lists, where entry i of one belongs to
// entry i of the other. The block is returned unlinked; write() links it from the root.
std::size_t BcolBuilder::writeEvents(const std::vector<BcolEventKeyDesc>& keys)
{
    const std::size_t at = alloc(20);
    const std::int32_t n = static_cast<std::int32_t>(keys.size());
    const std::size_t times = array(at + 4, n, 4);
    const std::size_t lists = array(at + 12, n, 8);
    for (std::size_t i = 0; i < keys.size(); ++i)
    {
        putS32(times + 4 * i, keys[i].time);
        // Each list is itself a count and a pointer, so a key without names has a count of 0 and a
        // null pointer.
        const std::size_t names = array(lists + 8 * i, static_cast<std::int32_t>(keys[i].names.size()), 4);
        for (std::size_t k = 0; k < keys[i].names.size(); ++k)
            putString(names + 4 * k, keys[i].names[k]);
    }
    return at;
}

void BcolBuilder::writeCamera(std::size_t pos, const BcolCameraDesc& c)
{
    putString(pos, c.id);
    putS32(pos + 4, c.projection);
    putF32(pos + 8, c.xFov);
    putF32(pos + 12, c.aspectRatio);
    // Without a target the pointer at 24, the last word of the 28-byte record, stays null.
    if (!c.target.empty())
        putString(pos + 24, c.target);
}

void BcolBuilder::writeEmitter(std::size_t pos, const BcolEmitterDesc& e)
{
    putString(pos, e.id);
    putS32(pos + 8, e.emitterType);
    putS32(pos + 24, e.maxParticles);
    // Pairs each float with its position in the 144-byte record, so one loop can write them. The
    // words at 72 and 100 are integers and those at 12 and 76 pointers, so they are written on
    // their own below.
    const struct
    {
        std::size_t field;
        float value;
    } floats[] = {{32, e.birthRate},           {40, e.life},
                  {44, e.lifeVariation},       {48, e.targetSize},
                  {52, e.sizeVariation},       {56, e.sizeGrowthTime},
                  {60, e.sizeFadeTime},        {64, e.speed},
                  {68, e.speedVariation},      {92, e.animOffset},
                  {96, e.animOffsetVariation}, {104, e.animLength},
                  {108, e.animLengthVariation}, {112, e.animScaleMultiplier},
                  {116, e.animScaleMultiplierVariation}};
    for (const auto& f : floats)
        putF32(pos + f.field, f.value);
    putS32(pos + 72, e.directionType);
    putS32(pos + 100, e.animKeyMappingType);
    if (!e.shapeParams.empty())
        link(pos + 12, bytes(bcolFloatBytes(e.shapeParams)));
    if (!e.directionParams.empty())
        link(pos + 76, bytes(bcolFloatBytes(e.directionParams)));
}

void BcolBuilder::writeForce(std::size_t pos, const BcolForceDesc& f)
{
    putString(pos, f.id);
    putS32(pos + 8, f.type);
    if (f.params.empty())
        return;
    // The parameters are ready-made words in which floats and integers may be mixed, so they are
    // copied as bits and without a count.
    const std::size_t words = alloc(4 * f.params.size());
    link(pos + 12, words);
    for (std::size_t i = 0; i < f.params.size(); ++i)
        putU32(words + 4 * i, f.params[i]);
}

namespace
{

// Gives the float's bit pattern, 0x3F800000 for 1.0f. A plain cast would give 1 and lose the
// fraction.
std::uint32_t bcolWordOf(float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return bits;
}

} // namespace

// Type 0 with three words. The last one is an integer and is stored as a number, not as float
// bits.
BcolForceDesc BcolForceDesc::gravity(const std::string& id, float strength, float decay, std::int32_t spherical)
{
    return {id, 0, {bcolWordOf(strength), bcolWordOf(decay), static_cast<std::uint32_t>(spherical)}};
}

// Type 1 with six words: the first three are ordered as in gravity(), and three more floats
// follow.
BcolForceDesc BcolForceDesc::wind(const std::string& id, float strength, float decay, std::int32_t spherical,
                                  float turbulence, float frequency, float scale)
{
    return {id,
            1,
            {bcolWordOf(strength), bcolWordOf(decay), static_cast<std::uint32_t>(spherical), bcolWordOf(turbulence),
             bcolWordOf(frequency), bcolWordOf(scale)}};
}

// Type 2 with seven words, all of them floats.
BcolForceDesc BcolForceDesc::deflector(const std::string& id, float bounce, float variation, float chaos,
                                       float friction, float inheritVelocity, float width, float length)
{
    return {id,
            2,
            {bcolWordOf(bounce), bcolWordOf(variation), bcolWordOf(chaos), bcolWordOf(friction),
             bcolWordOf(inheritVelocity), bcolWordOf(width), bcolWordOf(length)}};
}

// Fills a 12-byte record with the type, the id and a pointer to the data. Type 0 writes a skin and
// type 1 a morph; with any other type the pointer stays null.
void BcolBuilder::writeController(std::size_t pos, const BcolControllerDesc& c)
{
    putS32(pos, c.type);
    putString(pos + 4, c.id);
    // Writes the data and its pointer but no count, which the callers put into the word before the
    // field.
    auto floats = [this](std::size_t field, const std::vector<float>& v) {
        if (!v.empty())
            link(field, bytes(bcolFloatBytes(v)));
    };
    if (c.type == 0)
    {
        const BcolSkinDesc& s = c.skin;
        const std::size_t rec = alloc(116);
        link(pos + 8, rec);
        if (!s.source.empty())
            putString(rec, s.source);
        // The 16 floats fill bytes 4 to 67, so the joint list starts at 68.
        for (int k = 0; k < 16; ++k)
            putF32(rec + 4 + 4 * k, s.bindShape[k]);
        const std::size_t joints = array(rec + 68, static_cast<std::int32_t>(s.joints.size()), 4);
        for (std::size_t i = 0; i < s.joints.size(); ++i)
            putString(joints + 4 * i, s.joints[i]);
        // Counts matrices, not floats: 32 floats make 2. Floats beyond a multiple of 16 are stored
        // but not counted.
        putS32(rec + 76, static_cast<std::int32_t>(s.inverseBindMatrices.size() / 16));
        floats(rec + 80, s.inverseBindMatrices);
        putS32(rec + 84, static_cast<std::int32_t>(s.weights.size()));
        floats(rec + 88, s.weights);
        putS32(rec + 92, static_cast<std::int32_t>(s.influenceCounts.size()));
        if (!s.influenceCounts.empty())
            link(rec + 96, bytes(s.influenceCounts));
        // Counts the single 16-bit entries of the list, not groups of them.
        putS32(rec + 100, static_cast<std::int32_t>(s.influences.size()));
        if (!s.influences.empty())
        {
            std::vector<std::int16_t> raw(s.influences.begin(), s.influences.end());
            link(rec + 104, bytes(bcolS16Bytes(raw)));
        }
        // A jointBoxCount of zero or more is written as given. A negative one means six floats a
        // box, so 12 floats make 2.
        putS32(rec + 108, s.jointBoxCount >= 0 ? s.jointBoxCount : static_cast<std::int32_t>(s.jointBoxes.size() / 6));
        floats(rec + 112, s.jointBoxes);
    }
    else if (c.type == 1)
    {
        const BcolMorphDesc& m = c.morph;
        const std::size_t rec = alloc(32);
        link(pos + 8, rec);
        if (!m.source.empty())
            putString(rec, m.source);
        // The words at 8 and 12 stay zero, and the target list starts at 16.
        putS32(rec + 4, m.method);
        const std::size_t targets = array(rec + 16, static_cast<std::int32_t>(m.targets.size()), 4);
        for (std::size_t i = 0; i < m.targets.size(); ++i)
            putS32(targets + 4 * i, m.targets[i]);
        putS32(rec + 24, static_cast<std::int32_t>(m.weights.size()));
        floats(rec + 28, m.weights);
    }
}

// Fills the first 12 bytes of an instance record that writeInstance() has reserved: the
// categories' count and pointer, then the extra slots. The bindings and the rendering layer behind
// them belong to the caller.
void BcolBuilder::writeModularSkin(std::size_t rec, const BcolModularSkinDesc& skin)
{
    const std::size_t categories = array(rec, static_cast<std::int32_t>(skin.categories.size()), 16);
    putS32(rec + 8, skin.extraSlots);
    for (std::size_t i = 0; i < skin.categories.size(); ++i)
    {
        const auto& c = skin.categories[i];
        const std::size_t at = categories + 16 * i;
        putString(at, c.name);
        if (!c.defaultModule.empty())
            putString(at + 4, c.defaultModule);
        // A moduleCount of zero or more replaces the real number, so the count can differ from the
        // modules that are stored, even with a null pointer beside it.
        putS32(at + 8, c.moduleCount >= 0 ? c.moduleCount : static_cast<std::int32_t>(c.modules.size()));
        if (c.modules.empty())
            continue;
        const std::size_t modules = alloc(8 * c.modules.size());
        link(at + 12, modules);
        for (std::size_t m = 0; m < c.modules.size(); ++m)
        {
            const auto& mod = c.modules[m];
            // A module has an 8-byte slot whose second word points to a 24-byte record. URL and
            // bindings sit at the same places as in the records of writeInstance().
            const std::size_t inst = alloc(24);
            link(modules + 8 * m + 4, inst);
            putString(inst + 4, mod.url);
            const std::size_t first = array(inst + 12, static_cast<std::int32_t>(mod.bindings.size()), 20);
            for (std::size_t b = 0; b < mod.bindings.size(); ++b)
            {
                if (!mod.bindings[b].file.empty())
                    putString(first + 20 * b, mod.bindings[b].file);
                putString(first + 20 * b + 4, mod.bindings[b].url);
                putS32(first + 20 * b + 8, mod.bindings[b].index);
            }
        }
    }
}

BcolImage BcolBuilder::write(const BcolDocument& doc)
{
    BcolBuilder b;
    // The root is reserved first, so that the library writers can fill its count and pointer
    // fields by fixed offsets. The order of the libraries decides where their data lies, not how
    // it is found.
    const std::size_t root = b.alloc(124);
    b.setRoot(root);
    b.putString(root, doc.version);
    b.putS32(root + 12, doc.sharedKeyTimes);

    // Id-only records first, then the full ones of the same library.
    auto mixedLibrary = [&b, root](std::size_t countField, const std::vector<std::string>& ids, std::size_t size,
                                   std::size_t fullCount, const std::function<void(std::size_t, std::size_t)>& writeFull) {
        // One array holds both sorts. Two camera ids and one full camera make 3 records of 28
        // bytes, the full one starting at 56; in an id-only record everything but the id stays
        // zero.
        const std::size_t first =
            b.array(root + countField, static_cast<std::int32_t>(ids.size() + fullCount), size);
        for (std::size_t i = 0; i < ids.size(); ++i)
            b.putString(first + size * i, ids[i]);
        for (std::size_t i = 0; i < fullCount; ++i)
            writeFull(first + size * (ids.size() + i), i);
    };
    // The record size given here must cover the highest field its writer fills: writeCamera() goes
    // up to the word at 24, hence 28.
    mixedLibrary(36, doc.cameraIds, 28, doc.cameras.size(),
                 [&](std::size_t at, std::size_t i) { b.writeCamera(at, doc.cameras[i]); });
    mixedLibrary(44, doc.lightIds, 24, doc.lights.size(),
                 [&](std::size_t at, std::size_t i) { b.writeLight(at, doc.lights[i]); });
    mixedLibrary(76, doc.geometryIds, 16, doc.geometries.size(),
                 [&](std::size_t at, std::size_t i) { b.writeGeometry(at, doc.geometries[i]); });
    // Without id-only records the full ones start at the beginning of the array.
    mixedLibrary(60, {}, 88, doc.effects.size(), [&](std::size_t at, std::size_t i) { b.writeEffect(at, doc.effects[i]); });
    mixedLibrary(68, {}, 64, doc.materials.size(),
                 [&](std::size_t at, std::size_t i) { b.writeMaterial(at, doc.materials[i]); });

    mixedLibrary(84, {}, 12, doc.controllers.size(),
                 [&](std::size_t at, std::size_t i) { b.writeController(at, doc.controllers[i]); });

    // An animation ends with the default-value pointer at 32, hence the 36 bytes.
    const std::size_t anims = b.array(root + 16, static_cast<std::int32_t>(doc.animations.size()), 36);
    for (std::size_t i = 0; i < doc.animations.size(); ++i)
        b.writeAnimation(anims + 36 * i, doc.animations[i]);

    const std::size_t images = b.array(root + 52, static_cast<std::int32_t>(doc.images.size()), 20);
    for (std::size_t i = 0; i < doc.images.size(); ++i)
        b.writeImage(images + 20 * i, doc.images[i]);

    const std::size_t scenes = b.array(root + 108, static_cast<std::int32_t>(doc.visualScenes.size()), 16);
    for (std::size_t i = 0; i < doc.visualScenes.size(); ++i)
    {
        const auto& vs = doc.visualScenes[i];
        const std::size_t at = scenes + 16 * i;
        b.putString(at, vs.id);
        b.putString(at + 4, vs.name);
        // The top-level nodes form one array like the children of a node, and writeNode() handles
        // everything below them.
        const std::size_t nodes = b.array(at + 8, static_cast<std::int32_t>(vs.nodes.size()), 80);
        for (std::size_t k = 0; k < vs.nodes.size(); ++k)
            b.writeNode(nodes + 80 * k, vs.nodes[k]);
    }

    const std::size_t clips = b.array(root + 28, static_cast<std::int32_t>(doc.clips.size()), 12);
    for (std::size_t i = 0; i < doc.clips.size(); ++i)
    {
        b.putString(clips + 12 * i, doc.clips[i].id);
        b.putS32(clips + 12 * i + 4, doc.clips[i].start);
        b.putS32(clips + 12 * i + 8, doc.clips[i].end);
    }
    // hasEvents asks for the block even without keys; its counts are then 0, while the root's
    // pointer is not null.
    if (doc.hasEvents || !doc.events.empty())
        b.link(root + 24, b.writeEvents(doc.events));

    const std::size_t table = b.array(root + 116, static_cast<std::int32_t>(doc.scene.size()), 8);
    // These instances carry just a type and a URL; the bindings and other lists are empty.
    for (std::size_t i = 0; i < doc.scene.size(); ++i)
        b.writeInstance(table + 8 * i, BcolInstanceDesc{doc.scene[i].first, doc.scene[i].second, {}, {}, 0, {}});
    mixedLibrary(100, doc.forceIds, 16, doc.forces.size(),
                 [&](std::size_t at, std::size_t i) { b.writeForce(at, doc.forces[i]); });
    mixedLibrary(92, {}, 144, doc.emitters.size(),
                 [&](std::size_t at, std::size_t i) { b.writeEmitter(at, doc.emitters[i]); });
    // Runs after the rest is written and before finish(), the last moment when records and links
    // can still be added. Given the root, it can also overwrite fields or link them anew, as the
    // later link wins.
    if (doc.more)
        doc.more(b, root);
    return b.finish();
}

} // namespace content
