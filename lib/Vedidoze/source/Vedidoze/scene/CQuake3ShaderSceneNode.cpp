/*
 * Draws a copied mesh buffer once for each textured stage of a parsed shader. Construction fills
 * two parallel buffers: sourceBuffer keeps the original vertices, and drawBuffer is what the
 * driver receives. OnAnimate stores the time, OnRegisterSceneNode picks the pass, and render then
 * calls animate stage by stage, which rewrites parts of drawBuffer from sourceBuffer and returns a
 * texture matrix. The stages share drawBuffer, so a position, colour or coordinate written by one
 * stage stays until a later one writes it again. The transforms pair vertex i of one buffer with
 * vertex i of the other, so the two must keep equal counts.
 */
#include "scene/CQuake3ShaderSceneNode.h"

#include "core/DuzAlloc.h"
#include "scene/ICameraSceneNode.h"
#include "scene/IMeshManipulator.h"
#include "scene/ISceneManager.h"
#include "scene/SViewFrustum.h"
#include "video/EMaterialFlags.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <cmath>

namespace duz
{
namespace scene
{

namespace
{

// The variables a stage evaluates, by their whole names.
const c8* const sQ3NodeVariableNames[] = {"tcmod", "deformvertexes", "rgbgen", "tcgen", "map", nullptr};
// The first word of their contents.
const c8* const sQ3NodeOperationNames[] = {"scroll",   "scale",   "rotate",      "stretch",   "turb",
                                           "wave",     "identity", "vertex",     "texture",   "lightmap",
                                           "environment", "$lightmap", "bulge", "autosprite", nullptr};

// Positions in sQ3NodeVariableNames, because animate compares the result of isEqual with them.
// Only the two kinds that animate branches on have an enumerator.
enum EQ3NodeVariable
{
    Q3V_TCMOD = 0,
    Q3V_DEFORMVERTEXES = 1
};

// Positions in sQ3NodeOperationNames, in the same order: "scroll" is 0 and "autosprite" is 13. A
// new operation needs its name and its enumerator at the same place, and the count of 14 that
// animate passes to isEqual must grow with them.
enum EQ3NodeOperation
{
    Q3OP_SCROLL = 0,
    Q3OP_SCALE,
    Q3OP_ROTATE,
    Q3OP_STRETCH,
    Q3OP_TURB,
    Q3OP_WAVE,
    Q3OP_IDENTITY,
    Q3OP_VERTEX,
    Q3OP_TEXTURE,
    Q3OP_LIGHTMAP,
    Q3OP_ENVIRONMENT,
    Q3OP_DOLLAR_LIGHTMAP,
    Q3OP_BULGE,
    Q3OP_AUTOSPRITE
};

// Texture-coordinate sources of the working function.
const s32 kQ3NodeTexCoordFirst = 8;
const s32 kQ3NodeTexCoordLightmap = 9;
const s32 kQ3NodeTexCoordEnvironment = 10;

const f32 kQ3NodeTwoPi = 6.2831853f;

// Subtracting the floor instead of truncating keeps the result from going negative: -0.25 gives
// 0.75, so a periodic function fed with it stays in step across zero.
f32 q3NodeFraction(f32 x)
{
    return x - std::floor(x);
}

// Whether every element is the identity's; rounding may leave a scroll by
// zero exactly the identity, so exact comparison is what is wanted.
bool q3NodeIsIdentity(const core::matrix4& m)
{
    for (u32 r = 0; r < 4; ++r)
        for (u32 c = 0; c < 4; ++c)
            if (m[r * 4 + c] != (r == c ? 1.0f : 0.0f))
                return false;
    return true;
}

} // namespace

// cloneBuffer has to run before loadTextures, because a "$lightmap" stage takes its texture from
// layer 1 of the material that cloneBuffer copies into sourceBuffer. The node owns one reference
// to each of the two buffers and gives it back in the destructor.
CQuake3ShaderSceneNode::CQuake3ShaderSceneNode(ISceneNode* parent, ISceneManager* manager, s32 id,
                                               io::IFileSystem* fileSystem, IMeshBuffer* buffer,
                                               const quake3::SShader* shaderToUse)
    : ISceneNode(parent, manager, id), drawBuffer(DUZ_NEW CMeshBuffer<video::S3DVertex>()),
      sourceBuffer(DUZ_NEW CMeshBuffer<video::S3DVertex2TCoords>()), shader(shaderToUse)
{
    stageTextures.set_granularity(1);
    cloneBuffer(buffer);
    loadTextures(fileSystem);
    setAutomaticCulling(EAC_BOX);
}

CQuake3ShaderSceneNode::~CQuake3ShaderSceneNode()
{
    drawBuffer->drop();
    sourceBuffer->drop();
}

// Splits the given buffer into the source and draw pair and centres both on the node. The vertices
// are read through a cast to S3DVertex2TCoords, so a buffer of another vertex type would be
// misread. The given buffer is not kept.
void CQuake3ShaderSceneNode::cloneBuffer(IMeshBuffer* buffer)
{
    drawBuffer->Material = buffer->getMaterial();
    sourceBuffer->Material = buffer->getMaterial();

    // Every stage draws these indices: a triangle naming a vertex past the
    // buffer's end, or a trailing partial one, is left out rather than
    // handed to the driver.
    const u32 vertexCount = buffer->getVertexCount();
    const u32 indexCount = buffer->getIndexCount();
    const u16* indices = static_cast<const u16*>(buffer->getIndices());
    drawBuffer->Indices.reallocate(indexCount);
    sourceBuffer->Indices.reallocate(indexCount);
    // With 7 indices the loop runs at 0 and 3 and stops; with fewer than 3 it does not run. The
    // sum stands on the left because indexCount - 2 would wrap round for an unsigned 0 or 1.
    for (u32 i = 0; i + 2 < indexCount; i += 3)
    {
        if (indices[i] >= vertexCount || indices[i + 1] >= vertexCount || indices[i + 2] >= vertexCount)
            continue;
        for (u32 k = 0; k < 3; ++k)
        {
            drawBuffer->Indices.push_back(indices[i + k]);
            sourceBuffer->Indices.push_back(indices[i + k]);
        }
    }

    const video::S3DVertex2TCoords* vertices = static_cast<const video::S3DVertex2TCoords*>(buffer->getVertices());
    drawBuffer->Vertices.reallocate(vertexCount);
    sourceBuffer->Vertices.reallocate(vertexCount);
    // A draw vertex starts out white and has one coordinate set. The original colour and the
    // second set exist only in sourceBuffer, where the "vertex" operation and the lightmap
    // coordinates fetch them.
    for (u32 i = 0; i < vertexCount; ++i)
    {
        const video::S3DVertex2TCoords& v = vertices[i];
        sourceBuffer->Vertices.push_back(v);
        drawBuffer->Vertices.push_back(video::S3DVertex(v.Pos, v.Normal, video::SColor(0xFFFFFFFFu), v.TCoords));
    }

    // The node stands at the middle of its geometry, so the box culling and
    // sorting by distance see where the surface really is.
    drawBuffer->recalculateBoundingBox();
    const core::vector3df middle = (drawBuffer->getBoundingBox().MinEdge + drawBuffer->getBoundingBox().MaxEdge) * 0.5f;
    setPosition(middle);
    // Shifting the vertices by -middle cancels the position just given to the node, so the surface
    // stays where it was relative to the parent: X from 10 to 30 gives a middle of 20 and vertices
    // from -10 to 10. Both buffers must move alike, because the deformations start from the source
    // positions.
    core::matrix4 back;
    back.setTranslation(-middle);
    IMeshManipulator* manipulator = SceneManager ? SceneManager->getMeshManipulator() : nullptr;
    if (manipulator)
    {
        manipulator->transform(drawBuffer, back);
        manipulator->transform(sourceBuffer, back);
    }
    else
    {
        for (u32 i = 0; i < vertexCount; ++i)
        {
            drawBuffer->Vertices[i].Pos -= middle;
            sourceBuffer->Vertices[i].Pos -= middle;
        }
    }
    // The box computed before the shift no longer fits, and getBoundingBox answers from this
    // buffer.
    drawBuffer->recalculateBoundingBox();
}

// Fills stageTextures in three passes, one keyword each. A stage that already has textures is
// passed over, so "map" wins over "animmap", and "animmap" over "clampmap". Every group gets an
// entry, textured or not, which lets a stage index serve as the group index for shader->getGroup.
void CQuake3ShaderSceneNode::loadTextures(io::IFileSystem* fileSystem)
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    stageTextures.clear();
    const u32 groupCount = shader->VarGroup ? shader->VarGroup->VariableGroup.size() : 0;
    for (u32 i = 0; i < groupCount; ++i)
        stageTextures.push_back(SQ3Texture());

    core::array<video::ITexture*> found;
    for (u32 i = 0; i < groupCount; ++i)
    {
        const core::stringc& map = shader->getGroup(i)->get("map");
        if (!map.size())
            continue;
        if (map == "$lightmap")
            stageTextures[i].textures.push_back(sourceBuffer->Material.getTexture(1));
        else
        {
            u32 pos = 0;
            quake3::getTextures(found, map, pos, fileSystem, driver);
            for (u32 t = 0; t < found.size(); ++t)
                stageTextures[i].textures.push_back(found[t]);
        }
    }

    for (u32 i = 0; i < groupCount; ++i)
    {
        if (stageTextures[i].textures.size())
            continue;
        const core::stringc& animmap = shader->getGroup(i)->get("animmap");
        if (!animmap.size())
            continue;
        // An animmap begins with its rate in frames per second. Reading the rate moves pos on, so
        // getTextures starts at the names behind it.
        u32 pos = 0;
        f32 rate = quake3::getAsFloat(animmap, pos);
        // The negated comparison catches NaN along with zero and negative rates. The lower limit
        // keeps framesPerSecond different from 0, which is how animate recognises an animated map.
        if (!(rate > 0.0001f))
            rate = 0.0001f;
        stageTextures[i].framesPerSecond = rate;
        quake3::getTextures(stageTextures[i].textures, animmap, pos, fileSystem, driver);
    }

    for (u32 i = 0; i < groupCount; ++i)
    {
        if (stageTextures[i].textures.size())
            continue;
        const core::stringc& clampmap = shader->getGroup(i)->get("clampmap");
        if (!clampmap.size())
            continue;
        stageTextures[i].addressMode = 1;
        u32 pos = 0;
        quake3::getTextures(stageTextures[i].textures, clampmap, pos, fileSystem, driver);
    }
}

const quake3::SVarGroup* CQuake3ShaderSceneNode::sharedGroup() const
{
    return shader->getGroup(1);
}

// The shader-wide group is asked first. After that the first stage with textures decides alone,
// since the return sits inside the loop: a blended second stage over an opaque first one leaves
// the surface in the solid pass. A shader without any textures counts as opaque.
bool CQuake3ShaderSceneNode::isTransparent() const
{
    if (const quake3::SVarGroup* shared = sharedGroup())
        for (u32 i = 0; i < shared->Variables.size(); ++i)
            if (shared->Variables[i].name == "surfaceparm" && shared->Variables[i].content == "trans")
                return true;

    for (u32 s = 0; s < stageTextures.size(); ++s)
    {
        if (!stageTextures[s].textures.size())
            continue;
        const quake3::SVarGroup* group = shader->getGroup(s);
        // blendfunc and then alphafunc go into the same object, in the order render uses, so the
        // pass chosen here agrees with the way the stage is drawn.
        quake3::SBlendFunc blend(4);
        quake3::getBlendFunc(group->get("blendfunc"), blend);
        quake3::getBlendFunc(group->get("alphafunc"), blend);
        return blend.transparent;
    }
    return false;
}

void CQuake3ShaderSceneNode::OnAnimate(u32 timeMs)
{
    // 2500 ms becomes 2.5 s. The effects evaluated in render read this stored value, so all stages
    // of a frame see the same time.
    timeSeconds = static_cast<f32>(timeMs) * 0.001f;
    ISceneNode::OnAnimate(timeMs);
}

void CQuake3ShaderSceneNode::OnRegisterSceneNode()
{
    if (!isVisible() || !SceneManager)
        return;
    // The pass chosen here comes back in render through getSceneNodeRenderPass, where it helps to
    // decide whether the first drawn stage writes depth.
    SceneManager->registerNodeForRendering(this, nullptr, nullptr,
                                           isTransparent() ? ESNRP_TRANSPARENT : ESNRP_SOLID);
    ISceneNode::OnRegisterSceneNode();
}

// Every stage index answers with the same drawBuffer->Material, so a reference obtained for one
// stage changes when another is asked for. Layer 0 is cleared first, so that no texture from the
// previous request remains. render sets up a material of its own.
video::SMaterial& CQuake3ShaderSceneNode::getMaterial(u32 i)
{
    if (i >= stageTextures.size())
        return ISceneNode::getMaterial(i);
    video::SMaterial& material = drawBuffer->Material;
    material.setTexture(0, nullptr);
    const SQ3Texture& stage = stageTextures[i];
    if (stage.frameIndex != 0 && stage.frameIndex < stage.textures.size())
        material.setTexture(0, stage.textures[stage.frameIndex]);
    return material;
}

// Walks the group's variables in order. The name gives the kind, the first word of the content
// gives the operation, and pos moves on through the numbers behind it. function lives across the
// whole loop, so what one variable sets is still there for the later ones and for
// vertextransform_tcgen. Vertex changes go straight into drawBuffer, while tcmods are gathered in
// textureMatrix, which should come in as the identity unless they are to be added to an existing
// transform.
void CQuake3ShaderSceneNode::animate(u32 stage, core::matrix4& textureMatrix)
{
    const quake3::SVarGroup* group = shader->getGroup(stage);
    if (!group || stage >= stageTextures.size())
        return;

    // An animated map without frames is not animated.
    SQ3Texture& frames = stageTextures[stage];
    if (frames.framesPerSecond != 0.0f && frames.textures.size())
    {
        // At 10 frames per second and 0.37 s this is floor(3.7) = 3; at 0.52 s it is 5, which
        // wraps to frame 1 of 4.
        const s32 frame = static_cast<s32>(std::floor(frames.framesPerSecond * timeSeconds));
        frames.frameIndex = static_cast<u32>(frame) % frames.textures.size();
    }

    quake3::SModifierFunction function;
    core::matrix4 transform;

    for (u32 v = 0; v < group->Variables.size(); ++v)
    {
        const quake3::SVariable& variable = group->Variables[v];
        u32 pos = 0;
        // The 5 here and the 14 below count the names without the closing null. -2 is the answer
        // for a name that is not in the list.
        function.variableKind = quake3::isEqual(variable.name, pos, sQ3NodeVariableNames, 5);
        if (function.variableKind == -2)
            continue;
        // The operations below set just the elements they need, so each tcmod has to start from
        // the identity; otherwise the offsets of a scroll would leak into a following scale.
        if (function.variableKind == Q3V_TCMOD)
            transform.makeIdentity();

        const core::stringc& content = variable.content;
        pos = 0;
        function.operation = quake3::isEqual(content, pos, sQ3NodeOperationNames, 14);
        const f32 t = timeSeconds;
        switch (function.operation)
        {
        case Q3OP_SCROLL:
        {
            const f32 s = quake3::getAsFloat(content, pos);
            const f32 u = quake3::getAsFloat(content, pos);
            // Coordinates act as (u, v, 1), which makes elements 8 and 9 the offsets. A speed of
            // 0.5 has moved the texture by 1.5 after 3 s.
            transform[8] = s * t;
            transform[9] = u * t;
            break;
        }
        case Q3OP_SCALE:
        {
            const f32 a = quake3::getAsFloat(content, pos);
            const f32 b = quake3::getAsFloat(content, pos);
            transform[0] = a;
            transform[5] = b;
            break;
        }
        case Q3OP_ROTATE:
        {
            // The content gives degrees per second. The offsets in elements 8 and 9 put the pivot
            // at the middle of the texture: at 90 degrees sn is 1 and cs is 0, the offsets become
            // 1 and 0, and (0.5, 0.5) maps to itself.
            const f32 angle = quake3::getAsFloat(content, pos) * 0.017453292f * t;
            const f32 sn = std::sin(angle);
            const f32 cs = std::cos(angle);
            transform[0] = cs;
            transform[5] = cs;
            transform[1] = sn;
            transform[4] = -sn;
            transform[8] = 0.5f + 0.5f * (sn - cs);
            transform[9] = 0.5f - 0.5f * (cs + sn);
            break;
        }
        case Q3OP_STRETCH:
        {
            function.waveForm = 0;
            quake3::getModifierFunc(function, content, pos);
            const f32 value = function.evaluate(t);
            // A wave at 0 would stretch the texture infinitely: skipped.
            if (value == 0.0f || !std::isfinite(value))
                break;
            // Dividing by the wave makes a larger value show a larger texture: 2 gives a scale of
            // 0.5 and offsets of 0.25, so coordinates 0 to 1 become 0.25 to 0.75, still centred.
            const f32 scale = 1.0f / value;
            transform[0] = scale;
            transform[5] = scale;
            transform[8] = 0.5f - 0.5f * scale;
            transform[9] = 0.5f - 0.5f * scale;
            break;
        }
        case Q3OP_TURB:
            quake3::getModifierFunc(function, content, pos);
            break;
        case Q3OP_WAVE:
            // Clears the wave form an earlier variable may have left in function. A deformvertexes
            // wave has one number more, in front of the wave itself, so the divisor must be read
            // before getModifierFunc.
            function.waveForm = 0;
            if (function.variableKind == Q3V_DEFORMVERTEXES)
                function.divisor = quake3::getAsFloat(content, pos);
            quake3::getModifierFunc(function, content, pos);
            if (function.variableKind == Q3V_DEFORMVERTEXES)
                vertextransform_wave(function);
            else
                vertextransform_rgbgen(function);
            break;
        case Q3OP_IDENTITY:
        case Q3OP_VERTEX:
            vertextransform_rgbgen(function);
            break;
        case Q3OP_TEXTURE:
            function.texCoordSource = kQ3NodeTexCoordFirst;
            break;
        case Q3OP_LIGHTMAP:
        case Q3OP_DOLLAR_LIGHTMAP:
            // "$lightmap" arrives as the content of a "map" variable, so such a stage gets the
            // second coordinate set without a tcgen line. A later variable of the group can still
            // replace the source.
            function.texCoordSource = kQ3NodeTexCoordLightmap;
            break;
        case Q3OP_ENVIRONMENT:
            function.texCoordSource = kQ3NodeTexCoordEnvironment;
            break;
        case Q3OP_BULGE:
            function.base = quake3::getAsFloat(content, pos);
            function.amplitude = quake3::getAsFloat(content, pos);
            function.frequency = quake3::getAsFloat(content, pos);
            vertextransform_bulge(function);
            break;
        case Q3OP_AUTOSPRITE:
            vertextransform_autosprite();
            break;
        default:
            break;
        }

        // Several tcmods compose in script order.
        if (function.variableKind == Q3V_TCMOD && !q3NodeIsIdentity(transform))
        {
            // The first tcmod that has an effect is simply copied; a multiplication is needed only
            // from the second one on.
            if (q3NodeIsIdentity(textureMatrix))
                textureMatrix = transform;
            else
            {
                core::matrix4 product;
                for (u32 r = 0; r < 4; ++r)
                    for (u32 c = 0; c < 4; ++c)
                    {
                        f32 sum = 0.0f;
                        for (u32 k = 0; k < 4; ++k)
                            sum += textureMatrix[4 * k + c] * transform[4 * r + k];
                        product[4 * r + c] = sum;
                    }
                textureMatrix = product;
            }
        }
    }

    // Has to wait until the loop ends, because any variable may still change texCoordSource; the
    // last one to set it wins.
    vertextransform_tcgen(function);
}

void CQuake3ShaderSceneNode::vertextransform_rgbgen(const quake3::SModifierFunction& function)
{
    const u32 count = drawBuffer->Vertices.size();
    switch (function.operation)
    {
    case Q3OP_IDENTITY:
        for (u32 i = 0; i < count; ++i)
            drawBuffer->Vertices[i].Color = video::SColor(0xFFFFFFFFu);
        break;
    case Q3OP_VERTEX:
        for (u32 i = 0; i < count; ++i)
            drawBuffer->Vertices[i].Color = sourceBuffer->Vertices[i].Color;
        break;
    case Q3OP_WAVE:
    {
        // The wave is scaled to a byte and clamped: 0.5 gives 127 and 1.2 gives 255. Negative
        // values and NaN give 0, since both fail the first comparison. Alpha receives the same
        // number as the colours.
        const f32 value = std::floor(function.evaluate(timeSeconds) * 255.0f);
        const u32 c = value > 0.0f ? (value < 255.0f ? static_cast<u32>(value) : 255u) : 0u;
        for (u32 i = 0; i < count; ++i)
            drawBuffer->Vertices[i].Color = video::SColor(c, c, c, c);
        break;
    }
    default:
        break;
    }
}

// Pushes each vertex along its normal by a wave whose phase depends on where the vertex lies, so
// the surface ripples instead of moving as one piece. Starting from the source position keeps the
// offsets from adding up over the frames; it also means that a second deformation in a stage
// replaces the first.
void CQuake3ShaderSceneNode::vertextransform_wave(quake3::SModifierFunction& function)
{
    // A divisor of 0 from the script would put NaN into every vertex.
    if (function.divisor == 0.0f || !std::isfinite(function.divisor))
        return;
    // From here on the divisor holds its reciprocal, in the caller's function too. With a divisor
    // of 100, a vertex at (30, 20, 0) gets 0.5 added to its phase.
    function.divisor = 1.0f / function.divisor;
    const f32 d = function.divisor;
    quake3::SModifierFunction perVertex = function;
    for (u32 i = 0; i < drawBuffer->Vertices.size(); ++i)
    {
        const video::S3DVertex2TCoords& src = sourceBuffer->Vertices[i];
        perVertex.phase = function.phase + (src.Pos.X + src.Pos.Y + src.Pos.Z) * d;
        const f32 value = perVertex.evaluate(timeSeconds);
        drawBuffer->Vertices[i].Pos = src.Pos + src.Normal * value;
    }
}

// Works like the wave, but the phase follows the first texture coordinate, so the swelling travels
// along U. With a base of 4, a vertex at U = 1 has a phase 0.25 above that of one at U = 0.
void CQuake3ShaderSceneNode::vertextransform_bulge(quake3::SModifierFunction& function)
{
    // A bulge width of 0 would divide by zero.
    if (function.base == 0.0f || !std::isfinite(function.base))
        return;
    function.waveForm = 0;
    function.divisor = 1.0f / function.base;
    const f32 startPhase = function.phase;
    f32 phase = startPhase;
    for (u32 i = 0; i < drawBuffer->Vertices.size(); ++i)
    {
        const video::S3DVertex2TCoords& src = sourceBuffer->Vertices[i];
        phase = startPhase + src.TCoords.X * function.divisor;
        const f32 x = (0.1f * function.frequency * timeSeconds + phase) * function.frequency;
        const f32 value = function.base + std::sin(kQ3NodeTwoPi * q3NodeFraction(x)) * function.amplitude;
        drawBuffer->Vertices[i].Pos = src.Pos + src.Normal * value;
    }
    function.phase = phase;
}

// Rebuilds each group of four vertices as a rectangle turned towards the active camera, around the
// centre of the group's original box. Without a camera the vertices stay as they are.
void CQuake3ShaderSceneNode::vertextransform_autosprite()
{
    ICameraSceneNode* camera = SceneManager ? SceneManager->getActiveCamera() : nullptr;
    if (!camera)
        return;
    const core::matrix4& m = camera->getViewFrustum()->Matrices[SViewFrustum::ETS_VIEW_SLOT];
    // The view matrix turns world directions into camera ones, so elements 0, 4 and 8 spell the
    // camera's right in world terms, and 1, 5 and 9 its up. The third axis is negated to make the
    // normals point back at the viewer.
    const core::vector3df right(m[0], m[4], m[8]);
    const core::vector3df up(m[1], m[5], m[9]);
    const core::vector3df facing(-m[2], -m[6], -m[10]);

    // Whole groups of four; a trailing shorter group stays as it is.
    const u32 count = drawBuffer->Vertices.size();
    for (u32 g = 0; g + 4 <= count; g += 4)
    {
        core::aabbox3df box(sourceBuffer->Vertices[g].Pos);
        for (u32 k = 1; k < 4; ++k)
            box.addInternalPoint(sourceBuffer->Vertices[g + k].Pos);
        const core::vector3df c = box.getCenter();
        // The original box supplies the size: 4 units in Y and 8 in Z give a half height of 2 and
        // a half width of 4.
        const f32 hy = (box.MaxEdge.Y - box.MinEdge.Y) * 0.5f;
        const f32 hz = (box.MaxEdge.Z - box.MinEdge.Z) * 0.5f;
        video::S3DVertex* q = &drawBuffer->Vertices[g];
        // Vertices 0 and 1 become opposite corners, and so do 2 and 3. The indices are not
        // rebuilt, so this order decides how the two triangles cover the rectangle.
        q[0].Pos = c + right * hz + up * hy;
        q[1].Pos = c - right * hz - up * hy;
        q[2].Pos = c + right * hz - up * hy;
        q[3].Pos = c - right * hz + up * hy;
        for (u32 k = 0; k < 4; ++k)
            q[k].Normal = facing;
    }
}

void CQuake3ShaderSceneNode::vertextransform_tcgen(const quake3::SModifierFunction& function)
{
    const u32 count = drawBuffer->Vertices.size();
    switch (function.texCoordSource)
    {
    case kQ3NodeTexCoordFirst:
        for (u32 i = 0; i < count; ++i)
            drawBuffer->Vertices[i].TCoords = sourceBuffer->Vertices[i].TCoords;
        break;
    case kQ3NodeTexCoordLightmap:
        for (u32 i = 0; i < count; ++i)
            drawBuffer->Vertices[i].TCoords = sourceBuffer->Vertices[i].TCoords2;
        break;
    case kQ3NodeTexCoordEnvironment:
    {
        ICameraSceneNode* camera = SceneManager ? SceneManager->getActiveCamera() : nullptr;
        if (!camera)
            break;
        const core::matrix4& view = camera->getViewMatrix();
        const core::matrix4& inverseView = camera->getViewFrustum()->Matrices[SViewFrustum::ETS_VIEW_INVERSE];
        core::vector3df a(1, 0, 0), b(0, 1, 0);
        inverseView.transformVect(a);
        inverseView.transformVect(b);
        a.normalize();
        b.normalize();
        for (u32 i = 0; i < count; ++i)
        {
            core::vector3df n = sourceBuffer->Vertices[i].Pos;
            view.transformVect(n);
            n.normalize();
            // A dot product runs from -1 to 1 and is brought into 0 to 1, with 0 landing at 0.5. V
            // is turned over, so a dot product of 1 with b gives 0.
            drawBuffer->Vertices[i].TCoords.set(0.5f + 0.5f * n.dotProduct(a), 0.5f - 0.5f * n.dotProduct(b));
        }
        break;
    }
    default:
        break;
    }
}

void CQuake3ShaderSceneNode::render(void* /*renderData*/)
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (!driver)
        return;
    const E_SCENE_NODE_RENDER_PASS pass = SceneManager->getSceneNodeRenderPass();

    video::SMaterial material;
    material.setMaterialType(video::EMT_SOLID);
    material.setFlag(video::EMF_LIGHTING, false);
    material.setZBufferFunc(3);
    material.setAmbientColor(video::SColor(0xFFFFFFFFu));
    material.setDiffuseColor(video::SColor(0xFFFFFFFFu));
    material.setSpecularColor(video::SColor(0xFFFFFFFFu));
    const quake3::SVarGroup* shared = sharedGroup();
    material.setFlag(video::EMF_BACK_FACE_CULLING,
                     shared ? quake3::isDisabled(shared->get("cull")) : true);

    // The vertices were centred on the node, so this transformation is what puts them back at
    // their place in the world.
    driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);

    // Counts the stages really drawn, not s. If groups 0 and 1 have no textures, group 2 still
    // counts as the first stage and may write depth.
    u32 drawn = 0;
    for (u32 s = 0; s < stageTextures.size(); ++s)
    {
        core::matrix4 textureMatrix;
        // Runs before the texture test on purpose of effect: a group that draws nothing can still
        // deform the shared drawBuffer for the stages after it. The matrix is new for each stage,
        // so tcmods do not carry over.
        animate(s, textureMatrix);
        const SQ3Texture& stage = stageTextures[s];
        if (!stage.textures.size())
            continue;
        const quake3::SVarGroup* group = shader->getGroup(s);

        video::ITexture* texture =
            stage.frameIndex < stage.textures.size() ? stage.textures[stage.frameIndex] : nullptr;
        material.setTexture(0, texture);
        material.setZBufferFunc(quake3::getDepthFunction(group->get("depthfunc")));
        // Only the first stage over an opaque surface writes depth, so later
        // stages blend onto it instead of failing the depth test.
        material.setFlag(video::EMF_ZWRITE_ENABLE,
                         group->isDefined("depthwrite") || (drawn == 0 && pass != ESNRP_TRANSPARENT));

        quake3::SBlendFunc blend(4);
        quake3::getBlendFunc(group->get("blendfunc"), blend);
        quake3::getBlendFunc(group->get("alphafunc"), blend);
        material.setMaterialType(static_cast<u32>(blend.materialType));
        material.setParam(0, blend.materialParam);
        material.setTextureMatrix(0, textureMatrix);
        if (texture)
        {
            // The wrap mode is set on the texture object, not on the material. Another stage may
            // use the same texture with another mode, so it is set again before each draw.
            texture->setWrapS(static_cast<u8>(stage.addressMode));
            texture->setWrapT(static_cast<u8>(stage.addressMode));
        }

        driver->setMaterial(material);
        driver->drawMeshBuffer(drawBuffer);
        ++drawn;
    }

    if (DebugDataVisible & 1)
    {
        // A fresh material keeps the last stage's texture and blending off the box. The box is in
        // the node's own space and relies on the world transformation set above.
        video::SMaterial plain;
        plain.setFlag(video::EMF_LIGHTING, false);
        driver->setMaterial(plain);
        driver->draw3DBox(getBoundingBox(), video::SColor(0, 255, 255, 255));
    }
}

} // namespace scene
} // namespace duz
