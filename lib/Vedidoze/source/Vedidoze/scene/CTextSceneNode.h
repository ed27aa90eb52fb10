// Text nodes. The text node projects its position to the screen every frame
// and draws its text there with a GUI font, centred on that pixel and always
// the same size. The billboard text node builds one textured quad per
// character from a bitmap font's sprite bank and turns them to the camera,
// so the text lies in the scene and shrinks with distance.
#pragma once

#include "core/array.h"
#include "core/string.h"
#include "scene/IBillboard.h"
#include "scene/ITextSceneNode.h"
#include "video/SMaterial.h"

namespace duz
{
namespace gui
{
class IGUIFont;
class IGUIFontBitmap;
}

namespace scene
{

class ISceneCollisionManager;
class SMesh;

class CTextSceneNode : public ITextSceneNode
{
public:
    // Never culled; the font is grabbed, the collision manager borrowed.
    CTextSceneNode(s32 id, gui::IGUIFont* font, ISceneCollisionManager* collisionManager,
                   const core::vector3df& position = core::vector3df(0, 0, 0), const wchar_t* text = nullptr,
                   video::SColor color = video::SColor(100, 0, 0, 0));
    ~CTextSceneNode() override;

    void setText(const wchar_t* text) override;
    void setTextColor(video::SColor color) override { Color = color; }

    // Registers in the transparent pass while visible.
    void OnRegisterSceneNode() override;
    // Draws the text centred on the node's projected position.
    void render(void* renderData) override;
    const core::aabbox3d<f32>& getBoundingBox() const override { return Box; }
    ESCENE_NODE_TYPE getType() const override { return ESNT_TEXT; }

    const core::stringw& getText() const { return Text; }
    video::SColor getTextColor() const { return Color; }

private:
    core::stringw Text;
    video::SColor Color;
    gui::IGUIFont* Font;
    ISceneCollisionManager* Coll;
    core::aabbox3d<f32> Box;
};

class CBillboardTextSceneNode : public ITextSceneNode, public IBillboard
{
public:
    // One character of the text: where its quad lies in which buffer.
    struct SSymbolInfo
    {
        u32 bufNo;
        f32 Width;
        f32 Kerning;
        u32 firstInd;
        u32 firstVert;
    };

    // Only a bitmap font gives a mesh; another kind is refused with a log
    // line and the node shows nothing.
    CBillboardTextSceneNode(s32 id, gui::IGUIFont* font, const wchar_t* text, const core::vector3df& position,
                            const core::dimension2d<f32>& size, video::SColor colorTop,
                            video::SColor colorBottom);
    ~CBillboardTextSceneNode() override;

    // Builds one quad per character in the buffer of its glyph's texture.
    void setText(const wchar_t* text) override;
    // Kept for the interface; the quads' colours come from setColor.
    void setTextColor(video::SColor) override {}

    // Turns the quads to the active camera and registers one item per
    // buffer in the transparent pass.
    void OnRegisterSceneNode() override;
    // Draws buffer renderData - 1 in world coordinates.
    void render(void* renderData) override;
    const core::aabbox3d<f32>& getBoundingBox() const override { return BBox; }
    video::SMaterial& getMaterial(u32 i) override;
    u32 getMaterialCount() const override;
    ESCENE_NODE_TYPE getType() const override { return ESNT_TEXT; }

    void setSize(const core::dimension2d<f32>& size) override;
    const core::dimension2d<f32>& getSize() const override { return Size; }
    void setColor(const video::SColor& overallColor) override;
    void setColor(const video::SColor& topColor, const video::SColor& bottomColor) override;
    void getColor(video::SColor& topColor, video::SColor& bottomColor) const override;

    const core::array<SSymbolInfo>& getSymbols() const { return Symbol; }
    SMesh* getMesh() const { return Mesh; }
    const core::stringw& getText() const { return Text; }

private:
    core::stringw Text;
    gui::IGUIFontBitmap* Font;
    core::dimension2d<f32> Size;
    core::aabbox3d<f32> BBox;
    video::SMaterial Material;
    video::SColor ColorTop;
    video::SColor ColorBottom;
    core::array<SSymbolInfo> Symbol;
    SMesh* Mesh;
};

} // namespace scene
} // namespace duz
