/*
 * Shows text in a 3D scene in two ways. The text node stores only its string and projects its
 * position when drawn. The billboard node spreads the work: setText lays out indices, texture
 * coordinates and colours and notes in Symbol where each quad lies, OnRegisterSceneNode fills in
 * positions, normals and the box for the current camera and queues one item per mesh buffer, and
 * render draws the buffer its item names. Symbol and the buffers must therefore change together,
 * and the quads have no usable positions before the first registration.
 */
#include "scene/CTextSceneNode.h"

#include "core/DuzAlloc.h"
#include "gui/IGUIFontBitmap.h"
#include "gui/IGUISpriteBank.h"
#include "os/os.h"
#include "scene/CMeshBuffer.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneCollisionManager.h"
#include "scene/ISceneManager.h"
#include "scene/SMesh.h"
#include "video/EMaterialFlags.h"
#include "video/EMaterialTypes.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <cmath>

namespace duz
{
namespace scene
{

namespace
{

// Divided by its length unless that is 0.
core::vector3df textNodeUnitOrSelf(const core::vector3df& v)
{
    const f32 length = std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z);
    return length == 0.0f ? v : v / length;
}

} // namespace

// ---- text node ----

CTextSceneNode::CTextSceneNode(s32 id, gui::IGUIFont* font, ISceneCollisionManager* collisionManager,
                               const core::vector3df& position, const wchar_t* text, video::SColor color)
    : ITextSceneNode(id, position, core::quaternion(0, 0, 0, 1), core::vector3df(1.0f, 1.0f, 1.0f)),
      Text(text ? text : L""), Color(color), Font(font), Coll(collisionManager),
      Box(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f)
{
    if (Font)
        Font->grab();
    // The box is a fixed cube that says nothing about the text's extent on screen, so culling by
    // it could hide visible text.
    setAutomaticCulling(EAC_OFF);
}

CTextSceneNode::~CTextSceneNode()
{
    if (Font)
        Font->drop();
}

void CTextSceneNode::setText(const wchar_t* text)
{
    // Given the node's own buffer, the text is already right, and the string is not assigned from
    // its own storage.
    if (text == Text.c_str())
        return;
    Text = text ? text : L"";
}

void CTextSceneNode::OnRegisterSceneNode()
{
    // Neither material nor data is passed, as render ignores its argument and draws through the
    // font.
    if (IsVisible && SceneManager)
        SceneManager->registerNodeForRendering(this, nullptr, nullptr, ESNRP_TRANSPARENT);
    ISceneNode::OnRegisterSceneNode();
}

void CTextSceneNode::render(void*)
{
    if (!Font || !Coll)
        return;
    ICameraSceneNode* camera = SceneManager ? SceneManager->getActiveCamera() : nullptr;
    const core::position2d<s32> pos = Coll->getScreenCoordinatesFrom3DPosition(getAbsolutePosition(), camera);
    // One pixel is enough of a rectangle: the two true flags passed to draw centre the text on it
    // both ways.
    const core::rect<s32> r(pos.X, pos.Y, pos.X + 1, pos.Y + 1);
    // The driver draws 2D images only inside a 2D scene, which keeps the
    // 3D matrices and gives them back at its end.
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (driver)
        driver->beginScene2D();
    Font->draw(Text.c_str(), r, Color, true, true, nullptr);
    if (driver)
        driver->endScene2D();
}

// ---- billboard text node ----

CBillboardTextSceneNode::CBillboardTextSceneNode(s32 id, gui::IGUIFont* font, const wchar_t* text,
                                                 const core::vector3df& position,
                                                 const core::dimension2d<f32>& size, video::SColor colorTop,
                                                 video::SColor colorBottom)
    : ITextSceneNode(id, position, core::quaternion(0, 0, 0, 1), core::vector3df(1.0f, 1.0f, 1.0f)), Font(nullptr),
      BBox(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f), ColorTop(colorTop), ColorBottom(colorBottom), Mesh(nullptr)
{
    // This material is the template copied into each buffer below. Depth is tested but not
    // written, so nearer objects hide the text while its transparent quads do not block what is
    // drawn after them.
    Material.setMaterialType(video::EMT_TRANSPARENT_ALPHA_CHANNEL);
    Material.setParam(0, 1.0f / 255.0f);
    Material.setFlag(video::EMF_BACK_FACE_CULLING, false);
    Material.setFlag(video::EMF_LIGHTING, false);
    Material.setFlag(video::EMF_ZBUFFER, true);
    Material.setFlag(video::EMF_ZWRITE_ENABLE, false);

    // A null font takes neither branch. Font and Mesh are then both null, as with a refused font,
    // and the methods below check for that.
    if (font && font->getType() != gui::EGFT_BITMAP)
        os::Printer::log("Sorry, CBillboardTextSceneNode does not support this font type", ELL_INFORMATION);
    else if (font)
    {
        Font = static_cast<gui::IGUIFontBitmap*>(font);
        Font->grab();
        Mesh = DUZ_NEW SMesh();
        gui::IGUISpriteBank* bank = Font->getSpriteBank();
        const u32 textures = bank ? bank->getTextureCount() : 0;
        // Buffer i carries texture i of the bank, which lets setText use a glyph's texture number
        // directly as its buffer index.
        for (u32 i = 0; i < textures; ++i)
        {
            CMeshBuffer<video::S3DVertex>* buffer = DUZ_NEW CMeshBuffer<video::S3DVertex>();
            buffer->Material = Material;
            buffer->Material.setTexture(0, bank->getTexture(i));
            Mesh->addMeshBuffer(buffer);
            // The mesh holds its own reference, so the one from creation is given up here.
            buffer->drop();
        }
    }
    // Must come after the mesh is built, since it fills the mesh's buffers; the two colours it
    // reads are already set by the initialiser list.
    setText(text);
    setSize(size);
    setAutomaticCulling(EAC_BOX);
}

CBillboardTextSceneNode::~CBillboardTextSceneNode()
{
    if (Font)
        Font->drop();
    if (Mesh)
        Mesh->drop();
}

void CBillboardTextSceneNode::setText(const wchar_t* text)
{
    // Passing the node's own buffer skips the copy, but the quads are still rebuilt.
    if (text != Text.c_str())
        Text = text ? text : L"";
    // The entries point into the buffers emptied below, so they must go with them.
    Symbol.clear();
    if (!Mesh)
        return;
    for (u32 i = 0; i < Mesh->getMeshBufferCount(); ++i)
    {
        CMeshBuffer<video::S3DVertex>* buffer = static_cast<CMeshBuffer<video::S3DVertex>*>(Mesh->getMeshBuffer(i));
        buffer->Indices.clear();
        buffer->Vertices.clear();
    }
    if (!Font)
        return;
    gui::IGUISpriteBank* bank = Font->getSpriteBank();
    if (!bank || Text.size() == 0)
        return;
    const core::array<core::rect<s32>>& rects = bank->getPositions();
    const core::array<gui::SGUISprite>& sprites = bank->getSprites();

    const wchar_t* chars = Text.c_str();
    for (u32 i = 0; i < Text.size(); ++i)
    {
        const u32 s = Font->getSpriteNoFromChar(&chars[i]);
        // A glyph whose sprite, frame, rectangle or texture the bank lacks
        // (an XML font may name any) has no quad to give: the character is
        // left out rather than indexing past the buffers.
        if (s >= sprites.size() || sprites[s].Frames.empty())
            continue;
        // Only the first frame of a sprite is used; an animated one shows as a still.
        const u32 t = sprites[s].Frames[0].textureNumber;
        const u32 r = sprites[s].Frames[0].rectNumber;
        if (t >= Mesh->getMeshBufferCount() || r >= rects.size())
            continue;
        const video::ITexture* texture = bank->getTexture(t);
        if (!texture || texture->getSize().Width <= 0 || texture->getSize().Height <= 0)
            continue;
        const f32 w = static_cast<f32>(texture->getSize().Width);
        const f32 h = static_cast<f32>(texture->getSize().Height);
        const core::rect<s32>& rect = rects[r];

        CMeshBuffer<video::S3DVertex>* buffer = static_cast<CMeshBuffer<video::S3DVertex>*>(Mesh->getMeshBuffer(t));
        const u32 firstInd = buffer->Indices.size();
        const u32 firstVert = buffer->Vertices.size();
        // A vertex count beyond 16-bit indices would wrap them.
        if (firstVert + 4 > 65536)
            continue;
        // The old sizes were saved above as the quad's start. Growing may move the storage, so the
        // pointers into both arrays are taken only afterwards.
        buffer->Indices.set_used(firstInd + 6);
        buffer->Vertices.set_used(firstVert + 4);

        // The rectangle is widened by half a texel on each side: X from 10 to 20 in a texture 256
        // wide gives 9.5 / 256 to 20.5 / 256.
        const f32 uLeft = (static_cast<f32>(rect.UpperLeftCorner.X) - 0.5f) / w;
        const f32 uRight = (static_cast<f32>(rect.LowerRightCorner.X) + 0.5f) / w;
        const f32 vTop = (static_cast<f32>(rect.UpperLeftCorner.Y) - 0.5f) / h;
        const f32 vBottom = (static_cast<f32>(rect.LowerRightCorner.Y) + 0.5f) / h;
        video::S3DVertex* v = &buffer->Vertices[firstVert];
        // Corner order is bottom right, top right, top left, bottom left. OnRegisterSceneNode and
        // both setColor methods count on it.
        v[0].TCoords.set(uRight, vBottom);
        v[1].TCoords.set(uRight, vTop);
        v[2].TCoords.set(uLeft, vTop);
        v[3].TCoords.set(uLeft, vBottom);
        v[0].Color = ColorBottom;
        v[3].Color = ColorBottom;
        v[1].Color = ColorTop;
        v[2].Color = ColorTop;

        // Fits in 16 bits because firstVert is at most 65532 here, so base + 3 reaches at most
        // 65535.
        const u16 base = static_cast<u16>(firstVert);
        u16* ind = &buffer->Indices[firstInd];
        // Two triangles, 0-2-1 and 0-3-2, share the diagonal from bottom right to top left.
        ind[0] = base;
        ind[1] = static_cast<u16>(base + 2);
        ind[2] = static_cast<u16>(base + 1);
        ind[3] = base;
        ind[4] = static_cast<u16>(base + 3);
        ind[5] = static_cast<u16>(base + 2);

        SSymbolInfo info;
        info.bufNo = t;
        info.Width = static_cast<f32>(rect.getWidth());
        // The first character has no predecessor and passes null. The predecessor is taken from
        // the text, even if that character was left out and has no quad.
        info.Kerning = static_cast<f32>(Font->getKerningWidth(&chars[i], i > 0 ? &chars[i - 1] : nullptr));
        info.firstInd = firstInd;
        info.firstVert = firstVert;
        Symbol.push_back(info);
    }
}

void CBillboardTextSceneNode::OnRegisterSceneNode()
{
    ICameraSceneNode* camera = SceneManager ? SceneManager->getActiveCamera() : nullptr;
    // The quads are turned to the active camera, so without one there is nothing to lay out.
    if (!IsVisible || !Font || !Mesh || !camera)
        return;

    f32 textLength = 0.0f;
    for (u32 i = 0; i < Symbol.size(); ++i)
        textLength += Symbol[i].Width + Symbol[i].Kerning;
    // Every share below divides by the total: glyphs all of width 0 (a font
    // without them, a text of spaces) must not make it 0.
    if (textLength <= 0.0f)
        textLength = 1.0f;

    const core::vector3df pos = getAbsolutePosition();
    const core::vector3df campos = camera->getAbsolutePosition();
    const core::vector3df target = camera->getTarget();
    const core::vector3df up = camera->getUpVector();
    const core::vector3df view = textNodeUnitOrSelf(target - campos);

    // view × up points to the screen's left; the line is written from left
    // to right, so the pen runs the other way, and the vertical axis
    // (view × the left-pointing axis) points down the screen.
    core::vector3df left = view.crossProduct(up);
    // Looking straight along the up vector makes the cross product zero. Swapping X and Y of up
    // gives another direction to write along: (0, 1, 0) becomes (1, 0, 0).
    if (left.getLength() == 0.0f)
        left.set(up.Y, up.X, up.Z);
    left = textNodeUnitOrSelf(left);
    // The inner factor only scales a vector that is then normalised, so the result is half the
    // height long whatever the width; a negative width turns it round.
    const core::vector3df vertical =
        textNodeUnitOrSelf(view.crossProduct(left * (0.5f * Size.Width))) * (0.5f * Size.Height);
    const core::vector3df horizontal = -left;

    for (u32 b = 0; b < Mesh->getMeshBufferCount(); ++b)
    {
        IMeshBuffer* buffer = Mesh->getMeshBuffer(b);
        for (u32 j = 0; j < buffer->getVertexCount(); ++j)
            buffer->getNormal(j) = -view;
    }

    // The node's position is the middle of the line, so the pen starts half a width to the left.
    core::vector3df pen = pos - horizontal * (0.5f * Size.Width);
    for (u32 i = 0; i < Symbol.size(); ++i)
    {
        const SSymbolInfo& info = Symbol[i];
        // Each glyph gets its share of Size.Width. With width 10 and glyphs of 8 and 12 without
        // kerning, half is 2 and then 3, so the quads are 4 and 6 wide and together fill the line.
        const f32 half = 0.5f * Size.Width * (info.Width / textLength);
        const core::vector3df middle = pen + horizontal * half;
        IMeshBuffer* buffer = Mesh->getMeshBuffer(info.bufNo);
        const u32 first = info.firstVert;
        // Adding vertical moves down the screen, so these four match the corner order in setText.
        buffer->getPosition(first + 0) = middle + horizontal * half + vertical;
        buffer->getPosition(first + 1) = middle + horizontal * half - vertical;
        buffer->getPosition(first + 2) = middle - horizontal * half - vertical;
        buffer->getPosition(first + 3) = middle - horizontal * half + vertical;
        pen = middle + horizontal * (half + Size.Width * info.Kerning / textLength);
    }

    core::aabbox3d<f32> meshBox(0, 0, 0, 0, 0, 0);
    for (u32 b = 0; b < Mesh->getMeshBufferCount(); ++b)
    {
        Mesh->getMeshBuffer(b)->recalculateBoundingBox();
        // The first buffer's box replaces the zero box instead of joining it, which would stretch
        // the bounds to the world origin.
        if (b == 0)
            meshBox = Mesh->getMeshBuffer(0)->getBoundingBox();
        else
            meshBox.addInternalBox(Mesh->getMeshBuffer(b)->getBoundingBox());
    }
    Mesh->setBoundingBox(meshBox);

    // The box in the node's own space; a flattening transformation has no
    // inverse and gives the zero box.
    const core::matrix4& absolute = getAbsoluteTransformation();
    if (absolute.getDefinitelyIdentityMatrix())
        BBox = meshBox;
    else
    {
        core::matrix4 inv(core::matrix4::EM4CONST_NOTHING);
        if (!absolute.getInverse(inv))
            BBox.reset(0, 0, 0);
        else
        {
            const f32 mins[3] = {meshBox.MinEdge.X, meshBox.MinEdge.Y, meshBox.MinEdge.Z};
            const f32 maxs[3] = {meshBox.MaxEdge.X, meshBox.MaxEdge.Y, meshBox.MaxEdge.Z};
            f32 outMin[3];
            f32 outMax[3];
            for (u32 o = 0; o < 3; ++o)
            {
                // Each output axis starts from the inverse's translation and adds, per input axis,
                // the smaller product to the minimum and the larger to the maximum. A negative
                // factor swaps the ends: -2 with 1 and 3 gives -2 and -6, so -6 goes to the
                // minimum.
                outMin[o] = outMax[o] = inv[12 + o];
                for (u32 a = 0; a < 3; ++a)
                {
                    const f32 p = inv[a * 4 + o] * mins[a];
                    const f32 q = inv[a * 4 + o] * maxs[a];
                    outMin[o] += p < q ? p : q;
                    outMax[o] += p < q ? q : p;
                }
            }
            BBox.MinEdge.set(outMin[0], outMin[1], outMin[2]);
            BBox.MaxEdge.set(outMax[0], outMax[1], outMax[2]);
        }
    }

    // The data is b + 1 because buffer 0 would otherwise be a null pointer, which render rejects.
    // SceneManager cannot be null here, as the camera was obtained through it.
    for (u32 b = 0; b < Mesh->getMeshBufferCount(); ++b)
        SceneManager->registerNodeForRendering(this, &Mesh->getMeshBuffer(b)->getMaterial(),
                                               reinterpret_cast<void*>(static_cast<uintptr_t>(b + 1)),
                                               ESNRP_TRANSPARENT);
    ISceneNode::OnRegisterSceneNode();
}

void CBillboardTextSceneNode::render(void* renderData)
{
    if (!renderData || !Mesh || !SceneManager)
        return;
    // Undoes the + 1 of the registration. Null was refused above, since 0 - 1 would wrap to the
    // largest u32.
    const u32 b = static_cast<u32>(reinterpret_cast<uintptr_t>(renderData)) - 1;
    video::IVideoDriver* driver = SceneManager->getVideoDriver();
    if (!driver || b >= Mesh->getMeshBufferCount())
        return;
    // The vertices are already in world coordinates; the node's own transformation would move them
    // a second time.
    driver->setTransform(video::ETS_WORLD, core::matrix4());
    IMeshBuffer* buffer = Mesh->getMeshBuffer(b);
    driver->setMaterial(buffer->getMaterial());
    driver->drawMeshBuffer(buffer);
}

video::SMaterial& CBillboardTextSceneNode::getMaterial(u32 i)
{
    // An index without a buffer gets the template material, and changes made to that do not reach
    // existing buffers.
    if (Mesh && i < Mesh->getMeshBufferCount())
        return Mesh->getMeshBuffer(i)->getMaterial();
    return Material;
}

u32 CBillboardTextSceneNode::getMaterialCount() const
{
    return Mesh ? Mesh->getMeshBufferCount() : 0;
}

// A zero side becomes 1, because a zero width or height would flatten the quads; negative values
// are kept. The new size shows at the next registration, which recomputes the positions.
void CBillboardTextSceneNode::setSize(const core::dimension2d<f32>& size)
{
    Size = size;
    if (Size.Width == 0.0f)
        Size.Width = 1.0f;
    if (Size.Height == 0.0f)
        Size.Height = 1.0f;
}

// Recolours the existing quads only. ColorTop and ColorBottom stay as they were, so getColor still
// reports them and the next setText builds with them.
void CBillboardTextSceneNode::setColor(const video::SColor& overallColor)
{
    if (!Mesh)
        return;
    for (u32 i = 0; i < Symbol.size(); ++i)
    {
        IMeshBuffer* buffer = Mesh->getMeshBuffer(Symbol[i].bufNo);
        video::S3DVertex* v = static_cast<video::S3DVertex*>(buffer->getVertices()) + Symbol[i].firstVert;
        for (u32 k = 0; k < 4; ++k)
            v[k].Color = overallColor;
    }
}

void CBillboardTextSceneNode::setColor(const video::SColor& topColor, const video::SColor& bottomColor)
{
    // Stored before the mesh check, so getColor reports the pair even without a mesh, and quads
    // built by a later setText take it too.
    ColorTop = topColor;
    ColorBottom = bottomColor;
    if (!Mesh)
        return;
    for (u32 i = 0; i < Symbol.size(); ++i)
    {
        IMeshBuffer* buffer = Mesh->getMeshBuffer(Symbol[i].bufNo);
        video::S3DVertex* v = static_cast<video::S3DVertex*>(buffer->getVertices()) + Symbol[i].firstVert;
        // Vertices 0 and 3 are the bottom corners, 1 and 2 the top ones, giving a vertical
        // gradient over each character.
        v[0].Color = bottomColor;
        v[3].Color = bottomColor;
        v[1].Color = topColor;
        v[2].Color = topColor;
    }
}

void CBillboardTextSceneNode::getColor(video::SColor& topColor, video::SColor& bottomColor) const
{
    topColor = ColorTop;
    bottomColor = ColorBottom;
}

} // namespace scene
} // namespace duz
