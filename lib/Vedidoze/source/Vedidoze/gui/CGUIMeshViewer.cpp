/*
 * Shows an animated mesh inside a one-pixel frame. setMesh holds one reference to the mesh, which
 * the destructor or the next setMesh gives back. draw works out the visible interior, paints the
 * frame, narrows the driver's viewport to that interior for the mesh buffers, then restores it and
 * draws the children. The animation frame is derived from the timer on each draw, so no playback
 * position is stored.
 */
#include "gui/CGUIMeshViewer.h"

#include "core/IdentityMatrix.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUISkin.h"
#include "os/os.h"
#include "scene/EPrimitiveTypes.h"
#include "scene/IAnimatedMesh.h"
#include "scene/IMesh.h"
#include "scene/IMeshBuffer.h"
#include "video/IVideoDriver.h"

namespace duz
{
namespace gui
{

CGUIMeshViewer::CGUIMeshViewer(IGUIEnvironment* environment, IGUIElement* parent, s32 id,
                               const core::rect<s32>& rectangle)
    : IGUIMeshViewer(environment, parent, id, rectangle), Mesh(nullptr)
{
}

CGUIMeshViewer::~CGUIMeshViewer()
{
    if (Mesh)
        Mesh->drop();
}

void CGUIMeshViewer::setMesh(scene::IAnimatedMesh* mesh)
{
    // Grabbing before dropping matters when the same mesh is set again: dropping first could free
    // it if this were the last reference. Null just empties the viewer.
    if (mesh)
        mesh->grab();
    if (Mesh)
        Mesh->drop();
    Mesh = mesh;
}

bool CGUIMeshViewer::OnEvent(const SEvent& event)
{
    return IGUIElement::OnEvent(event);
}

void CGUIMeshViewer::draw()
{
    if (!IsVisible)
        return;

    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    video::IVideoDriver* driver = Environment ? Environment->getVideoDriver() : nullptr;
    const core::rect<s32>& a = AbsoluteRect;
    const core::rect<s32>& clip = AbsoluteClippingRect;

    core::rect<s32> viewPort(a.UpperLeftCorner.X + 1, a.UpperLeftCorner.Y + 1, a.LowerRightCorner.X - 1,
                             a.LowerRightCorner.Y - 1);
    // Clamps a coordinate into the clip range. An interior from 101 to 299 with a clip of 0 to 200
    // becomes 101 to 200; one wholly to the right, 301 to 399, collapses to 200 on both sides.
    const auto pullInside = [](s32& v, s32 low, s32 high) { v = v < low ? low : (v > high ? high : v); };
    pullInside(viewPort.UpperLeftCorner.X, clip.UpperLeftCorner.X, clip.LowerRightCorner.X);
    pullInside(viewPort.LowerRightCorner.X, clip.UpperLeftCorner.X, clip.LowerRightCorner.X);
    pullInside(viewPort.UpperLeftCorner.Y, clip.UpperLeftCorner.Y, clip.LowerRightCorner.Y);
    pullInside(viewPort.LowerRightCorner.Y, clip.UpperLeftCorner.Y, clip.LowerRightCorner.Y);
    // An element under two pixels in size turns inside out after the one-pixel inset: edges 10 and
    // 11 become 11 and 10. Pulling the upper left corner back makes it empty instead.
    if (viewPort.UpperLeftCorner.Y > viewPort.LowerRightCorner.Y)
        viewPort.UpperLeftCorner.Y = viewPort.LowerRightCorner.Y;
    if (viewPort.UpperLeftCorner.X > viewPort.LowerRightCorner.X)
        viewPort.UpperLeftCorner.X = viewPort.LowerRightCorner.X;

    // The frame's colours come from the skin: without one only the mesh and
    // the children draw.
    if (skin)
    {
        const video::SColor shadow = skin->getColor(EGDC_3D_SHADOW);
        const video::SColor light = skin->getColor(EGDC_3D_HIGH_LIGHT);
        const s32 l = a.UpperLeftCorner.X, t = a.UpperLeftCorner.Y, r = a.LowerRightCorner.X, b = a.LowerRightCorner.Y;
        // Dark top and left with light right and bottom give a sunken look. The light strips are
        // drawn later, so they win at the corners they share with the dark ones.
        skin->draw2DRectangle(this, shadow, core::rect<s32>(l, t, r, t + 1), &clip);
        skin->draw2DRectangle(this, shadow, core::rect<s32>(l, t, l + 1, b), &clip);
        skin->draw2DRectangle(this, light, core::rect<s32>(r - 1, t, r, b), &clip);
        skin->draw2DRectangle(this, light, core::rect<s32>(l, b - 1, r, b), &clip);
    }

    if (Mesh && driver)
    {
        const u32 frames = Mesh->getFrameCount();
        // Each frame lasts 20 timer units and the sequence loops: at time 1230 with 10 frames, 61
        // % 10 picks frame 1. The zero test avoids a modulo by zero.
        const u32 frame = frames == 0 ? 0 : (os::Timer::getTime() / 20) % frames;
        // A frame without a mesh draws nothing, and the viewport is left
        // alone.
        scene::IMesh* mesh = Mesh->getMesh(static_cast<s32>(frame), 255, -1, -1);
        if (mesh)
        {
            const core::rect<s32> oldViewPort = driver->getViewPort();
            driver->setViewPort(viewPort);
            // Only the world transform is set, so the view and projection already in the driver
            // apply.
            driver->setTransform(video::ETS_WORLD, core::IdentityMatrix);
            // One material serves all the buffers; their own are not consulted.
            driver->setMaterial(Material);
            for (u32 i = 0; i < mesh->getMeshBufferCount(); ++i)
            {
                scene::IMeshBuffer* buffer = mesh->getMeshBuffer(i);
                if (!buffer)
                    continue;
                // Three indices make a triangle, so 36 indices draw 12.
                driver->drawVertexPrimitiveList(buffer->getVertices(), buffer->getIndices(),
                                                buffer->getVertexIndexStart(), buffer->getVertexIndexEnd(),
                                                buffer->getIndexCount() / 3, buffer->getVertexType(),
                                                scene::EPT_TRIANGLES, buffer->getIndexType(), nullptr);
            }
            // Put back before the children draw, so the narrowed area does not affect them.
            driver->setViewPort(oldViewPort);
        }
    }

    IGUIElement::draw();
}

} // namespace gui
} // namespace duz
