/*
 * Implements the video driver without any rendering: draw calls and most state setters do nothing
 * or just count, while the services that need no graphics device work in full. Those are the
 * texture manager, the lists of image loaders and writers, material renderers, lights, options,
 * statistics, clipping and the bookkeeping of hardware buffers. Composite operations such as
 * boxes, polygons and file-based shader materials are reduced to simpler methods of the same
 * class, which do nothing or report failure here. A frame runs from beginScene, which clears the
 * counters, to endScene, which passes them to FPSCounter and ages the hardware buffers.
 */
#include "video/CNullDriver.h"

#include "core/DuzAlloc.h"
#include "device/CDuzFactory.h"
#include "io/IFileSystem.h"
#include "io/IReadFile.h"
#include "io/IWriteFile.h"
#include "os/os.h"
#include "scene/CMeshManipulator.h"
#include "scene/IMeshBuffer.h"
#include "video/CImage.h"
#include "video/CImageLoaderBMP.h"
#include "video/CImageLoaderJPG.h"
#include "video/CImageLoaderPCX.h"
#include "video/CImageLoaderPNG.h"
#include "video/CImageLoaderPPM.h"
#include "video/CImageLoaderPSD.h"
#include "video/CImageLoaderTGA.h"
#include "video/CImageWriterBMP.h"
#include "video/CImageWriterJPG.h"
#include "video/CImageWriterPCX.h"
#include "video/CImageWriterPNG.h"
#include "video/CImageWriterPPM.h"
#include "video/CImageWriterPSD.h"
#include "video/CImageWriterTGA.h"
#include "video/CNullMaterialRenderer.h"
#include "video/CTextureManager.h"
#include "video/IImageLoader.h"
#include "video/IImageWriter.h"
#include "video/IMaterialRenderer.h"
#include "video/ITexture.h"

#include <cmath>
#include <cstdio>

namespace duz
{
namespace video
{

namespace
{
// A hardware buffer not drawn for this many frames is released.
const u32 HardwareBufferMaxAge = 20000;
} // namespace

// The members start with neutral values, and the body then builds what the driver owns. The
// texture manager receives a pointer to a driver that is still under construction at that point:
// its mesh manipulator, loaders and writers do not exist yet.
CNullDriver::CNullDriver(io::IFileSystem* io, const core::dimension2d<s32>& screenSize)
    : TextureManager(nullptr), FileSystem(io), MeshManipulator(nullptr), ViewPort(0, 0, 0, 0),
      ScreenSize(screenSize), TransformationMatrix(core::CMatrix4<f32>::EM4CONST_IDENTITY), PrimitivesDrawn(0),
      DrawCalls(0), DrawCalls2D(0), TextureBindings(0), Options(EVDO_DEFAULT), FogStart(50.0f), FogEnd(100.0f),
      FogDensity(0.01f), FogColor(0, 255, 255, 255), LinearFog(true), PixelFog(false), RangeFog(false),
      MaxTextureSize(0, 0), AmbientLight(0.0f, 0.0f, 0.0f, 1.0f)
{
    // The factory may hand out a texture manager of the program's own.
    TextureManager = CDuzFactory::getInstance()->createTextureManager(this);

    // The view port starts as the whole screen, which is the state OnResize recognises as
    // full-screen and keeps in step with the window.
    ViewPort = core::rect<s32>(core::position2d<s32>(0, 0), screenSize);

    MeshManipulator = DUZ_NEW scene::CMeshManipulator();

    // The driver holds its own reference, given back in the destructor. A null file system is
    // accepted; opening images or shader files by name then fails.
    if (FileSystem)
        FileSystem->grab();

    // Tried in this order, first by file name, then by content.
    ImageLoaders.push_back(createImageLoaderBMP());
    ImageLoaders.push_back(createImageLoaderJPG());
    ImageLoaders.push_back(createImageLoaderTGA());
    ImageLoaders.push_back(createImageLoaderPSD());
    ImageLoaders.push_back(createImageLoaderPCX());
    ImageLoaders.push_back(createImageLoaderPNG());
    ImageLoaders.push_back(createImageLoaderPPM());

    // writeImageToFile asks the writers in this order. The lists take over the reference that
    // comes with creation, so there is no grab here, unlike in addExternalImageWriter.
    ImageWriters.push_back(createImageWriterBMP());
    ImageWriters.push_back(createImageWriterJPG());
    ImageWriters.push_back(createImageWriterTGA());
    ImageWriters.push_back(createImageWriterPSD());
    ImageWriters.push_back(createImageWriterPCX());
    ImageWriters.push_back(createImageWriterPNG());
    ImageWriters.push_back(createImageWriterPPM());

    // These flags record what disableFeature has switched off. queryFeature of this class does not
    // read them and answers false for every feature.
    for (u32 i = 0; i < EVDF_COUNT; ++i)
        FeatureEnabled[i] = true;
}

CNullDriver::~CNullDriver()
{
    if (FileSystem)
        FileSystem->drop();

    if (MeshManipulator)
        MeshManipulator->drop();

    // The textures are released through the manager before the manager itself is deleted.
    if (TextureManager)
    {
        TextureManager->deleteAllTextures();
        delete TextureManager;
        TextureManager = nullptr;
    }

    for (u32 i = 0; i < ImageLoaders.size(); ++i)
    {
        if (ImageLoaders[i])
            ImageLoaders[i]->drop();
    }
    for (u32 i = 0; i < ImageWriters.size(); ++i)
    {
        if (ImageWriters[i])
            ImageWriters[i]->drop();
    }

    deleteMaterialRenders();

    // The map shrinks by its root entry on each round until it is empty. The class name in the
    // call selects this class's deleteHardwareBuffer; by now the part of a more derived driver has
    // already been destroyed, so its own version could not be used.
    while (HWBufferMap.size())
        CNullDriver::deleteHardwareBuffer(HWBufferMap.getRoot()->getValue());
}

// Creates the driver and fills its material renderer list, which the constructor leaves empty.
// Returns null if the driver cannot be allocated.
IVideoDriver* createNullDriver(io::IFileSystem* io, const core::dimension2d<s32>& screenSize)
{
    CNullDriver* nullDriver = DUZ_NEW CNullDriver(io, screenSize);
    if (!nullDriver)
        return nullptr;

    // The name table ends with a null entry. One renderer is registered per name, in table order,
    // so that the index of a renderer equals the index of its name.
    for (u32 i = 0; sBuiltInMaterialTypeNames[i]; ++i)
    {
        IMaterialRenderer* r = DUZ_NEW CNullMaterialRenderer();
        nullDriver->addMaterialRenderer(r);
        // addMaterialRenderer took its own reference, so the one from creation is given up and the
        // list remains the sole owner.
        if (r)
            r->drop();
    }

    return nullDriver;
}

// ---- frame -----------------------------------------------------------------

bool CNullDriver::beginScene()
{
    // Counting restarts for each frame. The totals of the previous frame were handed to FPSCounter
    // in endScene, so nothing is lost here.
    PrimitivesDrawn = 0;
    DrawCalls = 0;
    DrawCalls2D = 0;
    TextureBindings = 0;
    return true;
}

bool CNullDriver::endScene()
{
    // The public statistics getters read FPSCounter, not the counters of the running frame, so
    // draw calls show up in them after this call and not before.
    FPSCounter.registerFrame(os::Timer::getRealTime(), PrimitivesDrawn, DrawCalls, DrawCalls2D, TextureBindings);
    // One call per finished frame is what makes LastUsed a count of frames.
    updateAllHardwareBuffers();
    return true;
}

bool CNullDriver::swapBuffers(s32 /*clearFlags*/)
{
    return true;
}

void CNullDriver::clearBuffers(s32 /*flags*/) {}

void CNullDriver::setClearColor(const SColor& /*color*/) {}

SColor CNullDriver::getClearColor() const
{
    return SColor(0u);
}

void CNullDriver::setClearDepth(f32 /*depth*/) {}

f32 CNullDriver::getClearDepth() const
{
    return 1.0f;
}

void CNullDriver::setClearStencil(s32 /*stencil*/) {}

s32 CNullDriver::getClearStencil() const
{
    return 0;
}

bool CNullDriver::beginScene2D()
{
    return true;
}

bool CNullDriver::endScene2D()
{
    return true;
}

// ---- capabilities ------------------------------------------------------------

bool CNullDriver::queryFeature(E_VIDEO_DRIVER_FEATURE /*feature*/) const
{
    return false;
}

// The flag means "disable": true stores false in FeatureEnabled, and false enables the feature
// again.
void CNullDriver::disableFeature(E_VIDEO_DRIVER_FEATURE feature, bool flag)
{
    // The cast to u32 turns a negative value into a very large one, so a single comparison rejects
    // both ends of the range.
    if ((u32)feature < EVDF_COUNT)
        FeatureEnabled[feature] = !flag;
}

bool CNullDriver::checkDriverReset()
{
    return false;
}

// ---- transforms and materials -------------------------------------------------

void CNullDriver::setTransform(E_TRANSFORMATION_STATE /*state*/, const core::CMatrix4<f32>& /*mat*/) {}

// The state is ignored: each one yields the same matrix, set to identity by the constructor and
// not changed by setTransform.
const core::CMatrix4<f32>& CNullDriver::getTransform(E_TRANSFORMATION_STATE /*state*/) const
{
    return TransformationMatrix;
}

void CNullDriver::setMaterial(const SMaterial& /*material*/) {}

void CNullDriver::set2DMaterial(SMaterial& /*material*/) {}

void CNullDriver::set2DTexture(const ITexture* /*texture*/, bool /*useAlphaChannel*/) {}

void CNullDriver::set2DUseVertexAlpha(bool /*useVertexAlpha*/) {}

// ---- textures ---------------------------------------------------------------

ITexture* CNullDriver::getTexture(const c8* filename)
{
    return TextureManager->getTexture(filename);
}

// Differs from getTexture in the false passed to the manager's lookup, and like it returns
// whatever the manager finds.
ITexture* CNullDriver::getTextureIfPresent(const c8* filename)
{
    return TextureManager->getTexture(filename, false);
}

ITexture* CNullDriver::getTexture(const core::string<c8>& filename)
{
    return getTexture(filename.c_str());
}

ITexture* CNullDriver::getTexture(io::IReadFile* file, bool flag)
{
    return TextureManager->getTexture(file, flag);
}

ITexture* CNullDriver::getTextureByIndex(u32 index)
{
    return TextureManager->getTextureByIndex(index);
}

u32 CNullDriver::getTextureCount() const
{
    return TextureManager->getTextureCount();
}

void CNullDriver::renameTexture(ITexture* texture, const c8* newName)
{
    TextureManager->renameTexture(texture, newName);
}

ITexture* CNullDriver::addTexture(const core::dimension2d<s32>& size, const c8* name, ECOLOR_FORMAT format)
{
    return TextureManager->addTexture(size, name, format);
}

ITexture* CNullDriver::addTexture(const c8* name, IImage* image)
{
    return TextureManager->addTexture(name, image);
}

void CNullDriver::addTexture(ITexture* texture)
{
    TextureManager->addTexture(texture);
}

ITexture* CNullDriver::loadTextureFromFile(io::IReadFile* file, const c8* hashName, bool flag)
{
    return TextureManager->loadTextureFromFile(file, hashName, flag);
}

void CNullDriver::deleteAllTextures()
{
    TextureManager->deleteAllTextures();
}

ITexture* CNullDriver::findTexture(const c8* filename)
{
    return TextureManager->findTexture(filename);
}

void CNullDriver::removeTexture(ITexture* texture)
{
    TextureManager->removeTexture(texture);
}

void CNullDriver::removeAllTextures()
{
    TextureManager->removeAllTextures();
}

void CNullDriver::clearTexture(ITexture* /*texture*/)
{
    // The null driver has no GL: a GL driver releases its textures' GL
    // objects in its own clearTexture.
}

ITexture* CNullDriver::addRenderTargetTexture(const core::dimension2d<s32>& /*size*/, const c8* /*name*/,
                                              ECOLOR_FORMAT /*format*/)
{
    return nullptr;
}

// Wraps addRenderTargetTexture and differs from it in ownership: the caller receives a reference
// of its own.
ITexture* CNullDriver::createRenderTargetTexture(const core::dimension2d<s32>& size, const c8* name)
{
    os::Printer::log("createRenderTargetTexture is deprecated, use addRenderTargetTexture istead",
                     ELL_INFORMATION);
    ITexture* tex = addRenderTargetTexture(size, name, ECF_A8R8G8B8);
    // The extra reference is the caller's to drop. With this class's addRenderTargetTexture the
    // result is null and there is nothing to grab.
    if (tex)
        tex->grab();
    return tex;
}

ITexture* CNullDriver::createDeviceDependentNativeTexture(const c8* /*name*/, s32 /*a*/, s32 /*b*/, s32 /*c*/,
                                                          void* /*data*/)
{
    return nullptr;
}

ITexture* CNullDriver::createDeviceDependentTexture(IImage* /*surface*/, const c8* /*name*/)
{
    return nullptr;
}

ITexture* CNullDriver::createDeviceDependentNativeTextureFromFile(io::IReadFile* /*file*/, const c8* /*name*/,
                                                                  bool /*flag*/)
{
    return nullptr;
}

bool CNullDriver::setRenderTarget(ITexture* /*texture*/, s32 /*clearFlags*/)
{
    return false;
}

void CNullDriver::setViewPort(const core::rect<s32>& /*area*/) {}

const core::rect<s32>& CNullDriver::getViewPort() const
{
    return ViewPort;
}

// ---- queries and statistics -----------------------------------------------

ECOLOR_FORMAT CNullDriver::getColorFormat() const
{
    return ECF_R5G6B5;
}

const core::dimension2d<s32>& CNullDriver::getScreenSize() const
{
    return ScreenSize;
}

const core::dimension2d<s32>& CNullDriver::getCurrentRenderTargetSize() const
{
    return ScreenSize;
}

s32 CNullDriver::getFPS() const
{
    return FPSCounter.getFPS();
}

// Mode 0 gives the primitive count kept by FPSCounter, mode 1 its average cut to a whole number,
// and any other value the running total.
u32 CNullDriver::getPrimitiveCountDrawn(u32 mode) const
{
    if (mode == 0)
        return FPSCounter.getPrimitive();
    if (mode == 1)
        return (u32)FPSCounter.getPrimitiveAverage();
    return FPSCounter.getPrimitiveTotal();
}

u32 CNullDriver::getDrawCallCount() const
{
    return FPSCounter.getDrawCalls();
}

u32 CNullDriver::getDrawCall2DCount() const
{
    return FPSCounter.getDrawCalls2D();
}

u32 CNullDriver::getTextureBindingCount() const
{
    return FPSCounter.getTextureBindings();
}

// This is the largest u32, which amounts to no limit.
u32 CNullDriver::getMaximalPrimitiveCount() const
{
    return 0xFFFFFFFF;
}

// Tells a caller whether a batch may be drawn, and logs the refusal. The error branch needs a
// limit below 0xFFFFFFFF from getMaximalPrimitiveCount, because no u32 exceeds this class's own
// value.
bool CNullDriver::checkPrimitiveCount(u32 primitiveCount)
{
    const u32 m = getMaximalPrimitiveCount();
    if (primitiveCount > m)
    {
        char tmp[1024];
        snprintf(tmp, sizeof(tmp), "Could not draw triangles, too many primitives(%u), maxium is %u.",
                 primitiveCount, m);
        os::Printer::log(tmp, ELL_ERROR);
        return false;
    }
    return true;
}

void CNullDriver::printVersion()
{
    core::string<wchar_t> namePrint = L"Using renderer: ";
    namePrint += getName();
    os::Printer::log(namePrint.c_str(), ELL_INFORMATION);
}

const wchar_t* CNullDriver::getName() const
{
    return L"Vedidoze NullDevice";
}

core::string<c8> CNullDriver::getVendorInfo()
{
    return "Not available on this driver.";
}

// ---- dynamic lights ---------------------------------------------------------

void CNullDriver::deleteAllDynamicLights()
{
    Lights.set_used(0);
}

// Lights are stored and counted although getMaximalDynamicLightAmount reports 0; that figure does
// not restrict the list.
void CNullDriver::addDynamicLight(const SLight& light)
{
    Lights.push_back(light);
}

u32 CNullDriver::getMaximalDynamicLightAmount() const
{
    return 0;
}

u32 CNullDriver::getDynamicLightCount() const
{
    return Lights.size();
}

// Returns a pointer into the Lights array itself, or null past the end. Treat it as valid only
// until the list next changes.
const SLight* CNullDriver::getDynamicLight(u32 idx) const
{
    if (idx < Lights.size())
        return &Lights[idx];
    return nullptr;
}

// ---- images -----------------------------------------------------------------

void CNullDriver::addExternalImageLoader(IImageLoader* loader)
{
    if (!loader)
        return;
    // The list keeps its own reference, dropped in the destructor, so the caller still has to drop
    // the one it holds. The loader joins at the end and is asked after the built-in ones.
    loader->grab();
    ImageLoaders.push_back(loader);
}

void CNullDriver::addExternalImageWriter(IImageWriter* writer)
{
    if (!writer)
        return;
    // As with loaders, the caller's reference is untouched and the writer is asked after those
    // registered earlier.
    writer->grab();
    ImageWriters.push_back(writer);
}

// Opens the file by name and leaves the decoding to the overload that takes an open file. Returns
// null, with a warning, if the file cannot be opened.
IImage* CNullDriver::createImageFromFile(const c8* filename)
{
    if (!filename)
        return nullptr;

    io::IReadFile* file = FileSystem ? FileSystem->createAndOpenFile(filename) : nullptr;
    if (!file)
    {
        os::Printer::log("Could not open file of image", filename, ELL_WARNING);
        return nullptr;
    }

    IImage* image = createImageFromFile(file);
    // The file was opened here, so it is released here, whether or not an image came out of it.
    file->drop();
    return image;
}

// Returns the first image that a loader manages to produce, or null when both passes fail. The
// file stays the caller's, and its position afterwards is wherever the last loader left it.
IImage* CNullDriver::createImageFromFile(io::IReadFile* file)
{
    if (!file)
        return nullptr;

    // First the loaders that claim the name, then every loader by content,
    // both in registration order.
    for (u32 i = 0; i < ImageLoaders.size(); ++i)
    {
        if (ImageLoaders[i]->isALoadableFileExtension(file->getFileName()))
        {
            // A loader tried earlier may have read part of the file, so each attempt starts at the
            // beginning.
            file->seek(0);
            IImage* image = ImageLoaders[i]->loadImage(file);
            if (image)
                return image;
        }
    }

    // This pass ignores the name, so a file with a wrong or missing extension can still be loaded.
    // Loaders that failed in the first pass get another chance if they recognise the content.
    for (u32 i = 0; i < ImageLoaders.size(); ++i)
    {
        file->seek(0);
        if (ImageLoaders[i]->isALoadableFileFormat(file))
        {
            // The format test may itself have read from the file, hence a second rewind before
            // loading.
            file->seek(0);
            IImage* image = ImageLoaders[i]->loadImage(file);
            if (image)
                return image;
        }
    }

    return nullptr;
}

// Gives the image to the writers whose name test accepts the file name, in registration order,
// until one succeeds. Returns false if no writer claims the name, the file cannot be opened or the
// writing fails.
bool CNullDriver::writeImageToFile(IImage* image, const c8* filename, u32 param)
{
    for (u32 i = 0; i < ImageWriters.size(); ++i)
    {
        if (!ImageWriters[i]->isAWriteableFileExtension(filename))
            continue;

        // The file is opened once a writer has claimed the name, and opened anew for each further
        // writer, so that none continues after the partial output of another. A writer that then
        // refuses, as the PCX and PSD ones do, has already had a file opened for it.
        io::IWriteFile* file = FileSystem ? FileSystem->createAndWriteFile(filename) : nullptr;
        if (!file)
            continue;

        const bool written = ImageWriters[i]->writeImage(file, image, param);
        file->drop();
        if (written)
            return true;
    }
    return false;
}

IImage* CNullDriver::createImageFromData(ECOLOR_FORMAT format, const core::dimension2d<s32>& size, void* data,
                                         bool ownForeignMemory, bool deleteMemory)
{
    return DUZ_NEW CImage(format, size, data, ownForeignMemory, deleteMemory);
}

IImage* CNullDriver::createImage(ECOLOR_FORMAT format, const core::dimension2d<s32>& size)
{
    return DUZ_NEW CImage(format, size);
}

IImage* CNullDriver::createImage(ECOLOR_FORMAT format, IImage* imageToCopy)
{
    return DUZ_NEW CImage(format, imageToCopy);
}

IImage* CNullDriver::createImage(IImage* imageToCopy, const core::position2d<s32>& pos,
                                 const core::dimension2d<s32>& size)
{
    return DUZ_NEW CImage(imageToCopy, pos, size);
}

IImage* CNullDriver::createScreenShot()
{
    return nullptr;
}

// ---- window -----------------------------------------------------------------

void CNullDriver::OnResize(const core::dimension2d<s32>& size)
{
    // A view port the caller narrowed stays; a full-screen one follows.
    if (ViewPort.getWidth() == ScreenSize.Width && ViewPort.getHeight() == ScreenSize.Height)
        ViewPort = core::rect<s32>(core::position2d<s32>(0, 0), size);

    // This comes last because the test above compares the view port with the old screen size.
    // Going from 800x600 to 1024x768, a view port of 800x600 grows to 1024x768, while one of
    // 400x600 stays as it is.
    ScreenSize = size;
}

// ---- material renderers -------------------------------------------------------

s32 CNullDriver::addMaterialRenderer(IMaterialRenderer* renderer, const c8* name)
{
    if (!renderer)
        return -1;

    SMaterialRenderer r;
    r.Renderer = renderer;
    r.Name = name;

    // An unnamed renderer among the first EMT_BUILT_IN_COUNT takes the built-in name for its
    // position: the third one added gets entry 2 of the table. This must run before push_back,
    // while size() is still the index of the new entry.
    if (name == nullptr && MaterialRenderers.size() < EMT_BUILT_IN_COUNT)
        r.Name = sBuiltInMaterialTypeNames[MaterialRenderers.size()];

    MaterialRenderers.push_back(r);
    // The list holds its own reference, which deleteMaterialRenders drops. A caller that needs the
    // renderer no further drops its own, or uses addAndDropMaterialRenderer.
    renderer->grab();

    // The result is the index by which the other renderer methods find the entry; -1 is returned
    // for a null renderer.
    return (s32)MaterialRenderers.size() - 1;
}

// For a renderer made just for this call: a count of 1 rises to 2 in addMaterialRenderer and falls
// back to 1 here, which leaves the list as the owner.
s32 CNullDriver::addAndDropMaterialRenderer(IMaterialRenderer* m)
{
    const s32 i = addMaterialRenderer(m);
    if (m)
        m->drop();
    return i;
}

// Gives up the list's references and empties it. Indices handed out before no longer refer to
// anything, and the next renderer added gets index 0 again.
void CNullDriver::deleteMaterialRenders()
{
    for (u32 i = 0; i < MaterialRenderers.size(); ++i)
    {
        if (MaterialRenderers[i].Renderer)
            MaterialRenderers[i].Renderer->drop();
    }
    MaterialRenderers.clear();
}

IMaterialRenderer* CNullDriver::getMaterialRenderer(u32 idx)
{
    if (idx < MaterialRenderers.size())
        return MaterialRenderers[idx].Renderer;
    return nullptr;
}

u32 CNullDriver::getMaterialRendererCount() const
{
    return MaterialRenderers.size();
}

// The pointer leads into the stored name, so it should not be kept across setMaterialRendererName
// or a change of the list.
const c8* CNullDriver::getMaterialRendererName(u32 idx) const
{
    if (idx < MaterialRenderers.size())
        return MaterialRenderers[idx].Name.c_str();
    return nullptr;
}

void CNullDriver::setMaterialRendererName(s32 idx, const c8* name)
{
    // The built-in types keep their names.
    if (idx < (s32)EMT_BUILT_IN_COUNT || idx >= (s32)MaterialRenderers.size())
        return;
    // The check above has also turned away negative indices, as they lie below the built-in count,
    // so the cast cannot produce a wrong position.
    MaterialRenderers[(u32)idx].Name = name;
}

// ---- shader materials -------------------------------------------------------

s32 CNullDriver::addShaderMaterial(const c8* /*vertexShaderProgram*/, const c8* /*pixelShaderProgram*/,
                                   IShaderConstantSetCallBack* /*callback*/, E_MATERIAL_TYPE /*baseMaterial*/,
                                   s32 /*userData*/)
{
    // There is no shader support here, so the request is logged and answered with -1, the same
    // failure value that addMaterialRenderer uses.
    os::Printer::log("Shader materials not implemented yet in this driver, sorry.", ELL_INFORMATION);
    return -1;
}

s32 CNullDriver::addHighLevelShaderMaterial(const c8* /*vertexShaderProgram*/,
                                            const c8* /*vertexShaderEntryPointName*/,
                                            E_VERTEX_SHADER_TYPE /*vsCompileTarget*/,
                                            const c8* /*pixelShaderProgram*/, const c8* /*pixelShaderEntryPointName*/,
                                            E_PIXEL_SHADER_TYPE /*psCompileTarget*/,
                                            IShaderConstantSetCallBack* /*callback*/,
                                            E_MATERIAL_TYPE /*baseMaterial*/, s32 /*userData*/)
{
    os::Printer::log("High level shader materials not available (yet) in this driver, sorry", ELL_INFORMATION);
    return -1;
}

namespace
{
// A whole program file read into a new zero-terminated buffer; null for an
// absent or empty file. The caller frees it with delete[].
c8* readProgram(io::IReadFile* file)
{
    // An absent file is a normal case: a shader material may come with just one of its two
    // programs, and the null is passed on to the shader method.
    if (!file)
        return nullptr;
    const s32 size = file->getSize();
    if (size <= 0)
        return nullptr;
    // One byte more than the file leaves room for the terminating zero.
    c8* program = DUZ_NEW c8[(u32)size + 1];
    if (!program)
        return nullptr;
    const s32 got = file->read(program, (u32)size);
    // The zero goes after the bytes really read, so a short read ends the text early. A read that
    // fails gives an empty string rather than null.
    program[got > 0 ? got : 0] = 0;
    return program;
}
} // namespace

// Reads both programs into memory and passes them to addShaderMaterial. The files remain the
// caller's; they are neither closed nor dropped.
s32 CNullDriver::addShaderMaterialFromFiles(io::IReadFile* vertexShaderProgram, io::IReadFile* pixelShaderProgram,
                                            IShaderConstantSetCallBack* callback, E_MATERIAL_TYPE baseMaterial,
                                            s32 userData)
{
    c8* vs = readProgram(vertexShaderProgram);
    c8* ps = readProgram(pixelShaderProgram);

    const s32 result = this->addShaderMaterial(vs, ps, callback, baseMaterial, userData);

    // The texts live just for the duration of the call above, so an implementation of
    // addShaderMaterial that needs them later has to copy them. delete[] accepts the null of an
    // absent program.
    delete[] vs;
    delete[] ps;
    return result;
}

// Opens the named files and forwards them to the overload for open files. A null name means that
// there is no such program, whereas a name that cannot be opened is an error and gives -1.
s32 CNullDriver::addShaderMaterialFromFiles(const c8* vertexShaderProgramFileName,
                                            const c8* pixelShaderProgramFileName,
                                            IShaderConstantSetCallBack* callback, E_MATERIAL_TYPE baseMaterial,
                                            s32 userData)
{
    io::IReadFile* vsfile = nullptr;
    io::IReadFile* psfile = nullptr;

    if (vertexShaderProgramFileName)
    {
        vsfile = FileSystem ? FileSystem->createAndOpenFile(vertexShaderProgramFileName) : nullptr;
        if (!vsfile)
        {
            os::Printer::log("Could not open vertex shader program file", vertexShaderProgramFileName,
                             ELL_WARNING);
            return -1;
        }
    }

    if (pixelShaderProgramFileName)
    {
        psfile = FileSystem ? FileSystem->createAndOpenFile(pixelShaderProgramFileName) : nullptr;
        if (!psfile)
        {
            os::Printer::log("Could not open pixel shader program file", pixelShaderProgramFileName, ELL_WARNING);
            // The vertex file may already be open at this point and would leak if the early return
            // did not drop it.
            if (vsfile)
                vsfile->drop();
            return -1;
        }
    }

    const s32 result = addShaderMaterialFromFiles(vsfile, psfile, callback, baseMaterial, userData);

    // readProgram has copied the contents, so the files are finished with, whatever the result
    // was.
    if (psfile)
        psfile->drop();
    if (vsfile)
        vsfile->drop();
    return result;
}

// Works like addShaderMaterialFromFiles, with entry point names and compile targets passed through
// unchanged. If both arguments are the same file, the whole text is read twice, and each program
// gets its own copy.
s32 CNullDriver::addHighLevelShaderMaterialFromFiles(
    io::IReadFile* vertexShaderProgram, const c8* vertexShaderEntryPointName, E_VERTEX_SHADER_TYPE vsCompileTarget,
    io::IReadFile* pixelShaderProgram, const c8* pixelShaderEntryPointName, E_PIXEL_SHADER_TYPE psCompileTarget,
    IShaderConstantSetCallBack* callback, E_MATERIAL_TYPE baseMaterial, s32 userData)
{
    c8* vs = readProgram(vertexShaderProgram);
    // One file may carry both programs.
    if (pixelShaderProgram && pixelShaderProgram == vertexShaderProgram)
        pixelShaderProgram->seek(0);
    // Without the rewind above, a shared file would be read from its end here, and the second
    // program would come out as an empty string.
    c8* ps = readProgram(pixelShaderProgram);

    const s32 result =
        this->addHighLevelShaderMaterial(vs, vertexShaderEntryPointName, vsCompileTarget, ps,
                                         pixelShaderEntryPointName, psCompileTarget, callback, baseMaterial, userData);

    // The two buffers are separate even for a shared file, so each is freed once.
    delete[] vs;
    delete[] ps;
    return result;
}

// The same contract as the other overload by file name: null names are skipped, and a failed
// opening returns -1. Naming one file twice opens it twice, so the two reads do not share a
// position.
s32 CNullDriver::addHighLevelShaderMaterialFromFiles(
    const c8* vertexShaderProgramFile, const c8* vertexShaderEntryPointName, E_VERTEX_SHADER_TYPE vsCompileTarget,
    const c8* pixelShaderProgramFile, const c8* pixelShaderEntryPointName, E_PIXEL_SHADER_TYPE psCompileTarget,
    IShaderConstantSetCallBack* callback, E_MATERIAL_TYPE baseMaterial, s32 userData)
{
    io::IReadFile* vsfile = nullptr;
    io::IReadFile* psfile = nullptr;

    if (vertexShaderProgramFile)
    {
        vsfile = FileSystem ? FileSystem->createAndOpenFile(vertexShaderProgramFile) : nullptr;
        if (!vsfile)
        {
            os::Printer::log("Could not open vertex shader program file", vertexShaderProgramFile, ELL_WARNING);
            return -1;
        }
    }

    if (pixelShaderProgramFile)
    {
        psfile = FileSystem ? FileSystem->createAndOpenFile(pixelShaderProgramFile) : nullptr;
        if (!psfile)
        {
            os::Printer::log("Could not open pixel shader program file", pixelShaderProgramFile, ELL_WARNING);
            // Releases the vertex file opened above before giving up on the pair.
            if (vsfile)
                vsfile->drop();
            return -1;
        }
    }

    const s32 result =
        addHighLevelShaderMaterialFromFiles(vsfile, vertexShaderEntryPointName, vsCompileTarget, psfile,
                                            pixelShaderEntryPointName, psCompileTarget, callback, baseMaterial,
                                            userData);

    if (psfile)
        psfile->drop();
    if (vsfile)
        vsfile->drop();
    return result;
}

// ---- services -----------------------------------------------------------------

const SExposedVideoData& CNullDriver::getExposedVideoData()
{
    return ExposedData;
}

E_DRIVER_TYPE CNullDriver::getDriverType() const
{
    return EDT_NULL;
}

IGPUProgrammingServices* CNullDriver::getGPUProgrammingServices()
{
    return nullptr;
}

// The manipulator belongs to the driver and is returned without an extra reference; a caller that
// wants to keep it beyond the driver's life has to grab it.
scene::IMeshManipulator* CNullDriver::getMeshManipulator()
{
    return MeshManipulator;
}

bool CNullDriver::setClipPlane(u32 /*index*/, const core::plane3d<f32>& /*plane*/, bool /*enable*/)
{
    return false;
}

void CNullDriver::enableClipPlane(u32 /*index*/, bool /*enable*/) {}

void CNullDriver::setAmbientLight(const SColorf& /*color*/) {}

// This is the opaque black set in the constructor, since setAmbientLight ignores its argument.
const SColorf& CNullDriver::getAmbientLight() const
{
    return AmbientLight;
}

void CNullDriver::setMaxTextureSize(const core::dimension2d<s32>& size)
{
    MaxTextureSize = size;
}

const core::dimension2d<s32>& CNullDriver::getMaxTextureSize() const
{
    return MaxTextureSize;
}

void CNullDriver::setScissor(const core::rect<s32>& /*rect*/) {}

void CNullDriver::resetScissor() {}

void CNullDriver::setColorMask(bool /*red*/, bool /*green*/, bool /*blue*/, bool /*alpha*/) {}

void CNullDriver::setDepthRange(f32 /*zNear*/, f32 /*zFar*/) {}

// ---- options ----------------------------------------------------------------

bool CNullDriver::getOption(u32 option) const
{
    // With several bits in the argument, one that is set is enough for true.
    return (Options & option) != 0;
}

// Sets or clears the given option bits. Turning on a texture depth replaces the depth chosen
// before, while turning one off selects no other in its place.
void CNullDriver::setOption(u32 option, bool value)
{
    if (value)
    {
        // The texture depths exclude each other.
        if (option & EVDO_TEXTURE_DEPTH_GROUP)
            Options &= ~EVDO_TEXTURE_DEPTH_GROUP;
        // The new bits go in after the group has been cleared; in the other order the depth just
        // chosen would be wiped out.
        Options |= option;
    }
    else
        Options &= ~option;
}

// Just remembers the settings; nothing is passed on to a device.
void CNullDriver::setFog(SColor color, bool linearFog, f32 start, f32 end, f32 density, bool pixelFog,
                         bool rangeFog)
{
    FogColor = color;
    LinearFog = linearFog;
    FogStart = start;
    FogEnd = end;
    FogDensity = density;
    PixelFog = pixelFog;
    RangeFog = rangeFog;
}

// ---- batching and scratch buffers -----------------------------------------------

void CNullDriver::beginCompile(ICompileData* /*data*/) {}

void CNullDriver::endCompile() {}

s32 CNullDriver::getProcessBuffer(u32 /*vertexStart*/, u32 /*vertexEnd*/, u32 /*attributeMask*/,
                                  E_PROCESS_BUFFER_TYPE /*type*/, S3DVertexComponentArrays& /*components*/,
                                  IDriverBinding** /*binding*/, bool /*useScratch*/)
{
    return 8;
}

void CNullDriver::releaseProcessBuffer(E_PROCESS_BUFFER_TYPE /*type*/, void* /*buffer*/, u32 /*size*/,
                                       u32 /*attributeMask*/)
{
}

// ---- drawing ----------------------------------------------------------------

void CNullDriver::drawVertexPrimitiveList(const void* /*vertices*/, const void* /*indexList*/, u32 /*vertexStart*/,
                                          u32 /*vertexEnd*/, u32 primitiveCount, E_VERTEX_TYPE /*vType*/,
                                          scene::E_PRIMITIVE_TYPE /*pType*/, E_INDEX_TYPE /*iType*/,
                                          IDriverBinding** /*binding*/)
{
    // Nothing is drawn, but the counts are kept so that the frame statistics work with this driver
    // as well.
    PrimitivesDrawn += primitiveCount;
    ++DrawCalls;
}

void CNullDriver::draw3DLine(const core::vector3d<f32>& /*start*/, const core::vector3d<f32>& /*end*/,
                             SColor /*color*/)
{
}

// Draws the outline, not a filled face: three edges that go round the corners and end where they
// began.
void CNullDriver::draw3DTriangle(const core::triangle3d<f32>& triangle, SColor color)
{
    draw3DLine(triangle.pointA, triangle.pointB, color);
    draw3DLine(triangle.pointB, triangle.pointC, color);
    draw3DLine(triangle.pointC, triangle.pointA, color);
}

// Draws the twelve edges of the box as lines, from corners computed out of its centre and half
// size.
void CNullDriver::draw3DBox(const core::aabbox3d<f32>& box, SColor color)
{
    const core::vector3d<f32> m = (box.MinEdge + box.MaxEdge) / 2.0f;
    // d is the half size with negative sign, so adding it leads to the minimum side. For a box
    // from (0, 0, 0) to (2, 4, 6), m is (1, 2, 3) and d is (-1, -2, -3).
    const core::vector3d<f32> d = m - box.MaxEdge;

    core::vector3d<f32> e[8];
    // The index of a corner tells its position: adding 4 selects the maximum X, 2 the maximum Z
    // and 1 the maximum Y. In the example e[0] is (0, 0, 0), e[1] is (0, 4, 0) and e[7] is (2, 4,
    // 6).
    e[0].set(m.X + d.X, m.Y + d.Y, m.Z + d.Z);
    e[1].set(m.X + d.X, m.Y - d.Y, m.Z + d.Z);
    e[2].set(m.X + d.X, m.Y + d.Y, m.Z - d.Z);
    e[3].set(m.X + d.X, m.Y - d.Y, m.Z - d.Z);
    e[4].set(m.X - d.X, m.Y + d.Y, m.Z + d.Z);
    e[5].set(m.X - d.X, m.Y - d.Y, m.Z + d.Z);
    e[6].set(m.X - d.X, m.Y + d.Y, m.Z - d.Z);
    e[7].set(m.X - d.X, m.Y - d.Y, m.Z - d.Z);

    // The first four lines go round the face at maximum Y, the next four round the one at minimum
    // Y, and the last four join the two faces.
    draw3DLine(e[5], e[1], color);
    draw3DLine(e[1], e[3], color);
    draw3DLine(e[3], e[7], color);
    draw3DLine(e[7], e[5], color);
    draw3DLine(e[0], e[2], color);
    draw3DLine(e[2], e[6], color);
    draw3DLine(e[6], e[4], color);
    draw3DLine(e[4], e[0], color);
    draw3DLine(e[1], e[0], color);
    draw3DLine(e[3], e[2], color);
    draw3DLine(e[7], e[6], color);
    draw3DLine(e[5], e[4], color);
}

void CNullDriver::draw2DImage(const ITexture* texture, const core::position2d<s32>& destPos)
{
    if (!texture)
        return;

    // Draws the whole texture in its original size, unclipped, in plain white and without its
    // alpha channel.
    draw2DImage(texture, destPos, core::rect<s32>(core::position2d<s32>(0, 0), texture->getOriginalSize()),
                nullptr, SColor(255, 255, 255, 255), false);
}

void CNullDriver::draw2DImage(const ITexture* /*texture*/, const core::position2d<s32>& /*destPos*/,
                              const core::rect<s32>& /*sourceRect*/, const core::rect<s32>* /*clipRect*/,
                              SColor /*color*/, bool /*useAlphaChannelOfTexture*/)
{
}

// Draws a row of pieces of one texture from left to right, such as the letters of a text. Each
// entry of indices selects a rectangle from sourceRects, and a rectangle may be used repeatedly.
void CNullDriver::draw2DImage(const ITexture* texture, const core::position2d<s32>& pos,
                              const core::array<core::rect<s32>>& sourceRects, const core::array<s32>& indices,
                              s32 kerningWidth, const core::rect<s32>* clipRect, SColor color,
                              bool useAlphaChannelOfTexture)
{
    core::position2d<s32> target(pos);

    for (u32 i = 0; i < indices.size(); ++i)
    {
        // The index is used as it comes, so the caller has to keep each one within sourceRects.
        const core::rect<s32>& source = sourceRects[(u32)indices[i]];
        draw2DImage(texture, target, source, clipRect, color, useAlphaChannelOfTexture);
        // From X 5, a piece 10 wide with a kerning of 2 puts the next one at 17. A negative
        // kerning moves the pieces closer together. Y stays the same throughout.
        target.X += source.getWidth() + kerningWidth;
    }
}

void CNullDriver::draw2DImage(const ITexture* /*texture*/, const core::rect<s32>& /*destRect*/,
                              const core::rect<s32>& /*sourceRect*/, const core::rect<s32>* /*clipRect*/,
                              const SColor* /*colors*/, bool /*useAlphaChannelOfTexture*/)
{
}

void CNullDriver::draw2DRectangle(SColor color, const core::rect<s32>& pos, const core::rect<s32>* clip)
{
    // A plain rectangle is the four-colour one with equal corners, so a driver needs to draw just
    // that form.
    draw2DRectangle(pos, color, color, color, color, clip);
}

void CNullDriver::draw2DRectangle(const core::rect<s32>& /*pos*/, SColor /*colorLeftUp*/, SColor /*colorRightUp*/,
                                  SColor /*colorLeftDown*/, SColor /*colorRightDown*/,
                                  const core::rect<s32>* /*clip*/)
{
}

void CNullDriver::draw2DRectangle(const core::rect<s32>& /*destRect*/, const core::rect<s32>& /*sourceRect*/,
                                  const SColor* /*colors*/, const core::rect<s32>* /*clip*/)
{
}

void CNullDriver::draw2DLine(const core::position2d<s32>& /*start*/, const core::position2d<s32>& /*end*/,
                             SColor /*color*/)
{
}

// Approximates a circle by count corners joined with lines; nothing is drawn for fewer than two
// corners.
void CNullDriver::draw2DPolygon(core::position2d<s32> center, f32 radius, SColor color, s32 count)
{
    if (count < 2)
        return;

    core::position2d<s32> first;
    core::position2d<s32> a;
    core::position2d<s32> b;

    for (s32 j = 0; j < count; ++j)
    {
        // b keeps the previous corner while a moves on to the next, so each line needs just these
        // two.
        b = a;

        // The factor is two pi, so the corners divide the full circle evenly: with a count of 4
        // they lie a quarter turn apart. Corner 0 has sine 0 and cosine 1, which puts it at the
        // centre plus the radius in Y. The offsets are cut to whole pixels.
        const f32 p = (f32)j / (f32)count * 6.2831855f;
        a = center + core::position2d<s32>((s32)(std::sin((f64)p) * radius), (s32)(std::cos((f64)p) * radius));

        if (j == 0)
            first = a;
        else
            draw2DLine(a, b, color);
    }

    // The loop joins neighbouring corners; this line closes the ring from the last corner to the
    // first.
    draw2DLine(a, first, color);
}

void CNullDriver::drawStencilShadowVolume(const core::vector3d<f32>* /*triangles*/, s32 /*count*/, bool /*zfail*/)
{
}

void CNullDriver::drawStencilShadow(bool /*clearStencilBuffer*/, SColor /*leftUpEdge*/, SColor /*rightUpEdge*/,
                                    SColor /*leftDownEdge*/, SColor /*rightDownEdge*/)
{
}

// Draws from a hardware buffer if the mesh buffer has or can get one, and otherwise directly from
// its arrays. In this class getBufferLink finds no link, so the second way is taken and 36 indices
// count as 12 primitives.
void CNullDriver::drawMeshBuffer(const scene::IMeshBuffer* mb)
{
    if (!mb)
        return;

    SHWBufferLink* hwBuffer = getBufferLink(mb);
    if (hwBuffer)
        drawHardwareBuffer(hwBuffer);
    else
        drawVertexPrimitiveList(mb->getVertices(), mb->getIndices(), mb->getVertexIndexStart(),
                                mb->getVertexIndexEnd(), mb->getIndexCount() / 3, mb->getVertexType(),
                                mb->getPrimitiveType(), mb->getIndexType(), nullptr);
}

// ---- hardware buffers ---------------------------------------------------------

CNullDriver::SHWBufferLink::SHWBufferLink(const scene::IMeshBuffer* meshBuffer) : MeshBuffer(meshBuffer) {}

CNullDriver::SHWBufferLink::~SHWBufferLink()
{
    if (MeshBuffer)
        MeshBuffer->drop();
}

// One hint other than EHM_NEVER, for the indices or for the vertices, is enough to make a hardware
// buffer worthwhile.
bool CNullDriver::isHardwareBufferRecommend(const scene::IMeshBuffer* mb)
{
    if (!mb)
        return false;
    return mb->getHardwareMappingHint_Index() != scene::EHM_NEVER ||
           mb->getHardwareMappingHint_Vertex() != scene::EHM_NEVER;
}

// Returns the existing link of a mesh buffer or asks createHardwareBuffer for a new one. Null is a
// normal answer and tells drawMeshBuffer to draw from the arrays.
CNullDriver::SHWBufferLink* CNullDriver::getBufferLink(const scene::IMeshBuffer* mb)
{
    if (!mb || !isHardwareBufferRecommend(mb))
        return nullptr;

    core::map<const scene::IMeshBuffer*, SHWBufferLink*>::Node* node = HWBufferMap.find(mb);
    if (node)
        return node->getValue();

    return createHardwareBuffer(mb);
}

// Ages every link by a frame and deletes those that have grown too old.
void CNullDriver::updateAllHardwareBuffers()
{
    core::map<const scene::IMeshBuffer*, SHWBufferLink*>::ParentFirstIterator it =
        HWBufferMap.getParentFirstIterator();

    while (!it.atEnd())
    {
        SHWBufferLink* link = it.getNode()->getValue();
        // The iterator moves on before the link may be deleted, because deletion removes the node
        // it would otherwise stand on.
        ++it;

        // The count is raised before the test, so a link starting from 0 survives 20000 calls and
        // goes at the next one. A driver that draws from a link has to reset LastUsed to keep it
        // alive.
        if (++link->LastUsed > HardwareBufferMaxAge)
        {
            deleteHardwareBuffer(link);
            // The tree changed under the walk: go on from just after the root.
            it = HWBufferMap.getParentFirstIterator();
            if (!it.atEnd())
                ++it;
        }
    }
}

// Removes a link from the map and destroys it; null is ignored. The pointer is invalid afterwards.
void CNullDriver::deleteHardwareBuffer(SHWBufferLink* hwBuffer)
{
    if (!hwBuffer)
        return;
    // The map entry is looked up through the key stored in the link, so it has to go while the
    // link still exists.
    if (hwBuffer->MeshBuffer)
        HWBufferMap.remove(hwBuffer->MeshBuffer);
    delete hwBuffer;
}

// Does nothing for a mesh buffer without a link, so it can be called without asking first.
void CNullDriver::removeHardwareBuffer(const scene::IMeshBuffer* mb)
{
    core::map<const scene::IMeshBuffer*, SHWBufferLink*>::Node* node = HWBufferMap.find(mb);
    if (node)
        deleteHardwareBuffer(node->getValue());
}

// Takes the root again on each round instead of walking the tree, since every deletion changes it.
void CNullDriver::removeAllHardwareBuffers()
{
    while (HWBufferMap.size())
        deleteHardwareBuffer(HWBufferMap.getRoot()->getValue());
}

bool CNullDriver::updateHardwareBuffer(SHWBufferLink* /*hwBuffer*/)
{
    return false;
}

// Null tells getBufferLink that there is no hardware buffer, and nothing is entered in
// HWBufferMap.
CNullDriver::SHWBufferLink* CNullDriver::createHardwareBuffer(const scene::IMeshBuffer* /*mb*/)
{
    return nullptr;
}

void CNullDriver::drawHardwareBuffer(SHWBufferLink* /*hwBuffer*/) {}

// ---- screen orientation ---------------------------------------------------------

void CNullDriver::setOrthoOrientation(E_ORTHO_ORIENTATION /*orientation*/) {}

E_ORTHO_ORIENTATION CNullDriver::getOrthoOrientation() const
{
    return EOO_0;
}

void CNullDriver::setOrientation3D(E_ORTHO_ORIENTATION /*orientation*/) {}

// With this fixed answer both coordinate conversions below leave their arguments unchanged.
E_ORTHO_ORIENTATION CNullDriver::getOrientation3D() const
{
    return EOO_0;
}

// Turns a screen position into the coordinates of the rotated view, in place. With a view port of
// 800x600 and EOO_90, the point (10, 20) becomes (20, 590).
void CNullDriver::Orientation3D_ScreenPos2Internal(s32& x, s32& y)
{
    const s32 w = ViewPort.getWidth();
    const s32 h = ViewPort.getHeight();
    // x and y are overwritten one after the other, so the swapped cases need copies of both
    // original values.
    const s32 ox = x;
    const s32 oy = y;

    switch (getOrientation3D())
    {
    case EOO_90:
        x = oy;
        y = h - ox;
        break;
    case EOO_180:
        x = w - ox;
        y = h - oy;
        break;
    case EOO_270:
        x = w - oy;
        y = ox;
        break;
    default:
        break;
    }
}

// The inverse of Orientation3D_ScreenPos2Internal: with 800x600 and EOO_90, (20, 590) becomes (10,
// 20) again. The two switches must be changed together, or positions no longer survive the way
// there and back.
void CNullDriver::Orientation3D_Internal2ScreenPos(s32& x, s32& y)
{
    const s32 w = ViewPort.getWidth();
    const s32 h = ViewPort.getHeight();
    const s32 ox = x;
    const s32 oy = y;

    switch (getOrientation3D())
    {
    case EOO_90:
        x = h - oy;
        y = ox;
        break;
    case EOO_180:
        x = w - ox;
        y = h - oy;
        break;
    case EOO_270:
        x = oy;
        y = w - ox;
        break;
    default:
        break;
    }
}

// Rotates a 4x4 matrix in place by working on the first two values of each group of four. A pair
// (1, 2) becomes (-2, 1) for EOO_90, (-1, -2) for EOO_180 and (2, -1) for EOO_270.
void CNullDriver::Orientation3DViewTransform(f32* m, E_ORTHO_ORIENTATION orientation)
{
    if (orientation == EOO_0)
        return;

    // The quarter turns exchange the two values first; the sign changes below count on that order
    // and apply to the exchanged values.
    if (orientation == EOO_90 || orientation == EOO_270)
    {
        for (u32 r = 0; r < 4; ++r)
        {
            const f32 t = m[4 * r];
            m[4 * r] = m[4 * r + 1];
            m[4 * r + 1] = t;
        }
    }

    if (orientation == EOO_180 || orientation == EOO_270)
    {
        m[1] = -m[1];
        m[5] = -m[5];
        m[9] = -m[9];
        m[13] = -m[13];
    }

    if (orientation == EOO_90 || orientation == EOO_180)
    {
        m[0] = -m[0];
        m[4] = -m[4];
        m[8] = -m[8];
        m[12] = -m[12];
    }
}

// Adapts the two scale values of a projection matrix to a quarter turn; the other orientations
// leave it alone. Both m[0] and m[5] must be nonzero, because the calculation divides by each of
// them.
void CNullDriver::Orientation3DProjectionTransform(f32* m, E_ORTHO_ORIENTATION orientation)
{
    if (orientation != EOO_90 && orientation != EOO_270)
        return;

    // The horizontal and vertical fields of view trade places.
    const f32 a = m[0];
    const f32 b = m[5];
    const f64 h = std::atan(1.0 / (f64)b);
    const f64 t = std::tan(h) * (f64)a / (f64)b;
    const f64 h2 = std::atan(t);
    // The tangents and arc tangents cancel out, so m[5] becomes b * b / a and m[0] becomes the old
    // b. From a = 1.5 and b = 2 come 2.667 for m[5] and 2 for m[0], which keeps their ratio of 4
    // to 3.
    m[5] = (f32)(1.0 / std::tan(h2));
    m[0] = m[5] / (b / a);
}

// ---- textured-rectangle clipping ------------------------------------------------

bool CNullDriver::clip(core::rect<s32>& dest, core::rect<f32>& source, const core::rect<s32>& clipRect,
                       SColor* colors)
{
    // These are references, so each assignment below changes dest at once, and the later steps
    // work on the rectangle as already cut.
    s32& x0 = dest.UpperLeftCorner.X;
    s32& y0 = dest.UpperLeftCorner.Y;
    s32& x1 = dest.LowerRightCorner.X;
    s32& y1 = dest.LowerRightCorner.Y;

    // Rectangles that lie fully apart give false, with dest, source and colors unchanged. Those
    // that merely touch pass the test and may end up with zero width or height.
    if (x0 > clipRect.LowerRightCorner.X || y0 > clipRect.LowerRightCorner.Y || x1 < clipRect.UpperLeftCorner.X ||
        y1 < clipRect.UpperLeftCorner.Y)
        return false;

    // Corner colours: 0 (x0, y0), 1 (x0, y1), 2 (x1, y1), 3 (x1, y0).
    if (clipRect.LowerRightCorner.X < x1)
    {
        // f is the share of the width to be cut off. With dest from 0 to 100, a clip edge at 75
        // and source from 0 to 1, f is 0.25 and the right side of source moves to 0.75. The
        // divisor is positive, because x0 is at most the clip edge and x1 lies beyond it.
        const f32 f = (f32)(x1 - clipRect.LowerRightCorner.X) / (f32)(x1 - x0);
        source.LowerRightCorner.X += f * (source.UpperLeftCorner.X - source.LowerRightCorner.X);
        if (colors)
        {
            // The two right corners are mixed with the left corners of the same horizontal edges,
            // by the share that was cut off.
            colors[2] = colors[2].getInterpolated(colors[1], f);
            colors[3] = colors[3].getInterpolated(colors[0], f);
        }
        // The edge moves last, since f is computed from its old position.
        x1 = clipRect.LowerRightCorner.X;
    }

    if (clipRect.LowerRightCorner.Y < y1)
    {
        const f32 f = (f32)(y1 - clipRect.LowerRightCorner.Y) / (f32)(y1 - y0);
        source.LowerRightCorner.Y += f * (source.UpperLeftCorner.Y - source.LowerRightCorner.Y);
        if (colors)
        {
            colors[1] = colors[1].getInterpolated(colors[0], f);
            colors[2] = colors[2].getInterpolated(colors[3], f);
        }
        y1 = clipRect.LowerRightCorner.Y;
    }

    if (clipRect.UpperLeftCorner.X > x0)
    {
        // The right side may have been cut before, so the share refers to the remaining width.
        // Continuing the example with a left clip edge at 25, f is 25 / 75 and the left side of
        // source moves from 0 to 0.25.
        const f32 f = (f32)(clipRect.UpperLeftCorner.X - x0) / (f32)(x1 - x0);
        source.UpperLeftCorner.X += f * (source.LowerRightCorner.X - source.UpperLeftCorner.X);
        if (colors)
        {
            colors[0] = colors[0].getInterpolated(colors[3], f);
            colors[1] = colors[1].getInterpolated(colors[2], f);
        }
        x0 = clipRect.UpperLeftCorner.X;
    }

    if (clipRect.UpperLeftCorner.Y > y0)
    {
        // Here too the height is the one left after the cut at the bottom, and source already has
        // its new lower edge to match.
        const f32 f = (f32)(clipRect.UpperLeftCorner.Y - y0) / (f32)(y1 - y0);
        source.UpperLeftCorner.Y += f * (source.LowerRightCorner.Y - source.UpperLeftCorner.Y);
        if (colors)
        {
            colors[0] = colors[0].getInterpolated(colors[1], f);
            colors[3] = colors[3].getInterpolated(colors[2], f);
        }
        y0 = clipRect.UpperLeftCorner.Y;
    }

    return true;
}

} // namespace video
} // namespace duz
