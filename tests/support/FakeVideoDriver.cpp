/*
 * Keeps its own list of fake textures and records driver calls, passing most of them on to the
 * null driver. Texture lookups try that list first and then the base, so textures made from images
 * are found too. setTransform and setMaterial store their values in CurrentWorld and LastMaterial,
 * which later records copy, so state must be set before the draw that should show it. The 3D draws
 * share DrawDepth, which stops calls the base makes inside an outer draw from being recorded
 * again.
 */
#include "support/FakeVideoDriver.h"

#include "core/DuzAlloc.h"
#include "scene/IMeshBuffer.h"
#include "video/IImage.h"

namespace testsupport
{

FakeVideoDriver::~FakeVideoDriver()
{
    // The list owns one reference to each texture; a texture still referenced elsewhere outlives
    // the driver.
    for (FakeTexture* t : Textures)
        t->drop();
}

duz::video::ITexture* FakeVideoDriver::getTexture(const duz::c8* filename)
{
    // Counted before the null check, so a null name raises the count but adds nothing to
    // RequestedNames.
    ++TextureRequests;
    if (!filename)
        return nullptr;
    RequestedNames.push_back(filename);
    if (duz::video::ITexture* t = findTexture(filename))
        return t;
    for (const std::string& name : Loadable)
    {
        // The match is case-sensitive, unlike the lookup above, so the request that first makes a
        // texture must spell the name as it was added.
        if (name == filename)
        {
            duz::core::dimension2d<duz::s32> size;
            for (const auto& sized : LoadableSizes)
            {
                // The loop runs to the end, so the last size given for a name wins: 64x64 and then
                // 32x32 loads as 32x32.
                if (sized.first == name)
                    size = sized.second;
            }
            // The counter pointer is handed over here, so countDestructionsIn affects only
            // textures made after it was called.
            FakeTexture* t = DUZ_NEW FakeTexture(filename, size, Destroyed);
            Textures.push_back(t);
            return t;
        }
    }
    return nullptr;
}

duz::video::ITexture* FakeVideoDriver::findTexture(const duz::c8* filename)
{
    if (!filename)
        return nullptr;
    // Texture names are kept in lower case, as the driver's own are.
    duz::core::stringc lower(filename);
    lower.make_lower();
    for (FakeTexture* t : Textures)
        if (t->getName() == lower)
            return t;
    // Textures made from images live in the texture manager.
    return CNullDriver::findTexture(filename);
}

duz::video::ITexture* FakeVideoDriver::createDeviceDependentTexture(duz::video::IImage* surface,
                                                                   const duz::c8* name)
{
    // Noted before the refusal below, so refused names are listed too; a null name becomes an
    // empty string.
    ImageTextureNames.push_back(name ? name : "");
    if (!TexturesFromImages || !surface)
        return nullptr;
    // This texture goes to the caller and not into Textures, so getTextureCount and
    // getTextureByIndex do not see it.
    FakeTexture* texture = DUZ_NEW FakeTexture(name, surface->getDimension(), Destroyed);
    // Without this the buffer stays empty and lock returns null. A 16x8 image gets 16 * 8 * 4 =
    // 512 zeroed bytes.
    if (LockableTextures)
        texture->Pixels.assign(static_cast<std::size_t>(surface->getDimension().Width) *
                                   static_cast<std::size_t>(surface->getDimension().Height) * 4,
                               0);
    return texture;
}

duz::video::ITexture* FakeVideoDriver::getTextureByIndex(duz::u32 index)
{
    // Indices cover the driver's own list only, and later ones move down by one when removeTexture
    // erases an entry.
    return index < Textures.size() ? Textures[index] : nullptr;
}

void FakeVideoDriver::removeTexture(duz::video::ITexture* texture)
{
    for (size_t i = 0; i < Textures.size(); ++i)
        if (Textures[i] == texture)
        {
            // The name is copied before the drop, which may destroy the texture.
            RemovedTextures.push_back(texture->getName().c_str());
            Textures.erase(Textures.begin() + static_cast<long>(i));
            texture->drop();
            return;
        }
    // A texture outside the own list is left to the base and does not appear in RemovedTextures.
    CNullDriver::removeTexture(texture);
}

void FakeVideoDriver::draw2DImage(const duz::video::ITexture* texture, const duz::core::position2d<duz::s32>& destPos,
                                  const duz::core::rect<duz::s32>& sourceRect,
                                  const duz::core::rect<duz::s32>* clipRect, duz::video::SColor color,
                                  bool useAlphaChannelOfTexture)
{
    // The record holds the texture's name and no pointer, so it stays readable after the texture
    // is gone.
    PlacedImages.push_back(PlacedImage{texture ? texture->getName().c_str() : "", destPos, sourceRect,
                                       clipRect != nullptr, color, useAlphaChannelOfTexture});
}

void FakeVideoDriver::draw2DImage(const duz::video::ITexture* texture, const duz::core::rect<duz::s32>& destRect,
                                  const duz::core::rect<duz::s32>& sourceRect,
                                  const duz::core::rect<duz::s32>* clipRect, const duz::video::SColor* colors,
                                  bool useAlphaChannelOfTexture)
{
    StretchedImage call;
    call.texture = texture ? texture->getName().c_str() : "";
    call.dest = destRect;
    call.source = sourceRect;
    call.clipped = clipRect != nullptr;
    // With no clip rectangle the field keeps its default, so check clipped before reading clip.
    if (clipRect)
        call.clip = *clipRect;
    call.coloured = colors != nullptr;
    // A given array must hold four colours; a null one is recorded as four times opaque white,
    // with coloured false.
    for (int i = 0; i < 4; ++i)
        call.colors[i] = colors ? colors[i] : duz::video::SColor(0xFFFFFFFF);
    call.alpha = useAlphaChannelOfTexture;
    // A copy, so transformations set later do not change this record.
    call.world = CurrentWorld;
    StretchedImages.push_back(call);
}

void FakeVideoDriver::setTransform(duz::video::E_TRANSFORMATION_STATE state, const duz::core::CMatrix4<duz::f32>& mat)
{
    note("setTransform " + std::to_string(static_cast<int>(state)));
    if (state == duz::video::ETS_WORLD)
    {
        WorldTransforms.push_back(mat);
        // clearRecords empties WorldTransforms but leaves this value, so draws after a clear still
        // carry the world set before it.
        CurrentWorld = mat;
    }
    if (state == duz::video::ETS_TEXTURE_0)
        TextureTransforms.push_back(mat);
    CNullDriver::setTransform(state, mat);
}

void FakeVideoDriver::draw2DRectangle(duz::video::SColor color, const duz::core::rect<duz::s32>& pos,
                                      const duz::core::rect<duz::s32>* clip)
{
    // The clip rectangle is passed on to the base but not recorded.
    FilledRectangles.push_back({color, pos});
    CNullDriver::draw2DRectangle(color, pos, clip);
}

void FakeVideoDriver::setOption(duz::u32 option, bool value)
{
    note("setOption " + std::to_string(option) + (value ? " 1" : " 0"));
    CNullDriver::setOption(option, value);
}

void FakeVideoDriver::setClearColor(const duz::video::SColor& color)
{
    note("setClearColor " + std::to_string(color.getAlpha()) + " " + std::to_string(color.getRed()) + " " +
         std::to_string(color.getGreen()) + " " + std::to_string(color.getBlue()));
    CNullDriver::setClearColor(color);
}

bool FakeVideoDriver::beginScene()
{
    // Noted before the base call, so any line the base causes through another override comes after
    // this one. The other journalled calls keep the same order.
    note("beginScene");
    return CNullDriver::beginScene();
}

void FakeVideoDriver::clearBuffers(duz::s32 flags)
{
    note("clearBuffers " + std::to_string(flags));
    CNullDriver::clearBuffers(flags);
}

bool FakeVideoDriver::beginScene2D()
{
    note("beginScene2D");
    return CNullDriver::beginScene2D();
}

bool FakeVideoDriver::endScene2D()
{
    note("endScene2D");
    return CNullDriver::endScene2D();
}

bool FakeVideoDriver::endScene()
{
    note("endScene");
    return CNullDriver::endScene();
}

bool FakeVideoDriver::swapBuffers(duz::s32 clearFlags)
{
    note("swapBuffers " + std::to_string(clearFlags));
    return CNullDriver::swapBuffers(clearFlags);
}

void FakeVideoDriver::deleteAllDynamicLights()
{
    note("deleteAllDynamicLights");
    CNullDriver::deleteAllDynamicLights();
}

void FakeVideoDriver::setAmbientLight(const duz::video::SColorf& color)
{
    note("setAmbientLight");
    CNullDriver::setAmbientLight(color);
}

void FakeVideoDriver::drawStencilShadow(bool clearStencilBuffer, duz::video::SColor leftUpEdge,
                                        duz::video::SColor rightUpEdge, duz::video::SColor leftDownEdge,
                                        duz::video::SColor rightDownEdge)
{
    note("drawStencilShadow");
    CNullDriver::drawStencilShadow(clearStencilBuffer, leftUpEdge, rightUpEdge, leftDownEdge, rightDownEdge);
}

void FakeVideoDriver::Orientation3DProjectionTransform(duz::f32* matrix, duz::video::E_ORTHO_ORIENTATION orientation)
{
    // Journals the orientation passed in, which need not be the one set with reportOrientation3D.
    note("projectionOrientation " + std::to_string(static_cast<int>(orientation)));
    CNullDriver::Orientation3DProjectionTransform(matrix, orientation);
}

void FakeVideoDriver::Orientation3DViewTransform(duz::f32* matrix, duz::video::E_ORTHO_ORIENTATION orientation)
{
    note("viewOrientation " + std::to_string(static_cast<int>(orientation)));
    CNullDriver::Orientation3DViewTransform(matrix, orientation);
}

void FakeVideoDriver::setMaterial(const duz::video::SMaterial& material)
{
    // Stored before recording, because record copies LastMaterial and the setMaterial entry must
    // show the new one. It is stored for nested calls too, so a material the base sets during a
    // draw appears in the records that follow.
    LastMaterial = material;
    if (DrawDepth == 0)
        record("setMaterial");
    CNullDriver::setMaterial(material);
}

void FakeVideoDriver::drawMeshBuffer(const duz::scene::IMeshBuffer* mb)
{
    // Only the pointer is kept, so the buffer must still exist if a test looks into it later.
    if (DrawDepth == 0)
        record("drawMeshBuffer").buffer = mb;
    // Raised only around the base call: a primitive list the base draws from here sees depth 1 and
    // adds no record, and the next outside call sees 0 again. A counter, unlike a flag, also copes
    // with draws nested several deep.
    ++DrawDepth;
    CNullDriver::drawMeshBuffer(mb);
    --DrawDepth;
}

void FakeVideoDriver::drawVertexPrimitiveList(const void* vertices, const void* indexList, duz::u32 vertexStart,
                                              duz::u32 vertexEnd, duz::u32 primitiveCount,
                                              duz::video::E_VERTEX_TYPE vType, duz::scene::E_PRIMITIVE_TYPE pType,
                                              duz::video::E_INDEX_TYPE iType, duz::video::IDriverBinding** binding)
{
    if (DrawDepth == 0)
    {
        // The reference points into Draws and is valid only until another record is added, so the
        // fields are filled before anything else is called.
        DrawRecord& r = record("drawVertexPrimitiveList");
        r.vertices = vertices;
        r.indices = indexList;
        // Only the difference is kept: start 4 and end 10 record 6 vertices.
        r.vertexCount = vertexEnd - vertexStart;
        r.primitiveCount = primitiveCount;
        r.vertexType = static_cast<duz::u32>(vType);
        r.primitiveType = static_cast<duz::u32>(pType);
        r.indexType = static_cast<duz::u32>(iType);
    }
    ++DrawDepth;
    CNullDriver::drawVertexPrimitiveList(vertices, indexList, vertexStart, vertexEnd, primitiveCount, vType, pType,
                                         iType, binding);
    --DrawDepth;
}

void FakeVideoDriver::draw3DBox(const duz::core::aabbox3d<duz::f32>& box, duz::video::SColor color)
{
    if (DrawDepth == 0)
    {
        // The box is recorded as one call; lines the base may draw for it run at a raised depth
        // and stay out of the list.
        DrawRecord& r = record("draw3DBox");
        r.box = box;
        r.color = color;
    }
    ++DrawDepth;
    CNullDriver::draw3DBox(box, color);
    --DrawDepth;
}

void FakeVideoDriver::draw3DLine(const duz::core::vector3d<duz::f32>& start, const duz::core::vector3d<duz::f32>& end,
                                 duz::video::SColor color)
{
    if (DrawDepth == 0)
    {
        DrawRecord& r = record("draw3DLine");
        r.start = start;
        r.end = end;
        r.color = color;
    }
    ++DrawDepth;
    CNullDriver::draw3DLine(start, end, color);
    --DrawDepth;
}

void FakeVideoDriver::addDynamicLight(const duz::video::SLight& light)
{
    // The light is copied into the record. DrawDepth is not raised here, since it is only raised
    // around draws.
    if (DrawDepth == 0)
        record("addDynamicLight").light = light;
    CNullDriver::addDynamicLight(light);
}

} // namespace testsupport
