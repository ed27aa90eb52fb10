// How the common GL driver turns vertex data into GL draw calls: the client
// arrays and their cache, the conversion of interleaved vertices, software
// sphere-map coordinates, the primitive table with its wireframe and
// point-cloud forms, mesh buffers and their GL buffer objects, and the 2D
// operations, which all end as quads in the dynamic batch.
#include "video/CCommonGLDriver.h"

#include "core/CProcessBufferHeap.h"
#include "core/DuzAlloc.h"
#include "os/os.h"
#include "scene/CBatchBuffer.h"
#include "scene/IBatchList.h"
#include "scene/IMeshBuffer.h"
#include "video/VertexProcessing.h"

#include <cstdint>
#include <cstring>

namespace duz
{
namespace video
{

// Indexed by vertex type. The entry for component arrays is 0, since those streams carry their own
// strides.
const u32 CCommonGLDriver::VertexStrides[4] = {36, 44, 60, 0};
// Indexed by the component type code of a stream. The last three codes all go to the GL as floats.
const GLenum CCommonGLDriver::VertexComponentTypeMap[7] = {GL_BYTE,  GL_UNSIGNED_BYTE, GL_SHORT, GL_UNSIGNED_SHORT,
                                                           GL_FLOAT, GL_FLOAT,         GL_FLOAT};
// Indexed by the hardware mapping hint, through usageOf. Only the two middle hints have a GL
// usage.
const GLenum CCommonGLDriver::HWMappingMap[4] = {0, GL_STATIC_DRAW, GL_DYNAMIC_DRAW, 0};
// The two triangles share the edge between vertices 1 and 2 and have the same winding. drawQuads
// stores the corners to suit: lower right, upper right, lower left, upper left.
const u16 CCommonGLDriver::QuadIndices[6] = {0, 1, 2, 2, 1, 3};

namespace
{

typedef S3DVertexComponentArrays SArrays;

// Addresses are computed as integers: from a buffer object the "pointers"
// are byte offsets, and arithmetic on them as pointers would be undefined.
inline const void* offsetBy(const void* p, s64 bytes)
{
    return reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(p) + static_cast<std::uintptr_t>(bytes));
}

// Codes outside the table are treated as floats, so the lookup cannot run past its end.
inline GLenum componentType(s32 code)
{
    return (code >= 0 && code <= SArrays::ECT_FLOAT) ? CCommonGLDriver::VertexComponentTypeMap[code] : GL_FLOAT;
}

// Only float streams are sent without a scale and offset.
inline bool isFloatStream(const SArrays::SStream& s)
{
    return s.Type == SArrays::ECT_FLOAT;
}

// How many indices a draw of n primitives of the type reads.
u64 getIndexCountOfDraw(scene::E_PRIMITIVE_TYPE type, u32 n)
{
    // The sums are 64-bit so that a huge count cannot wrap into a small allocation. A quad strip
    // of 5 reads 2 * 5 + 2 = 12 indices. Types not listed give 0, for which allocScratch returns
    // null.
    switch (type)
    {
    case scene::EPT_LINE_STRIP:
        return static_cast<u64>(n) + 1;
    case scene::EPT_LINE_LOOP:
    case scene::EPT_POLYGON:
        return n;
    case scene::EPT_LINES:
        return 2ull * n;
    case scene::EPT_TRIANGLE_STRIP:
    case scene::EPT_TRIANGLE_FAN:
        return static_cast<u64>(n) + 2;
    case scene::EPT_TRIANGLES:
        return 3ull * n;
    case scene::EPT_QUAD_STRIP:
        return 2ull * n + 2;
    case scene::EPT_QUADS:
        return 4ull * n;
    default:
        return 0;
    }
}

// Scratch-heap blocks are at most this large (the size is a signed word).
const u64 kMaxScratchBytes = 0x7FFFFFFF;

// A size of 0 gives null just like one that is too large, so a caller for whom empty is valid must
// test for that itself.
void* allocScratch(u64 bytes)
{
    if (bytes == 0 || bytes > kMaxScratchBytes)
        return nullptr;
    return allocProcessBuffer(static_cast<s32>(bytes));
}

// Called before an upload, so that the error read after it belongs to that upload and not to some
// earlier call.
void clearGLErrors()
{
    // Bounded: a GL that never stops reporting must not hang the driver.
    for (u32 i = 0; i < 16 && gl().glGetError() != GL_NO_ERROR; ++i)
    {
    }
}

} // namespace

// Turns an index count into the primitive count the draws expect. Leftover indices are dropped: 7
// indices make 3 lines, and 11 make a quad strip of 4. Lists too short for one primitive give 0,
// which the draw treats as empty.
u32 CCommonGLDriver::getPrimitiveCount(scene::E_PRIMITIVE_TYPE type, u32 indexCount)
{
    switch (type)
    {
    case scene::EPT_POINTS:
    case scene::EPT_POINT_SPRITES:
    case scene::EPT_LINE_LOOP:
    case scene::EPT_POLYGON:
        return indexCount;
    case scene::EPT_LINE_STRIP:
        return indexCount ? indexCount - 1 : 0;
    case scene::EPT_LINES:
        return indexCount / 2;
    case scene::EPT_TRIANGLE_STRIP:
    case scene::EPT_TRIANGLE_FAN:
        return indexCount > 2 ? indexCount - 2 : 0;
    case scene::EPT_QUAD_STRIP:
        return indexCount >= 4 ? (indexCount - 2) / 2 : 0;
    case scene::EPT_QUADS:
        return indexCount / 4;
    case scene::EPT_TRIANGLES:
    default:
        return indexCount / 3;
    }
}

// ---- the direct draw ----

void CCommonGLDriver::drawVertexPrimitiveList(const void* vertices, const void* indexList, u32 vertexStart,
                                              u32 vertexEnd, u32 primitiveCount, E_VERTEX_TYPE vType,
                                              scene::E_PRIMITIVE_TYPE pType, E_INDEX_TYPE iType,
                                              bool fromBufferObject)
{
    // An empty draw sends nothing, not even pending matrices or the material.
    if (vertexEnd <= vertexStart || primitiveCount == 0 || !vertices ||
        static_cast<u32>(vType) > EVT_COMPONENT_ARRAYS)
        return;

    // Pending matrices are sent before any stream is set up, since setupArrays may push and
    // multiply on top of the model-view.
    applyMatricesChanges(ResetRenderStates);
    if (!checkPrimitiveCount(primitiveCount))
        return;

    const SGLFunctions& g = gl();
    const bool points = pType == scene::EPT_POINTS || pType == scene::EPT_POINT_SPRITES;
    // With an element buffer bound, the index "pointer" is a byte offset into it and must not be
    // read through. The cached binding decides this, so it has to match the GL.
    const bool indicesInBuffer = ShadowState.ElementArrayBuffer != 0;

    // The index list: 16-bit lists go as they are; 32-bit ones become 16-bit
    // when their values fit, else go as GL_UNSIGNED_INT where the GL takes it.
    const void* indices = indexList;
    GLenum indexType = GL_UNSIGNED_SHORT;
    void* convertedIndices = nullptr;
    if (!points)
    {
        // A null list is valid only with an element buffer bound, where it means offset 0.
        if (!indexList && !indicesInBuffer)
        {
            os::Printer::log("CCommonGLDriver::drawVertexPrimitiveList", "draw without an index list refused",
                             ELL_ERROR);
            return;
        }
        if (iType == EIT_32BIT)
        {
            if (!indicesInBuffer)
            {
                // Converting needs client memory to read from. The loop stops at the first value
                // above 65535: an index of 70000 ends it, the block is given back and the list
                // stays 32-bit.
                const u64 count = getIndexCountOfDraw(pType, primitiveCount);
                u16* out = static_cast<u16*>(allocScratch(count * 2));
                if (out)
                {
                    const u32* in = static_cast<const u32*>(indexList);
                    bool fits = true;
                    for (u64 i = 0; i < count && fits; ++i)
                    {
                        fits = in[i] <= 0xFFFF;
                        out[i] = static_cast<u16>(in[i]);
                    }
                    if (fits)
                    {
                        convertedIndices = out;
                        indices = out;
                    }
                    else
                    {
                        duz::releaseProcessBuffer(out);
                    }
                }
            }
            // Reached with indices in a buffer object, with values that do not fit, or when no
            // scratch block could be had. The list then goes out as it is, if the GL takes 32-bit
            // indices.
            if (!convertedIndices)
            {
                if (!queryOpenGLFeature(EOGLF_OES_element_index_uint))
                {
                    os::Printer::log("CCommonGLDriver::drawVertexPrimitiveList",
                                     "32-bit indices beyond 65535 need GL_OES_element_index_uint; draw refused",
                                     ELL_ERROR);
                    return;
                }
                indexType = GL_UNSIGNED_INT;
            }
        }
    }

    // Counted after the checks above, so refused draws do not appear in the statistics.
    PrimitivesDrawn += primitiveCount;
    ++DrawCalls;

    if (CurrentRenderMode == ERM_2D)
    {
        // A 2D draw is counted in DrawCalls2D alone, so the increment above is taken back.
        --DrawCalls;
        ++DrawCalls2D;
        setRenderStates2DMode();
    }
    else
    {
        setRenderStates3DMode();
    }

    // Interleaved vertices are described as streams. From a buffer object
    // every stream must lie in the buffer, so the colours stay those inside
    // the vertices instead of a converted copy in client memory.
    void* colors = nullptr;
    // For component arrays the vertices argument is itself the description of the streams; for the
    // other types it points at interleaved vertices.
    const SArrays* arrays = static_cast<const SArrays*>(vertices);
    if (vType != EVT_COMPONENT_ARRAYS)
    {
        if (fromBufferObject)
            ScratchComponents.assign(vertices, vType);
        else
            convertVertexType(vertices, vertexStart, vertexEnd, vType, colors);
        arrays = &ScratchComponents;
    }

    // The components to send come from the dynamic batch, also when the vertices being drawn are
    // not its own.
    u32 mask = DynamicBatch->getComponentFlags();
    if (points)
        mask &= ~0xF2u;

    void* texGen[4] = {nullptr, nullptr, nullptr, nullptr};
    // Bits 4 to 7 of the mask stand for the four texture units, so bit u of the result is set when
    // unit u both takes coordinates and has them generated. A mask of 0x31 with a TexGenMask of 2
    // gives 2: unit 1 only.
    const u32 units = points ? 0 : (mask >> 4) & 15 & TexGenMask;
    if (units)
    {
        if (fromBufferObject)
        {
            os::Printer::log("CCommonGLDriver::drawVertexPrimitiveList", "software texgen from VBO not supported",
                             ELL_WARNING);
        }
        else
        {
            // softTexGen redirects the coordinate streams, so it works on the driver's copy; the
            // caller's description is const and stays unchanged.
            if (arrays != &ScratchComponents)
                ScratchComponents = *arrays;
            softTexGen(units, texGen, ScratchComponents, vertexStart, vertexEnd);
            arrays = &ScratchComponents;
        }
    }

    // Setting up and undoing scaled texture coordinates switches the active unit, so the one in
    // use now is remembered and restored after the draw.
    const GLenum activeBefore = getExtensionShadowState().ActiveTexture;
    bool matrixModeChanged = false;
    // The result may have fewer bits than the mask, since missing components are dropped. Undoing
    // the setup and the array cache both need this value, not the mask.
    const u32 effective = setupArrays(mask, *arrays, fromBufferObject, matrixModeChanged);

    // ---- the draw ----
    const u32 n = primitiveCount;
    const u32 flags = DynamicBatch->getMaterial().getFlags();
    // Wireframe wins when a material has both flags.
    const bool wireframe = (flags & EMF_WIREFRAME) != 0;
    const bool pointCloud = !wireframe && (flags & EMF_POINTCLOUD) != 0;
    const u32 indexSize = indexType == GL_UNSIGNED_INT ? 4 : 2;
    // Works for client addresses and buffer offsets alike, as nothing is read through it. Index 6
    // of a 16-bit list lies 12 bytes in.
    auto at = [&](u64 k) { return offsetBy(indices, static_cast<s64>(k * indexSize)); };
    // Index k of the list, when it lies in client memory.
    auto read = [&](u64 k) -> u32 {
        return indexType == GL_UNSIGNED_INT ? static_cast<const u32*>(indices)[k]
                                            : static_cast<const u16*>(indices)[k];
    };

    switch (pType)
    {
    case scene::EPT_POINTS:
    case scene::EPT_POINT_SPRITES:
    {
        g.glPointParameterf(GL_POINT_FADE_THRESHOLD_SIZE, 60.0f);
        g.glPointSize(DynamicBatch->getMaterial().getThickness());
        // Without either extension, point sprites are drawn as plain points.
        const bool sprites = pType == scene::EPT_POINT_SPRITES &&
                             (queryOpenGLFeature(EOGLF_ARB_point_sprite) || queryOpenGLFeature(EOGLF_OES_point_sprite));
        if (sprites)
        {
            g.glEnable(GL_POINT_SPRITE_OES);
            g.glTexEnvf(GL_POINT_SPRITE_OES, GL_COORD_REPLACE_OES, 1.0f);
        }
        // The first n vertices of the arrays: the start and the indices are not used.
        g.glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(n));
        if (sprites)
        {
            g.glDisable(GL_POINT_SPRITE_OES);
            g.glTexEnvf(GL_POINT_SPRITE_OES, GL_COORD_REPLACE_OES, 0.0f);
        }
        break;
    }
    case scene::EPT_LINE_STRIP:
        g.glDrawElements(GL_LINE_STRIP, static_cast<GLsizei>(n + 1), indexType, indices);
        break;
    case scene::EPT_LINE_LOOP:
        g.glDrawElements(GL_LINE_LOOP, static_cast<GLsizei>(n), indexType, indices);
        break;
    case scene::EPT_LINES:
        g.glDrawElements(GL_LINES, static_cast<GLsizei>(2 * n), indexType, indices);
        break;
    // The wireframe form draws each triangle as a loop of its own, starting one index further on:
    // 0 1 2, then 1 2 3. Edges shared by neighbours are therefore drawn twice.
    case scene::EPT_TRIANGLE_STRIP:
        if (wireframe)
            for (u32 i = 0; i < n; ++i)
                g.glDrawElements(GL_LINE_LOOP, 3, indexType, at(i));
        else
            g.glDrawElements(pointCloud ? GL_POINTS : GL_TRIANGLE_STRIP, static_cast<GLsizei>(n + 2), indexType,
                             indices);
        break;
    case scene::EPT_TRIANGLE_FAN:
        if (wireframe)
        {
            g.glDrawElements(GL_LINE_LOOP, static_cast<GLsizei>(n), indexType, indices);
            // The spokes pair index 0 with index i, which only client memory can do.
            if (indicesInBuffer)
            {
                os::Printer::log("CCommonGLDriver::drawVertexPrimitiveList",
                                 "fan wireframe spokes need client indices", ELL_WARNING);
            }
            else
            {
                // A fan of 4 triangles reads indices 0 to 5, and its inner spokes run from index 0
                // to indices 2, 3 and 4.
                for (u32 i = 2; i <= n; ++i)
                {
                    // The pair is built in the element type of the list, so both branches read the
                    // same positions and differ only in width.
                    if (indexType == GL_UNSIGNED_INT)
                    {
                        const u32 pair[2] = {read(0), read(i)};
                        g.glDrawElements(GL_LINES, 2, GL_UNSIGNED_INT, pair);
                    }
                    else
                    {
                        const u16 pair[2] = {static_cast<u16>(read(0)), static_cast<u16>(read(i))};
                        g.glDrawElements(GL_LINES, 2, GL_UNSIGNED_SHORT, pair);
                    }
                }
            }
        }
        else
        {
            g.glDrawElements(pointCloud ? GL_POINTS : GL_TRIANGLE_FAN, static_cast<GLsizei>(n + 2), indexType,
                             indices);
        }
        break;
    // In wireframe, triangle i is the loop that starts at index 3 * i, one draw call for each
    // triangle.
    case scene::EPT_TRIANGLES:
        if (wireframe)
            for (u32 i = 0; i < n; ++i)
                g.glDrawElements(GL_LINE_LOOP, 3, indexType, at(3ull * i));
        else
            g.glDrawElements(pointCloud ? GL_POINTS : GL_TRIANGLES, static_cast<GLsizei>(3 * n), indexType, indices);
        break;
    case scene::EPT_QUAD_STRIP:
        if (wireframe)
        {
            // The loops need the indices in another order, which has to be built from values read
            // in client memory. With the list in a buffer object the wireframe is left out, but
            // the code after the switch still undoes the array setup.
            if (indicesInBuffer)
            {
                os::Printer::log("CCommonGLDriver::drawVertexPrimitiveList",
                                 "quad strip wireframe needs client indices", ELL_WARNING);
                break;
            }
            for (u32 i = 0; i < n; ++i)
            {
                // Strip order zigzags between the two sides, so the last two indices are swapped
                // to walk around the quad. Quad 1 has k = 2 and its loop is 2, 3, 5, 4.
                const u64 k = 2ull * i;
                if (indexType == GL_UNSIGNED_INT)
                {
                    const u32 loop[4] = {read(k), read(k + 1), read(k + 3), read(k + 2)};
                    g.glDrawElements(GL_LINE_LOOP, 4, GL_UNSIGNED_INT, loop);
                }
                else
                {
                    const u16 loop[4] = {static_cast<u16>(read(k)), static_cast<u16>(read(k + 1)),
                                         static_cast<u16>(read(k + 3)), static_cast<u16>(read(k + 2))};
                    g.glDrawElements(GL_LINE_LOOP, 4, GL_UNSIGNED_SHORT, loop);
                }
            }
        }
        else
        {
            g.glDrawElements(pointCloud ? GL_POINTS : GL_TRIANGLE_STRIP, static_cast<GLsizei>(2 * n + 2), indexType,
                             indices);
        }
        break;
    // Filled and wireframe quads take one draw call each, as a fan or loop of 4 indices from index
    // 4 * i on. Only the point cloud goes out in a single call.
    case scene::EPT_QUADS:
        if (pointCloud)
            g.glDrawElements(GL_POINTS, static_cast<GLsizei>(4 * n), indexType, indices);
        else
            for (u32 i = 0; i < n; ++i)
                g.glDrawElements(wireframe ? GL_LINE_LOOP : GL_TRIANGLE_FAN, 4, indexType, at(4ull * i));
        break;
    // For a polygon the primitive count is the number of indices, as getPrimitiveCount returns it.
    case scene::EPT_POLYGON:
        g.glDrawElements(wireframe ? GL_LINE_LOOP : (pointCloud ? GL_POINTS : GL_TRIANGLE_FAN),
                         static_cast<GLsizei>(n), indexType, indices);
        break;
    default:
        break;
    }

    // Passing the effective mask makes each pop match a push: a component that setupArrays dropped
    // never pushed a matrix.
    unsetupArrays(effective, *arrays, matrixModeChanged);
    setActiveTexture(activeBefore);
    // setupArrays has switched client states without updating the cache, so it is recorded here.
    // The next setup compares with it and would otherwise skip a switch it needs.
    CurrentVertexArrayMask = effective;

    // Scratch blocks go back last in, first out.
    for (s32 u = 3; u >= 0; --u)
        if (texGen[u])
            duz::releaseProcessBuffer(texGen[u]);
    if (colors)
        duz::releaseProcessBuffer(colors);
    if (convertedIndices)
        duz::releaseProcessBuffer(convertedIndices);
}

// ---- client arrays ----

u32 CCommonGLDriver::setupArrays(u32 mask, const S3DVertexComponentArrays& arrays, bool fromBufferObject,
                                 bool& matrixModeChanged)
{
    const SGLFunctions& g = gl();
    // Client states are switched only where the mask differs from what is already enabled, while
    // pointers are set on every call, since the data moves from draw to draw.
    const u32 current = CurrentVertexArrayMask;
    u32 effective = mask;

    // From a buffer object the buffer holds the vertices from the position
    // stream on: every stream is addressed by its offset from it. Presence
    // is read from the given streams, since an offset may be 0.
    SArrays relative;
    const SArrays* a = &arrays;
    if (fromBufferObject)
    {
        // The rebasing turns addresses into offsets: with positions at address 1000 and colours at
        // 1024, the colour offset is 24 and the position offset 0. A null stream stays null,
        // because subtracting would make a bogus offset of it.
        relative = arrays;
        const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(arrays.Position.Data);
        auto rebase = [base](void*& p) {
            if (p)
                p = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(p) - base);
        };
        rebase(relative.Normal.Data);
        rebase(relative.TexCoord[0].Stream.Data);
        rebase(relative.TexCoord[1].Stream.Data);
        rebase(relative.Color0.Data);
        rebase(relative.Color1.Data);
        relative.Position.Data = nullptr;
        a = &relative;
    }

    // Position: 16-bit positions are scaled and moved by the model-view.
    if (!isFloatStream(a->Position))
    {
        // Scale on the diagonal and offset in the last column turn a stored value v into v * scale
        // + offset: with scale 0.01 and offset 5, a stored 300 becomes 8. The push is matched by a
        // pop in unsetupArrays, which makes the same float test.
        const core::vector3df& s = a->PositionScale;
        const core::vector3df& o = a->PositionOffset;
        const GLfloat m[16] = {s.X, 0, 0, 0, 0, s.Y, 0, 0, 0, 0, s.Z, 0, o.X, o.Y, o.Z, 1};
        g.glPushMatrix();
        g.glMultMatrixf(m);
    }
    // Positions are needed by every draw, so the vertex array's own client state is not switched
    // here.
    g.glVertexPointer(3, componentType(a->Position.Type), a->Position.Stride, a->Position.Data);

    // Normals.
    if (mask & EVA_NORMAL)
    {
        if (arrays.Normal.Data)
        {
            if (!(current & EVA_NORMAL))
                g.glEnableClientState(GL_NORMAL_ARRAY);
            g.glNormalPointer(componentType(a->Normal.Type), a->Normal.Stride, a->Normal.Data);
        }
        else
        {
            os::Printer::log("missing normal component", ELL_WARNING);
            if (current & EVA_NORMAL)
                g.glDisableClientState(GL_NORMAL_ARRAY);
            // Clearing the bit records that the array is off. The constant normal set next is used
            // for all vertices of the draw.
            effective &= ~static_cast<u32>(EVA_NORMAL);
            g.glNormal3f(0.0f, 0.0f, 1.0f);
        }
    }
    else if (current & EVA_NORMAL)
    {
        g.glDisableClientState(GL_NORMAL_ARRAY);
    }

    // Texture coordinates, unit by unit. Only two sets exist as streams.
    for (u32 u = 0; u < 4; ++u)
    {
        // A unit that is neither wanted nor still enabled from an earlier draw needs no call at
        // all.
        const u32 bit = static_cast<u32>(EVA_TCOORD0) << u;
        if (!((mask | current) & bit))
            continue;
        // Units the hardware lacks are dropped from the result without touching the GL.
        if (u >= MaxTextureUnits)
        {
            effective &= ~bit;
            continue;
        }
        // Must precede the enable, disable and pointer calls below, which act on whichever client
        // unit is selected.
        setClientActiveTexture(GL_TEXTURE0 + u);
        // Presence is taken from the original streams, not the rebased ones. Units 2 and 3 have no
        // stream, so asking for them always ends in the warning.
        const bool present = u < 2 && arrays.TexCoord[u].Stream.Data != nullptr;
        if (!(mask & bit))
        {
            g.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            continue;
        }
        if (!present)
        {
            os::Printer::log("missing tex coord component", ELL_WARNING);
            if (current & bit)
                g.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            effective &= ~bit;
            continue;
        }
        const SArrays::STexCoordStream& tc = a->TexCoord[u];
        if (!(current & bit))
            g.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        // Packed coordinates are scaled by the unit's texture matrix. This has to come after the
        // position block, which multiplies the model-view and would hit the wrong stack once the
        // matrix mode has changed. unsetupArrays sets the mode back.
        if (!isFloatStream(tc.Stream))
        {
            // The texture matrix stack belongs to the active (server) unit.
            if (!matrixModeChanged)
            {
                g.glMatrixMode(GL_TEXTURE);
                matrixModeChanged = true;
            }
            setActiveTexture(GL_TEXTURE0 + u);
            // A stored coordinate c becomes c * scale + offset: with scale 0.001 and offset 0.5, a
            // stored 250 becomes 0.75.
            const GLfloat m[16] = {tc.Scale.X, 0, 0, 0, 0, tc.Scale.Y, 0, 0, 0, 0, 1, 0, tc.Offset.X, tc.Offset.Y, 0, 1};
            g.glPushMatrix();
            g.glMultMatrixf(m);
        }
        g.glTexCoordPointer(2, componentType(tc.Stream.Type), tc.Stream.Stride, tc.Stream.Data);
    }

    // Colours: the vertices' own, or the material's diffuse colour when
    // lighting takes the diffuse colour from the material.
    if (mask & EVA_COLOR)
    {
        const SMaterial& m = DynamicBatch->getMaterial();
        // The material's colour is used when lighting is on and the low bit of the material's hash
        // value is clear, even if the vertices have colours.
        const bool diffuseFromMaterial = (m.getFlags() & EMF_LIGHTING) && !(m.getHashValue() & 1);
        if (!arrays.Color0.Data || diffuseFromMaterial)
        {
            if (current & EVA_COLOR)
                g.glDisableClientState(GL_COLOR_ARRAY);
            // With the colour array off, the GL takes this one colour for every vertex.
            const SColor d = m.getDiffuseColor();
            g.glColor4ub(static_cast<GLubyte>(d.getRed()), static_cast<GLubyte>(d.getGreen()),
                         static_cast<GLubyte>(d.getBlue()), static_cast<GLubyte>(d.getAlpha()));
            effective &= ~static_cast<u32>(EVA_COLOR);
        }
        else
        {
            if (!(current & EVA_COLOR))
                g.glEnableClientState(GL_COLOR_ARRAY);
            g.glColor4ub(255, 255, 255, 255);
            g.glColorPointer(4, componentType(a->Color0.Type), a->Color0.Stride, a->Color0.Data);
        }
    }
    else if (current & EVA_COLOR)
    {
        g.glDisableClientState(GL_COLOR_ARRAY);
    }

    // The bits of the arrays now enabled. The caller must keep this in CurrentVertexArrayMask and
    // hand it to unsetupArrays.
    return effective;
}

// Undoes the matrix pushes of setupArrays; the client states stay on for the next draw to reuse.
// The order matters: texture matrices are popped while the mode is still GL_TEXTURE, and the
// position matrix after it is back to GL_MODELVIEW.
void CCommonGLDriver::unsetupArrays(u32 mask, const S3DVertexComponentArrays& arrays, bool matrixModeChanged)
{
    const SGLFunctions& g = gl();
    for (u32 u = 0; u < 2; ++u)
    {
        // The test mirrors the one that led to the push: the unit is in use and its stream is not
        // in floats. Only two units have streams, so only two can have pushed.
        if ((mask & (static_cast<u32>(EVA_TCOORD0) << u)) && !isFloatStream(arrays.TexCoord[u].Stream))
        {
            setClientActiveTexture(GL_TEXTURE0 + u);
            setActiveTexture(GL_TEXTURE0 + u);
            g.glPopMatrix();
        }
    }
    if (matrixModeChanged)
        g.glMatrixMode(GL_MODELVIEW);
    if (!isFloatStream(arrays.Position))
        g.glPopMatrix();
}

// Brings the client states to exactly the given mask without setting any pointers. The line draws
// use it to turn off arrays left on by earlier draws, which would otherwise be read for their two
// vertices.
void CCommonGLDriver::setupArrayEnables(u32 mask)
{
    // The exclusive or leaves the bits that differ, so each branch below switches a state only
    // when it really changes.
    const u32 changed = mask ^ CurrentVertexArrayMask;
    if (!changed)
        return;
    const SGLFunctions& g = gl();
    if (changed & EVA_NORMAL)
    {
        if (mask & EVA_NORMAL)
            g.glEnableClientState(GL_NORMAL_ARRAY);
        else
            g.glDisableClientState(GL_NORMAL_ARRAY);
    }
    if (changed & EVA_COLOR)
    {
        if (mask & EVA_COLOR)
            g.glEnableClientState(GL_COLOR_ARRAY);
        else
            g.glDisableClientState(GL_COLOR_ARRAY);
    }
    for (u32 u = 0; u < 4 && u < MaxTextureUnits; ++u)
    {
        const u32 bit = static_cast<u32>(EVA_TCOORD0) << u;
        if (!(changed & bit))
            continue;
        setClientActiveTexture(GL_TEXTURE0 + u);
        if (mask & bit)
            g.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        else
            g.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    CurrentVertexArrayMask = mask;
}

// Describes interleaved vertices as streams in ScratchComponents and moves the colours into a
// tightly packed scratch copy. The caller owns the block returned in colors and releases it once
// the vertices have been used.
bool CCommonGLDriver::convertVertexType(const void* vertices, u32 vertexStart, u32 vertexEnd, E_VERTEX_TYPE vType,
                                        void*& colors)
{
    ScratchComponents.assign(vertices, vType);
    // The argument must be null or a block from an earlier call, since whatever it holds is
    // released.
    if (colors)
        duz::releaseProcessBuffer(colors);
    // Sized by vertexEnd rather than by the number of vertices, so that the copy is indexed with
    // the same vertex numbers as the other streams. A range of 100 to 104 takes 416 bytes, of
    // which 400 to 415 are written.
    colors = allocScratch(static_cast<u64>(vertexEnd) * 4);
    // On failure the colour stream keeps pointing at the colours inside the vertices, as assign
    // left it.
    if (!colors)
    {
        os::Printer::log("color buffer too large", ELL_ERROR);
        return false;
    }
    const u32 stride = VertexStrides[vType];
    const u8* source = static_cast<const u8*>(ScratchComponents.Color0.Data);
    u8* out = static_cast<u8*>(colors);
    // Walks the source by the vertex stride and the copy by 4 bytes, taking the colour bytes in
    // the order they have.
    for (u32 v = vertexStart; v < vertexEnd; ++v)
        std::memcpy(out + 4ull * v, source + static_cast<u64>(stride) * v, 4);
    // From here on the colour stream lives in the scratch copy, so ScratchComponents must not be
    // used after that block is released.
    ScratchComponents.Color0.Type = SArrays::ECT_UNSIGNED_BYTE;
    ScratchComponents.Color0.Data = colors;
    ScratchComponents.Color0.Stride = 4;
    return true;
}

namespace
{

// Both sphere maps are made from the normals, which must be there and in
// floats; a missing or packed stream is logged and the unit left alone.
bool usableNormals(const SArrays::SStream& nrm)
{
    // Tested here because the address handed to the sphere-map functions has already been moved by
    // vertexStart and no longer shows that the stream was missing.
    if (!nrm.Data)
    {
        os::Printer::log("COpenGLESDriver::softTexGen", "requesting sphere map tex gen with no normals", ELL_ERROR);
        return false;
    }
    if (!isFloatStream(nrm))
    {
        os::Printer::log("CCommonGLDriver::softTexGen", "software texgen from non float normals not supported",
                         ELL_ERROR);
        return false;
    }
    return true;
}

} // namespace

// Computes sphere-map coordinates for each requested unit into a scratch block and points the
// unit's stream at it. The blocks go back through out and are the caller's to release, also for a
// unit whose generation was given up.
void CCommonGLDriver::softTexGen(u32 units, void** out, S3DVertexComponentArrays& arrays, u32 vertexStart,
                                 u32 vertexEnd)
{
    // The model-view the GL will use: the batch is drawn under the view alone.
    const core::matrix4& view = Matrices[ETS_VIEW];
    const core::matrix4& world = Matrices[ETS_WORLD];
    core::matrix4 modelView;
    // When either matrix is known to be the identity the other is used as it stands, which saves
    // the multiplication.
    if (Flushing || world.getDefinitelyIdentityMatrix())
        modelView = view;
    else if (view.getDefinitelyIdentityMatrix())
        modelView = world;
    else
        modelView = view * world;

    // Only units 0 and 1 have coordinate streams to redirect; bits for higher units are ignored.
    for (u32 u = 0; u < 2; ++u)
    {
        if (!(units & (1u << u)))
            continue;
        if (out[u])
            duz::releaseProcessBuffer(out[u]);
        // Each vertex takes two floats, 8 bytes, and the block is indexed by absolute vertex
        // number: with vertexStart 10, writing begins at byte 80.
        out[u] = allocScratch(static_cast<u64>(vertexEnd) * 8);
        if (!out[u])
        {
            os::Printer::log("CCommonGLDriver::softTexGen", "failed to allocate process buffer for tex gen",
                             ELL_ERROR);
            continue;
        }

        const SArrays::SStream& pos = arrays.Position;
        const SArrays::SStream& nrm = arrays.Normal;
        core::vector2df* coords = reinterpret_cast<core::vector2df*>(static_cast<u8*>(out[u]) + 8ull * vertexStart);
        // Input and output both start at vertexStart, so the results line up with the vertex
        // numbers the indices use.
        const void* p = offsetBy(pos.Data, static_cast<s64>(pos.Stride) * vertexStart);
        const void* nv = offsetBy(nrm.Data, static_cast<s64>(nrm.Stride) * vertexStart);

        const u32 mode = TexGenModes[u];
        if (mode == ETGM_SPHERE_MAP)
        {
            if (!isFloatStream(pos))
            {
                os::Printer::log("CCommonGLDriver::softTexGen", "software texgen from non float position not supported",
                                 ELL_ERROR);
                continue;
            }
            if (!usableNormals(nrm))
                continue;
            computeSphereMapTexCoords(modelView, nullptr, vertexStart, vertexEnd, p, pos.Stride, nv, nrm.Stride,
                                      coords, 8, Orientation3D);
        }
        else if (mode == ETGM_SIMPLE_SPHERE_MAP)
        {
            // This mode reads no positions, so packed positions are no obstacle here.
            if (!usableNormals(nrm))
                continue;
            computeSimpleSphereMapTexCoords(modelView, vertexStart, vertexEnd, nv, nrm.Stride, coords, 8, false,
                                            Orientation3D);
        }
        else
        {
            // Any other mode leaves the unit's own coordinates in place.
            continue;
        }

        // The stream is redirected only once the coordinates exist. Each failure above leaves
        // through continue, and the unit then draws with the coordinates it had.
        SArrays::SStream& s = arrays.TexCoord[u].Stream;
        s.Type = SArrays::ECT_FLOAT;
        s.Data = out[u];
        s.Stride = 8;
    }
}

// ---- mesh buffers ----

void CCommonGLDriver::drawMeshBuffer(const scene::IMeshBuffer* mb)
{
    if (!mb)
        return;

    // A compile has to gather the vertices into batches, so buffer objects are passed over and the
    // draw takes the client-memory path.
    if (!CompileData)
    {
        SHWBufferLink* link = getBufferLink(mb);
        if (link)
        {
            drawHardwareBuffer(link);
            return;
        }
    }

    // The draw may create the driver's binding in this mesh buffer. The const is cast away for
    // that slot only.
    scene::IMeshBuffer* writable = const_cast<scene::IMeshBuffer*>(mb);
    // The binding slot as last argument selects the batching overload, so the mesh buffer is
    // appended to the batch if it qualifies.
    drawVertexPrimitiveList(mb->getVertices(), mb->getIndices(), mb->getVertexIndexStart(), mb->getVertexIndexEnd(),
                            getPrimitiveCount(mb->getPrimitiveType(), mb->getIndexCount()), mb->getVertexType(),
                            mb->getPrimitiveType(), mb->getIndexType(), &writable->DriverBinding);

    // While compiling, the segment the draw became learns its source.
    if (CompileData && SegmentAdded && CurrentBatch >= 0)
    {
        scene::IBatchList* list = getCompileBatchList();
        if (list)
        {
            scene::SCompileInfo info;
            info.MeshBuffer = mb;
            list->setSegmentCompileInfo(static_cast<u32>(CurrentBatch), CurrentSegment, info);
        }
    }
}

// ---- hardware buffers ----

void CCommonGLDriver::bindArrayBuffer(GLuint name)
{
    // Binding goes through the cached name to save GL calls. A bind made past this function would
    // leave the cache wrong and let a needed bind be skipped.
    if (ShadowState.ArrayBuffer != name)
    {
        gl().glBindBuffer(GL_ARRAY_BUFFER, name);
        ShadowState.ArrayBuffer = name;
    }
}

// The cached name is also what the direct draw reads to tell index offsets from client addresses.
void CCommonGLDriver::bindElementArrayBuffer(GLuint name)
{
    if (ShadowState.ElementArrayBuffer != name)
    {
        gl().glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
        ShadowState.ElementArrayBuffer = name;
    }
}

// Makes the link between a mesh buffer and its buffer objects and does the first upload. Null
// means that both hints are EHM_NEVER or that something failed, and then no link is left behind.
CNullDriver::SHWBufferLink* CCommonGLDriver::createHardwareBuffer(const scene::IMeshBuffer* mb)
{
    if (!mb || (mb->getHardwareMappingHint_Vertex() == scene::EHM_NEVER &&
                mb->getHardwareMappingHint_Index() == scene::EHM_NEVER))
        return nullptr;

    SHWBufferLink_opengl* link = DUZ_NEW SHWBufferLink_opengl(mb);
    if (!link)
        return nullptr;
    // The link keeps a pointer to the mesh buffer, so it holds a reference for as long as it
    // exists.
    mb->grab();
    HWBufferMap.insert(mb, link);
    link->ChangedID_Vertex = mb->getChangedID_Vertex();
    link->ChangedID_Index = mb->getChangedID_Index();
    link->MappingHint_Vertex = mb->getHardwareMappingHint_Vertex();
    link->MappingHint_Index = mb->getHardwareMappingHint_Index();
    link->LastUsed = 0;

    // The change counters were just copied and match, so it is the missing buffer object names
    // that trigger this first upload. The link is already in the map, which lets
    // deleteHardwareBuffer undo everything on failure.
    if (!updateHardwareBuffer(link))
    {
        deleteHardwareBuffer(link);
        return nullptr;
    }
    return link;
}

// Uploads vertices and indices separately, each only if its hint allows a buffer object and its
// change counter has moved or it has no object yet. If the vertices fail, the indices are not
// tried.
bool CCommonGLDriver::updateHardwareBuffer(SHWBufferLink* hwBuffer)
{
    if (!hwBuffer || !hwBuffer->MeshBuffer)
        return false;
    SHWBufferLink_opengl* link = static_cast<SHWBufferLink_opengl*>(hwBuffer);
    const scene::IMeshBuffer* mb = link->MeshBuffer;

    if (link->MappingHint_Vertex != scene::EHM_NEVER &&
        (mb->getChangedID_Vertex() != link->ChangedID_Vertex || !link->VertexBufferName))
    {
        link->ChangedID_Vertex = mb->getChangedID_Vertex();
        if (!updateVertexHardwareBuffer(link))
            return false;
    }
    if (link->MappingHint_Index != scene::EHM_NEVER &&
        (mb->getChangedID_Index() != link->ChangedID_Index || !link->IndexBufferName))
    {
        link->ChangedID_Index = mb->getChangedID_Index();
        return updateIndexHardwareBuffer(link);
    }
    return true;
}

namespace
{
// Uploads size bytes into the buffer object of a link (made when missing),
// bound to target through the driver's cache by bind.
template <class Bind>
bool uploadBuffer(GLenum target, GLuint& name, u32& storedSize, u64 size, const void* data, GLenum usage, Bind bind)
{
    const SGLFunctions& g = gl();
    if (size > kMaxScratchBytes)
        return false;
    bool fresh = false;
    if (!name)
    {
        GLuint made = 0;
        g.glGenBuffers(1, &made);
        if (!made)
            return false;
        // Stored in the link at once, so that deleteHardwareBuffer can free the object even if the
        // upload below fails.
        name = made;
        fresh = true;
    }
    bind(name);
    clearGLErrors();
    // storedSize is the room in the object, not the size of the last upload. An object of 4000
    // bytes takes 3000 in place and keeps its 4000; 5000 bytes need a new store.
    if (fresh || storedSize < size)
    {
        g.glBufferData(target, static_cast<GLsizeiptr>(size), data, usage);
        storedSize = static_cast<u32>(size);
    }
    else
    {
        g.glBufferSubData(target, 0, static_cast<GLsizeiptr>(size), data);
    }
    // Left bound, the object would make later draws from client memory treat their addresses as
    // offsets.
    bind(0);
    return g.glGetError() == GL_NO_ERROR;
}

// The hint is checked against the table's size, and one outside it gives 0.
GLenum usageOf(scene::E_HARDWARE_MAPPING hint)
{
    const u32 h = static_cast<u32>(hint);
    return h < 4 ? CCommonGLDriver::HWMappingMap[h] : 0;
}
} // namespace

bool CCommonGLDriver::updateVertexHardwareBuffer(SHWBufferLink_opengl* link)
{
    const scene::IMeshBuffer* mb = link->MeshBuffer;
    const E_VERTEX_TYPE vType = mb->getVertexType();
    if (static_cast<u32>(vType) > EVT_COMPONENT_ARRAYS || !mb->getVertices())
        return false;

    // The buffer object holds the vertices from the position stream on; the
    // colours of interleaved vertices are taken from inside them at draw time.
    SArrays arrays;
    // Used only to find the address and stride of the positions; nothing is converted.
    arrays.assign(mb->getVertices(), vType);
    // The whole vertex is covered by the position stride: 100 vertices of 36 bytes make 3600. A
    // stride that is not positive gives a size of 0.
    const u64 size = static_cast<u64>(mb->getVertexCount()) * static_cast<u64>(arrays.Position.Stride > 0
                                                                                     ? arrays.Position.Stride
                                                                                     : 0);
    return uploadBuffer(GL_ARRAY_BUFFER, link->VertexBufferName, link->VertexBufferSize, size,
                        arrays.Position.Data, usageOf(link->MappingHint_Vertex),
                        [this](GLuint n) { bindArrayBuffer(n); });
}

// Uploads the indices in their own width, or narrowed to 16 bits when the GL has no 32-bit indices
// and all values fit. One value above 65535 fails the upload.
bool CCommonGLDriver::updateIndexHardwareBuffer(SHWBufferLink_opengl* link)
{
    const scene::IMeshBuffer* mb = link->MeshBuffer;
    const u32 count = mb->getIndexCount();
    const void* data = mb->getIndices();
    void* converted = nullptr;
    u64 size = static_cast<u64>(count) * 2;
    // Reset on each upload, because the index list may have changed its type or its values since
    // the last one.
    link->IndicesConverted = false;

    if (mb->getIndexType() == EIT_32BIT)
    {
        size = static_cast<u64>(count) * 4;
        if (!queryOpenGLFeature(EOGLF_OES_element_index_uint))
        {
            // Without 32-bit index support, lists whose values fit go up as
            // 16-bit indices.
            const u32* in = static_cast<const u32*>(data);
            u16* out = count ? static_cast<u16*>(allocScratch(static_cast<u64>(count) * 2)) : nullptr;
            // An empty list needs no block and counts as fitting; it goes on to the upload with a
            // size of 0.
            bool fits = out != nullptr || count == 0;
            for (u32 i = 0; out && i < count && fits; ++i)
            {
                fits = in[i] <= 0xFFFF;
                out[i] = static_cast<u16>(in[i]);
            }
            if (!fits)
            {
                if (out)
                    duz::releaseProcessBuffer(out);
                os::Printer::log("CCommonGLDriver::updateIndexHardwareBuffer",
                                 "32-bit indices beyond 65535 need GL_OES_element_index_uint", ELL_ERROR);
                return false;
            }
            converted = out;
            data = out;
            size = static_cast<u64>(count) * 2;
            // Tells drawHardwareBuffer to draw with 16-bit indices although the mesh buffer still
            // reports 32-bit ones.
            link->IndicesConverted = true;
        }
    }

    const bool ok = uploadBuffer(GL_ELEMENT_ARRAY_BUFFER, link->IndexBufferName, link->IndexBufferSize, size, data,
                                 usageOf(link->MappingHint_Index),
                                 [this](GLuint n) { bindElementArrayBuffer(n); });
    // glBufferData and glBufferSubData copy the data during the call, so the converted list is no
    // longer needed.
    if (converted)
        duz::releaseProcessBuffer(converted);
    return ok;
}

// Brings the buffer objects up to date, binds those that exist and draws through the direct
// overload, never through the batch. Vertices and indices are decided separately, so one may come
// from a buffer object and the other from client memory.
void CCommonGLDriver::drawHardwareBuffer(SHWBufferLink* hwBuffer)
{
    if (!hwBuffer || !hwBuffer->MeshBuffer)
        return;
    SHWBufferLink_opengl* link = static_cast<SHWBufferLink_opengl*>(hwBuffer);
    updateHardwareBuffer(link);
    link->LastUsed = 0;

    const scene::IMeshBuffer* mb = link->MeshBuffer;
    bool fromBufferObject = false;
    bool indicesBound = false;
    const void* indices = mb->getIndices();
    if (link->MappingHint_Vertex != scene::EHM_NEVER && link->VertexBufferName)
    {
        bindArrayBuffer(link->VertexBufferName);
        fromBufferObject = true;
    }
    if (link->MappingHint_Index != scene::EHM_NEVER && link->IndexBufferName)
    {
        bindElementArrayBuffer(link->IndexBufferName);
        // With the element buffer bound, null means that the indices start at offset 0.
        indices = nullptr;
        indicesBound = true;
    }

    const E_INDEX_TYPE indexType = link->IndicesConverted ? EIT_16BIT : mb->getIndexType();
    // The client address of the vertices is passed even when they come from the buffer object:
    // setupArrays subtracts the position address from each stream to get the offsets.
    drawVertexPrimitiveList(mb->getVertices(), indices, 0, mb->getVertexCount(),
                            getPrimitiveCount(mb->getPrimitiveType(), mb->getIndexCount()), mb->getVertexType(),
                            mb->getPrimitiveType(), indexType, fromBufferObject);

    // Both targets are unbound again, since the direct draw takes a bound element buffer as a sign
    // that its indices are offsets.
    if (fromBufferObject)
        bindArrayBuffer(0);
    if (indicesBound)
        bindElementArrayBuffer(0);
}

void CCommonGLDriver::deleteHardwareBuffer(SHWBufferLink* hwBuffer)
{
    if (!hwBuffer)
        return;
    SHWBufferLink_opengl* link = static_cast<SHWBufferLink_opengl*>(hwBuffer);
    const SGLFunctions& g = gl();
    // A deleted buffer object is no longer bound.
    if (link->VertexBufferName)
    {
        // The GL may hand out a deleted name again. With the old name still cached, binding the
        // new object would be skipped.
        if (ShadowState.ArrayBuffer == link->VertexBufferName)
            ShadowState.ArrayBuffer = 0;
        g.glDeleteBuffers(1, &link->VertexBufferName);
        link->VertexBufferName = 0;
    }
    if (link->IndexBufferName)
    {
        if (ShadowState.ElementArrayBuffer == link->IndexBufferName)
            ShadowState.ElementArrayBuffer = 0;
        g.glDeleteBuffers(1, &link->IndexBufferName);
        link->IndexBufferName = 0;
    }
    // Comes last because the names are read from the link above; the link is not touched after
    // this call.
    CNullDriver::deleteHardwareBuffer(hwBuffer);
}

// ---- 2D drawing ----

void CCommonGLDriver::drawQuads(const core::rect<s32>& destRect, const core::rect<f32>& textureRect,
                                const SColor* colors)
{
    // The colours are taken in the order upper left, lower left, lower right, upper right, which
    // differs from the order the vertices are stored in.
    const f32 left = static_cast<f32>(destRect.UpperLeftCorner.X);
    const f32 top = static_cast<f32>(destRect.UpperLeftCorner.Y);
    const f32 right = static_cast<f32>(destRect.LowerRightCorner.X);
    const f32 bottom = static_cast<f32>(destRect.LowerRightCorner.Y);
    const f32 u0 = textureRect.UpperLeftCorner.X;
    const f32 v0 = textureRect.UpperLeftCorner.Y;
    const f32 u1 = textureRect.LowerRightCorner.X;
    const f32 v1 = textureRect.LowerRightCorner.Y;

    Quad2DVertices[0] = SQuadVertex{right, bottom, 0.0f, u1, v1, colors[2]};
    Quad2DVertices[1] = SQuadVertex{right, top, 0.0f, u1, v0, colors[3]};
    Quad2DVertices[2] = SQuadVertex{left, bottom, 0.0f, u0, v1, colors[1]};
    Quad2DVertices[3] = SQuadVertex{left, top, 0.0f, u0, v0, colors[0]};

    // The quad is copied when it is appended, so the same four vertices can serve the next one.
    // The cast picks the batching overload, and the null slot means there is no mesh buffer to
    // remember a place for.
    drawVertexPrimitiveList(&QuadComponents, QuadIndices, 0, 4, 2, EVT_COMPONENT_ARRAYS, scene::EPT_TRIANGLES,
                            EIT_16BIT, static_cast<IDriverBinding**>(nullptr));
}

// The other rectangle and image calls set the texture and alpha state and end here. The source
// rectangle is in pixels and matters only when a texture is set.
void CCommonGLDriver::draw2DRectangle(const core::rect<s32>& destRect, const core::rect<s32>& sourceRect,
                                      const SColor* colors, const core::rect<s32>* clip)
{
    // Copied because clipping a textured rectangle is given the colours to change, and the
    // caller's array is const. Without colours, all corners are white.
    SColor c[4];
    for (u32 i = 0; i < 4; ++i)
        c[i] = colors ? colors[i] : SColor(0xFFFFFFFFu);

    core::rect<s32> dest = destRect;
    core::rect<f32> tex(0.0f, 0.0f, 0.0f, 0.0f);
    const ITexture* texture = DynamicBatch->getMaterial().getTexture(0);
    if (texture)
    {
        const core::dimension2d<s32>& size = texture->getOriginalSize();
        const f32 w = static_cast<f32>(size.Width);
        const f32 h = static_cast<f32>(size.Height);
        // Pixels become fractions of the texture's original size: x = 64 in a texture 256 wide
        // gives 0.25.
        tex = core::rect<f32>(sourceRect.UpperLeftCorner.X / w, sourceRect.UpperLeftCorner.Y / h,
                              sourceRect.LowerRightCorner.X / w, sourceRect.LowerRightCorner.Y / h);
        // Render targets are stored upside down.
        if (texture->isRenderTarget())
        {
            // Turns v into 1 - v, so the edges at 0.25 and 0.5 become 0.75 and 0.5.
            tex.UpperLeftCorner.Y = 1.0f - tex.UpperLeftCorner.Y;
            tex.LowerRightCorner.Y = 1.0f - tex.LowerRightCorner.Y;
        }
        // Destination, texture coordinates and colours are handed over together so that they stay
        // in step when the rectangle is cut. A false result means that nothing is left to draw.
        if (clip && !CNullDriver::clip(dest, tex, *clip, c))
            return;
    }
    else if (clip)
    {
        // Each edge is held inside the clip rectangle; a rectangle that
        // misses it shrinks to nothing.
        auto hold = [](s32 v, s32 lo, s32 hi) { return v < lo ? lo : (v > hi ? hi : v); };
        const core::rect<s32>& k = *clip;
        // With a clip from 0 to 100, a rectangle from 150 to 200 gets both edges at 100 and so no
        // width. The corner colours are not adjusted on this path.
        dest.UpperLeftCorner.X = hold(dest.UpperLeftCorner.X, k.UpperLeftCorner.X, k.LowerRightCorner.X);
        dest.LowerRightCorner.X = hold(dest.LowerRightCorner.X, k.UpperLeftCorner.X, k.LowerRightCorner.X);
        dest.UpperLeftCorner.Y = hold(dest.UpperLeftCorner.Y, k.UpperLeftCorner.Y, k.LowerRightCorner.Y);
        dest.LowerRightCorner.Y = hold(dest.LowerRightCorner.Y, k.UpperLeftCorner.Y, k.LowerRightCorner.Y);
    }
    drawQuads(dest, tex, c);
}

void CCommonGLDriver::draw2DImage(const ITexture* texture, const core::position2d<s32>& destPos,
                                  const core::rect<s32>& sourceRect, const core::rect<s32>* clipRect, SColor color,
                                  bool useAlphaChannelOfTexture)
{
    set2DTexture(texture, useAlphaChannelOfTexture);
    // Alpha is the top byte of the colour, so any value below 0xFF000000 is not fully opaque:
    // 0x80FFFFFF turns vertex alpha on.
    set2DUseVertexAlpha(color.color < 0xFF000000u);
    const s32 w = sourceRect.getWidth();
    const s32 h = sourceRect.getHeight();
    // The size is made positive, so a source rectangle with swapped edges still covers a normal
    // area. The swap remains in the texture coordinates and mirrors the image.
    const core::rect<s32> dest(destPos, core::dimension2d<s32>(w < 0 ? -w : w, h < 0 ? -h : h));
    const SColor colors[4] = {color, color, color, color};
    draw2DRectangle(dest, sourceRect, colors, clipRect);
}

void CCommonGLDriver::draw2DImage(const ITexture* texture, const core::rect<s32>& destRect,
                                  const core::rect<s32>& sourceRect, const core::rect<s32>* clipRect,
                                  const SColor* colors, bool useAlphaChannelOfTexture)
{
    if (!texture)
        return;
    set2DTexture(texture, useAlphaChannelOfTexture);
    // Vertex alpha is on here whatever the four colours are, unlike in the single-colour calls,
    // which test theirs.
    set2DUseVertexAlpha(true);
    const SColor white[4] = {SColor(0xFFFFFFFFu), SColor(0xFFFFFFFFu), SColor(0xFFFFFFFFu), SColor(0xFFFFFFFFu)};
    draw2DRectangle(destRect, sourceRect, colors ? colors : white, clipRect);
}

// Draws a row of pieces of one texture from left to right, each in its own size and all with the
// same top edge. The first unusable index or rectangle ends the row, and the pieces before it stay
// drawn.
void CCommonGLDriver::draw2DImage(const ITexture* texture, const core::position2d<s32>& pos,
                                  const core::array<core::rect<s32>>& sourceRects, const core::array<s32>& indices,
                                  const core::rect<s32>* clipRect, SColor color, bool useAlphaChannelOfTexture)
{
    if (!texture)
        return;
    set2DTexture(texture, useAlphaChannelOfTexture);
    set2DUseVertexAlpha(color.color < 0xFF000000u);
    const SColor colors[4] = {color, color, color, color};

    s32 x = pos.X;
    for (u32 i = 0; i < indices.size(); ++i)
    {
        const s32 k = indices[i];
        // An index outside the rectangles ends the row like an inverted rectangle.
        if (k < 0 || static_cast<u32>(k) >= sourceRects.size())
            break;
        const core::rect<s32>& source = sourceRects[static_cast<u32>(k)];
        if (source.LowerRightCorner.X < source.UpperLeftCorner.X ||
            source.LowerRightCorner.Y < source.UpperLeftCorner.Y)
            break;
        const core::rect<s32> dest(core::position2d<s32>(x, pos.Y), source.getSize());
        draw2DRectangle(dest, source, colors, clipRect);
        // The next piece starts at the right edge of this one. From x = 5, pieces 10 and 12 wide
        // leave x at 15 and then 27.
        x = dest.LowerRightCorner.X;
    }
}

void CCommonGLDriver::draw2DRectangle(SColor color, const core::rect<s32>& pos, const core::rect<s32>* clip)
{
    set2DTexture(nullptr, false);
    set2DUseVertexAlpha(color.color < 0xFF000000u);
    const SColor colors[4] = {color, color, color, color};
    // With no texture set the source rectangle is not read, so an empty one will do.
    draw2DRectangle(pos, core::rect<s32>(0, 0, 0, 0), colors, clip);
}

void CCommonGLDriver::draw2DRectangle(const core::rect<s32>& pos, SColor colorLeftUp, SColor colorRightUp,
                                      SColor colorLeftDown, SColor colorRightDown, const core::rect<s32>* clip)
{
    set2DTexture(nullptr, false);
    // One corner that is not opaque is enough to need vertex alpha for the whole rectangle.
    set2DUseVertexAlpha(colorLeftUp.color < 0xFF000000u || colorRightUp.color < 0xFF000000u ||
                        colorLeftDown.color < 0xFF000000u || colorRightDown.color < 0xFF000000u);
    // Corner order upper-left, lower-left, lower-right, upper-right.
    const SColor colors[4] = {colorLeftUp, colorRightUp, colorRightDown, colorLeftDown};
    draw2DRectangle(pos, core::rect<s32>(0, 0, 0, 0), colors, clip);
}

void CCommonGLDriver::draw2DLine(const core::position2d<s32>& start, const core::position2d<s32>& end, SColor color)
{
    set2DTexture(nullptr, false);
    set2DUseVertexAlpha(color.getAlpha() != 255);
    // A line is drawn directly and not through the batch, so the batch goes first to keep the
    // drawing order.
    flush();
    setRenderStates2DMode();
    ++DrawCalls2D;
    applyMatricesChanges(false);
    // Leaves only the positions enabled, so the colour set below holds for both ends of the line.
    setupArrayEnables(EVA_POSITION);

    const SGLFunctions& g = gl();
    g.glColor4ub(static_cast<GLubyte>(color.getRed()), static_cast<GLubyte>(color.getGreen()),
                 static_cast<GLubyte>(color.getBlue()), static_cast<GLubyte>(color.getAlpha()));
    // The 2D projection maps pixel edges: a line runs through the centres
    // of the pixels its integer end points name.
    const GLfloat v[6] = {static_cast<GLfloat>(start.X) + 0.5f, static_cast<GLfloat>(start.Y) + 0.5f, 0.0f,
                          static_cast<GLfloat>(end.X) + 0.5f,   static_cast<GLfloat>(end.Y) + 0.5f,   0.0f};
    // The array is on the stack; that works because glDrawArrays reads client memory before it
    // returns.
    g.glVertexPointer(3, GL_FLOAT, 0, v);
    g.glDrawArrays(GL_LINES, 0, 2);
}

// The 3D counterpart of draw2DLine: the batch is flushed first for the same reason, but the end
// points are used as given, without the half-pixel shift, and are placed by the current matrices.
void CCommonGLDriver::draw3DLine(const core::vector3d<f32>& start, const core::vector3d<f32>& end, SColor color)
{
    flush();
    setRenderStates3DMode();
    ++DrawCalls;
    applyMatricesChanges(false);
    setupArrayEnables(EVA_POSITION);

    const SGLFunctions& g = gl();
    g.glColor4ub(static_cast<GLubyte>(color.getRed()), static_cast<GLubyte>(color.getGreen()),
                 static_cast<GLubyte>(color.getBlue()), static_cast<GLubyte>(color.getAlpha()));
    const GLfloat v[6] = {start.X, start.Y, start.Z, end.X, end.Y, end.Z};
    g.glVertexPointer(3, GL_FLOAT, 0, v);
    g.glDrawArrays(GL_LINES, 0, 2);
}

} // namespace video
} // namespace duz
