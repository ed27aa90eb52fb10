/*
 * Puts one drawable mesh together from exchangeable skinned modules, one per slot. A change of
 * modules leads to updateBuffer, which groups the modules by equal material and has each group
 * laid into a single block of interleaved streams and rebased 16-bit indices. During a frame,
 * onPrepareBufferForRendering obtains memory for positions and normals from the driver, and skin
 * has each module write its own slice of it. Building and skinning must walk the slots in the same
 * order and with the same span, or slices and indices drift apart.
 */
#include "collada/CColladaModularSkinnedMesh.h"

#include "collada/CMaterial.h"
#include "collada/IRootSceneNode.h"
#include "core/DuzAlloc.h"
#include "os/os.h"
#include "video/IVideoDriver.h"

#include <cstdio>
#include <cstring>

namespace duz
{
namespace scene
{

namespace
{

typedef video::S3DVertexComponentArrays SModularArrays;

// Extra slots carry no records; a count beyond this is a lying file.
const s32 ModularMaxExtraSlots = 256;

// Null stands for a missing buffer as well as for another vertex format, so callers need a single
// test to skip a module.
const SModularArrays* modularArraysOf(const IMeshBuffer* b)
{
    if (!b || b->getVertexType() != video::EVT_COMPONENT_ARRAYS)
        return nullptr;
    return static_cast<const SModularArrays*>(b->getVertices());
}

// The writable form is what skin needs, since it redirects a module's streams for the length of a
// call.
SModularArrays* modularArraysOf(IMeshBuffer* b)
{
    if (!b || b->getVertexType() != video::EVT_COMPONENT_ARRAYS)
        return nullptr;
    return static_cast<SModularArrays*>(b->getVertices());
}

// Returns the failure code, so that a caller can log and leave in one statement.
s32 modularRefuse(const c8* why)
{
    os::Printer::log("CColladaModularSkinnedMesh", why, ELL_ERROR);
    return -1;
}

// A module's slice: vertices 0 .. end - 1, so that its indices (absolute)
// and the vertices its skin writes (first .. end - 1) both stay inside it.
u32 modularSpan(const IMeshBuffer* b) { return b->getVertexIndexEnd(); }

} // namespace

CColladaModularSkinnedMesh::SModularMeshBuffer::~SModularMeshBuffer()
{
    delete[] Storage;
    if (Buffer)
        Buffer->drop();
}

// True means failure. The old contents are not kept, and a size of 0 succeeds with no storage at
// all.
bool CColladaModularSkinnedMesh::SModularMeshBuffer::realloc(u32 size)
{
    delete[] Storage;
    Storage = nullptr;
    StorageSize = 0;
    if (size == 0)
        return false;
    Storage = DUZ_NEW u8[size];
    if (!Storage)
        return true;
    StorageSize = size;
    return false;
}

CColladaModularSkinnedMesh::CColladaModularSkinnedMesh(const collada::CColladaDatabase& database,
                                                       const collada::SInstanceModularSkin& instance,
                                                       collada::IRootSceneNode* root, s32 allocationMode, bool,
                                                       video::IVideoDriver*)
    : IColladaSkinnedMesh(database), Instance(instance), Root(root), AllocationPolicy(allocationMode == 0 ? 1 : 0)
{
    SkinningEnabled = true;
    // Must be false before the modules are chosen below, because setCategoryModule passes its
    // negation on as the choice of layout.
    ProcessBuffersHeld = false;
    s32 extra = Instance.getExtraSlotCount();
    if (extra < 0 || extra > ModularMaxExtraSlots)
    {
        modularRefuse("extra slot count out of range, none used");
        extra = 0;
    }
    // Categories take the first slots and the extra ones follow: 5 categories and 2 extra slots
    // give slots 0 to 6. No rebuild is needed while all are empty.
    setModuleCount(getCategoryCount() + static_cast<u32>(extra), false);
    // Extra slots have no category and so no default module.
    for (u32 i = 0; i < getCategoryCount(); ++i)
    {
        // A default name that is missing or unknown gives -1, which equals the id of an empty
        // slot, so nothing is set.
        const s32 id = getModuleId(static_cast<s32>(i), category(i).getDefaultModule());
        if (id != CurrentModuleIds[i])
            setCategoryModule(static_cast<s32>(i), id);
    }
    computeBoundingBox();
}

CColladaModularSkinnedMesh::~CColladaModularSkinnedMesh()
{
    // Each filled slot holds one reference, either the creation one from constructController or
    // the one grabbed by setModule or setModules.
    for (IColladaSkinnedMesh* m : Modules)
        if (m)
            m->drop();
    clearMergedBuffers();
}

void CColladaModularSkinnedMesh::clearMergedBuffers()
{
    for (SModularMeshBuffer* b : MergedBuffers)
        delete b;
    MergedBuffers.clear();
}

collada::SModularSkinCategory CColladaModularSkinnedMesh::category(u32 i) const
{
    // No range check here: callers compare with getCategoryCount first, since an extra slot has no
    // category to look up.
    return Instance.getCategories()[static_cast<s32>(i)];
}

// ---- categories ----

u32 CColladaModularSkinnedMesh::getCategoryCount() const { return static_cast<u32>(Instance.getCategories().size()); }

const c8* CColladaModularSkinnedMesh::getCategoryName(u32 i) const
{
    return i < getCategoryCount() ? category(i).getName() : nullptr;
}

s32 CColladaModularSkinnedMesh::getCategoryModuleCount(u32 i) const
{
    // An extra slot answers 0, so setCategoryModule accepts nothing but -1 for it; setModule is
    // the way to fill one.
    return i < getCategoryCount() ? category(i).getModules().size() : 0;
}

const c8* CColladaModularSkinnedMesh::getModuleName(u32 i, s32 m) const
{
    if (i >= getCategoryCount())
        return nullptr;
    const auto modules = category(i).getModules();
    return m >= 0 && m < modules.size() ? modules[m].getName() : nullptr;
}

s32 CColladaModularSkinnedMesh::getCurrentModuleId(u32 slot) const
{
    // -1 stands for a slot without a chosen module and also for a slot out of range.
    return slot < CurrentModuleIds.size() ? CurrentModuleIds[slot] : -1;
}

const c8* CColladaModularSkinnedMesh::getCurrentModuleName(u32 slot) const
{
    return getModuleName(slot, getCurrentModuleId(slot));
}

s32 CColladaModularSkinnedMesh::getCategoryId(const c8* name) const
{
    if (!name)
        return -1;
    for (u32 i = 0; i < getCategoryCount(); ++i)
    {
        // Unnamed categories are passed over, and with duplicate names the first one wins.
        const c8* own = category(i).getName();
        if (own && std::strcmp(own, name) == 0)
            return static_cast<s32>(i);
    }
    return -1;
}

s32 CColladaModularSkinnedMesh::getModuleId(s32 categoryIndex, const c8* name) const
{
    if (!name || categoryIndex < 0 || static_cast<u32>(categoryIndex) >= getCategoryCount())
        return -1;
    const auto modules = category(static_cast<u32>(categoryIndex)).getModules();
    for (s32 m = 0; m < modules.size(); ++m)
    {
        const c8* own = modules[m].getName();
        if (own && std::strcmp(own, name) == 0)
            return m;
    }
    return -1;
}

s32 CColladaModularSkinnedMesh::getModuleId(const c8* name) const
{
    // The answer is an index within the first category that has the name; it does not tell which
    // category that was.
    for (u32 i = 0; i < getCategoryCount(); ++i)
    {
        const s32 m = getModuleId(static_cast<s32>(i), name);
        if (m != -1)
            return m;
    }
    return -1;
}

// ---- choosing modules ----

s32 CColladaModularSkinnedMesh::setCategoryModule(s32 slot, s32 id)
{
    if (slot < 0 || static_cast<u32>(slot) >= Modules.size())
        return modularRefuse("no such slot");
    const u32 s = static_cast<u32>(slot);
    // -1 is a valid request and empties the slot.
    if (id != -1 && (id < 0 || id >= getCategoryModuleCount(s)))
        return modularRefuse("no such module in the category");
    if (CurrentModuleIds[s] == id)
        return 0;
    // The slot is emptied before the new module is built. If the controller cannot be built or is
    // no skin, the slot stays empty with id -1, and the merge below runs without it.
    if (Modules[s])
    {
        Modules[s]->drop();
        Modules[s] = nullptr;
        CurrentModuleIds[s] = -1;
    }
    if (id != -1)
    {
        const collada::SInstanceController controller = category(s).getModules()[id].getController();
        IColladaMesh* mesh = controller ? Database.constructController(controller, Root) : nullptr;
        auto* skin = dynamic_cast<IColladaSkinnedMesh*>(mesh);
        if (skin)
        {
            // The creation reference passes to the slot, so there is no grab here.
            Modules[s] = skin;
            CurrentModuleIds[s] = id;
        }
        else if (mesh)
        {
            // A morph is no module: it cannot skin into a slice.
            modularRefuse("a module that is not a skin");
            mesh->drop();
        }
    }
    // Needed after any change, since the merged buffers still describe the previous set of
    // modules.
    return updateBuffer(!ProcessBuffersHeld);
}

s32 CColladaModularSkinnedMesh::setCategoryModule(const c8* categoryName, const c8* module)
{
    const s32 c = getCategoryId(categoryName);
    if (c == -1)
        return modularRefuse("no such category");
    // A null module name empties the slot, while an unknown name is refused and leaves the slot as
    // it was.
    const s32 m = module ? getModuleId(c, module) : -1;
    if (module && m == -1)
        return modularRefuse("no such module in the category");
    return setCategoryModule(c, m);
}

s32 CColladaModularSkinnedMesh::setModule(u32 slot, IColladaSkinnedMesh* mesh)
{
    if (slot >= Modules.size())
        return modularRefuse("no such slot");
    if (Modules[slot] == mesh)
        return 0;
    if (mesh)
        mesh->grab();
    if (Modules[slot])
        Modules[slot]->drop();
    Modules[slot] = mesh;
    return updateBuffer(!ProcessBuffersHeld);
}

s32 CColladaModularSkinnedMesh::setModuleCount(u32 count, bool update)
{
    // Growing only adds empty slots, which contribute nothing to a merge, so only shrinking calls
    // for a rebuild. A caller that passes update as false has to rebuild itself, because merged
    // buffers may still name slots that are gone.
    const bool shrinks = count < Modules.size();
    for (u32 i = count; i < Modules.size(); ++i)
        if (Modules[i])
            Modules[i]->drop();
    Modules.resize(count, nullptr);
    CurrentModuleIds.resize(count, -1);
    return update && shrinks ? updateBuffer(!ProcessBuffersHeld) : 0;
}

s32 CColladaModularSkinnedMesh::setModules(IColladaSkinnedMesh** meshes, u32 count)
{
    // A count of 0 keeps the present number of slots.
    if (count == 0)
        count = static_cast<u32>(Modules.size());
    setModuleCount(count, false);
    // With no array given the modules stay and only the rebuild happens; a null entry within the
    // array empties its slot.
    for (u32 i = 0; i < count && meshes; ++i)
    {
        // Grabbed before the old one is dropped: if both are the same mesh, dropping first could
        // destroy it.
        if (meshes[i])
            meshes[i]->grab();
        if (Modules[i])
            Modules[i]->drop();
        Modules[i] = meshes[i];
    }
    return updateBuffer(!ProcessBuffersHeld);
}

// ---- merging ----

s32 CColladaModularSkinnedMesh::updateBuffer(bool dynamicPositions)
{
    clearMergedBuffers();
    BufferMaterials.clear();

    for (u32 slot = 0; slot < Modules.size(); ++slot)
    {
        IColladaSkinnedMesh* module = Modules[slot];
        // Only the first buffer of a module takes part. A module without one, or with another
        // vertex format, stays in its slot but is not drawn.
        IMeshBuffer* first = module ? module->getMeshBuffer(0) : nullptr;
        if (!first || !modularArraysOf(first))
            continue;
        // The material the module is drawn with: its bound runtime material
        // (shared through the root), else its buffer's own.
        video::SMaterial material = first->getMaterial();
        const collada::SMaterial record =
            module->BufferMaterials.size() > 0 ? module->BufferMaterials[0] : collada::SMaterial();
        if (record && Root)
        {
            collada::CMaterial* runtime = Root->findMaterial(record.getId());
            if (!runtime)
            {
                runtime = Database.constructMaterial(record, Root);
                if (runtime)
                    Root->addMaterial(runtime);
            }
            if (runtime)
                material = runtime->getMaterial();
        }
        SModularMeshBuffer* into = nullptr;
        // Modules with equal materials share a buffer. If slots 0 and 2 match and slot 1 differs,
        // the result is two buffers, holding slots 0 and 2, and slot 1.
        for (SModularMeshBuffer* merged : MergedBuffers)
            if (merged->Material == material)
            {
                into = merged;
                break;
            }
        if (!into)
        {
            into = new SModularMeshBuffer();
            into->Material = material;
            MergedBuffers.push_back(into);
        }
        into->ModuleSlots.push_back(slot);
    }

    // Kept parallel to the merged buffers, because the scene node reads entry i as the binding of
    // buffer i.
    BufferMaterials.set_used(static_cast<u32>(MergedBuffers.size()));
    for (u32 k = 0; k < MergedBuffers.size(); ++k)
    {
        BufferMaterials[k] = collada::SMaterial();
        // 1 means that storage could not be allocated, 2 that the existing block is too small and
        // may not grow, 3 that there are too many vertices.
        const s32 result = buildMergedBuffer(*MergedBuffers[k], dynamicPositions);
        if (result != 0)
        {
            // The buffers not built are dropped: none may be drawn without
            // storage.
            for (u32 j = k; j < MergedBuffers.size(); ++j)
                delete MergedBuffers[j];
            // Buffers finished earlier stay usable: a failure at k = 1 of 3 keeps buffer 0 alone.
            MergedBuffers.resize(k);
            BufferMaterials.set_used(k);
            return result;
        }
        // A group is created together with its first slot, so entry 0 exists. Its record can stand
        // for the group, whose materials compared equal.
        IColladaSkinnedMesh* firstModule = Modules[MergedBuffers[k]->ModuleSlots[0]];
        if (firstModule->BufferMaterials.size() > 0)
            BufferMaterials[k] = firstModule->BufferMaterials[0];
    }
    return 0;
}

// Works in two passes over the group: the first finds the streams and sizes, the second fills the
// block. With dynamicPositions the block leaves out positions and normals, which the driver's
// memory supplies later.
s32 CColladaModularSkinnedMesh::buildMergedBuffer(SModularMeshBuffer& merged, bool dynamicPositions)
{
    // Layout: which streams the first module that has one decides.
    bool normals = false, tex0 = false, tex1 = false, color0 = false, color1 = false;
    // Summed in 64 bits so that large counts cannot wrap before they are tested.
    u64 vertices = 0;
    u64 indices = 0;
    for (u32 n = 0; n < merged.ModuleSlots.size(); ++n)
    {
        const IMeshBuffer* b = Modules[merged.ModuleSlots[n]]->getMeshBuffer(0);
        const SModularArrays* a = modularArraysOf(b);
        normals = normals || a->Normal.Data;
        tex0 = tex0 || a->TexCoord[0].Stream.Data;
        tex1 = tex1 || a->TexCoord[1].Stream.Data;
        color0 = color0 || a->Color0.Data;
        color1 = color1 || a->Color1.Data;
        // A module whose range is 10 to 50 takes 50 vertices, not 40, so that its indices keep
        // their meaning relative to the slice.
        vertices += modularSpan(b);
        indices += b->getIndexCount();
    }
    // Normals are written along with positions, so they leave the block together.
    if (dynamicPositions)
        normals = false;
    // Every merged index must fit 16 bits.
    if (vertices > 65536)
    {
        char text[96];
        std::snprintf(text, sizeof(text), "merged buffer of %llu vertices does not fit 16-bit indices",
                      static_cast<unsigned long long>(vertices));
        os::Printer::log("CColladaModularSkinnedMesh", text, ELL_ERROR);
        return 3;
    }
    // Each offset is the stride reached so far. Positions, normals and the first texture set give
    // offsets 0, 12 and 24 and a stride of 32; a dynamic layout with that set and the first colour
    // gives 0 and 8 and a stride of 12.
    u32 stride = dynamicPositions ? 0 : 12;
    const u32 normalAt = stride;
    stride += normals ? 12 : 0;
    const u32 tex0At = stride;
    stride += tex0 ? 8 : 0;
    const u32 tex1At = stride;
    stride += tex1 ? 8 : 0;
    const u32 color0At = stride;
    stride += color0 ? 4 : 0;
    const u32 color1At = stride;
    stride += color1 ? 4 : 0;

    // Rounded up to 4 bytes because the indices follow in the same block. For 10 vertices at
    // stride 12 that is 120 bytes, and 30 indices bring the size to 180.
    const u32 vertexBytes = static_cast<u32>((vertices * stride + 3) & ~3ull);
    const u32 size = vertexBytes + static_cast<u32>(indices * 2);
    switch (AllocationPolicy)
    {
    case 1:
        if (merged.realloc(size))
            return 1;
        break;
    case 2:
        // This policy never allocates; the block must already be large enough.
        if (merged.StorageSize < size)
        {
            char text[96];
            std::snprintf(text, sizeof(text), "failed to allocate buffer of size %u (max set to %u)", size,
                          merged.StorageSize);
            os::Printer::log("CColladaModularSkinnedMesh", text, ELL_ERROR);
            return 2;
        }
        break;
    default:
        // A block that is large enough is used again as it is.
        if (merged.StorageSize < size && merged.realloc(size))
            return 1;
        break;
    }

    SModularArrays arrays;
    u8* base = merged.Storage;
    arrays.Position.Type = SModularArrays::ECT_FLOAT;
    arrays.Normal.Type = SModularArrays::ECT_FLOAT;
    if (!dynamicPositions)
    {
        arrays.Position.Data = base;
        arrays.Position.Stride = static_cast<s32>(stride);
        if (normals)
        {
            arrays.Normal.Data = base + normalAt;
            arrays.Normal.Stride = static_cast<s32>(stride);
        }
    }
    // An absent stream has the same offset as the one after it, so its pointer must be null to
    // keep it from reading that data.
    auto place = [&](SModularArrays::SStream& s, bool carried, u32 at, s32 type) {
        s.Type = type;
        s.Data = carried ? base + at : nullptr;
        s.Stride = static_cast<s32>(stride);
    };
    place(arrays.TexCoord[0].Stream, tex0, tex0At, SModularArrays::ECT_FLOAT);
    place(arrays.TexCoord[1].Stream, tex1, tex1At, SModularArrays::ECT_FLOAT);
    place(arrays.Color0, color0, color0At, SModularArrays::ECT_UNSIGNED_BYTE);
    place(arrays.Color1, color1, color1At, SModularArrays::ECT_UNSIGNED_BYTE);

    u16* indexArea = reinterpret_cast<u16*>(base + vertexBytes);
    u32 vertexBase = 0;
    u32 indexBase = 0;
    for (u32 n = 0; n < merged.ModuleSlots.size(); ++n)
    {
        const IMeshBuffer* b = Modules[merged.ModuleSlots[n]]->getMeshBuffer(0);
        const SModularArrays* a = modularArraysOf(b);
        const u32 span = modularSpan(b);
        // Copies only what skinning leaves alone, the texture coordinates and colours. Positions
        // and normals are not filled in here, even if the block has room for them; skin writes
        // them.
        for (u32 v = 0; v < span; ++v)
        {
            u8* out = base + static_cast<u64>(vertexBase + v) * stride;
            for (u32 set = 0; set < 2; ++set)
            {
                if (!(set == 0 ? tex0 : tex1) || !a->TexCoord[set].Stream.Data)
                    continue;
                core::vector2df t(0, 0);
                readComponentVector2(a->TexCoord[set], v, t);
                const f32 uv[2] = {t.X, t.Y};
                std::memcpy(out + (set == 0 ? tex0At : tex1At), uv, 8);
            }
            // Colours are taken over as 4 raw bytes, without conversion.
            if (color0 && a->Color0.Data)
                std::memcpy(out + color0At, static_cast<const u8*>(a->Color0.Data) + static_cast<s64>(v) * a->Color0.Stride, 4);
            if (color1 && a->Color1.Data)
                std::memcpy(out + color1At, static_cast<const u8*>(a->Color1.Data) + static_cast<s64>(v) * a->Color1.Stride, 4);
        }
        const u32 count = b->getIndexCount();
        const void* from = b->getIndices();
        for (u32 i = 0; i < count && from; ++i)
        {
            u16 index;
            std::memcpy(&index, static_cast<const u8*>(from) + 2 * i, 2);
            // Moves the index to the module's slice: after a first module of 50 vertices, index 7
            // of the second becomes 57. The limit checked above keeps the sum within 16 bits for
            // indices inside the module's range.
            index = static_cast<u16>(index + vertexBase);
            std::memcpy(indexArea + indexBase + i, &index, 2);
        }
        // Advances by the full span, unused leading vertices included; skin steps by the same
        // amount.
        vertexBase += span;
        indexBase += count;
    }

    // The buffer borrows this material from the first module and the box from this mesh. A change
    // of modules must therefore rebuild it, while a recomputed box is seen at once.
    IMeshBuffer* first = Modules[merged.ModuleSlots[0]]->getMeshBuffer(0);
    merged.Buffer = DUZ_NEW CColladaMeshBufferRef(first->getMaterial(), arrays, 0, static_cast<u32>(vertices),
                                                  indices ? indexArea : nullptr, static_cast<u32>(indices), &BoundingBox);
    // Skinning rewrites its vertices every frame.
    merged.Buffer->IsDynamic = true;
    return 0;
}

// ---- per frame ----

void CColladaModularSkinnedMesh::onAnimate(u32 timeMs)
{
    // Modules are only advanced here; vertices are written later, when a buffer is prepared. The
    // box is marked stale and computed on demand.
    for (IColladaSkinnedMesh* m : Modules)
        if (m)
            m->onAnimate(timeMs);
    BoxDirty = true;
}

void CColladaModularSkinnedMesh::computeBoundingBox()
{
    bool first = true;
    for (IColladaSkinnedMesh* m : Modules)
    {
        if (!m)
            continue;
        // The first module replaces the old box, since merging into it could never let the box
        // shrink. Without any module the box stays as it was.
        if (first)
            BoundingBox = m->getBoundingBox();
        else
            BoundingBox.addInternalBox(m->getBoundingBox());
        first = false;
    }
    BoxDirty = false;
}

const core::aabbox3d<f32>& CColladaModularSkinnedMesh::getBoundingBox() const
{
    // Computed on the first request after an animation step. Merged buffers point straight at the
    // member, so they show the new box only after this call.
    if (BoxDirty)
        const_cast<CColladaModularSkinnedMesh*>(this)->computeBoundingBox();
    return BoundingBox;
}

u32 CColladaModularSkinnedMesh::onPrepareBufferForRendering(E_PREPARE_BUFFER_STEP step, video::IVideoDriver* driver,
                                                             u32 k)
{
    // 16 tells the scene node to register and draw the buffer as it is, with nothing to release.
    if (!SkinningEnabled)
        return 16;
    if (k >= MergedBuffers.size() || !driver)
        return 8;
    CColladaMeshBufferRef* b = MergedBuffers[k]->Buffer;
    // 3 asks for positions and normals, 1 for positions alone, as an unlit material has no use for
    // normals.
    const u32 components = b->getMaterial().getFlag(video::EMF_LIGHTING) ? 3 : 1;
    SModularArrays& a = *static_cast<SModularArrays*>(b->getVertices());
    // Cleared so that no pointer from an earlier lit frame is left for skin to write through.
    if (components == 1)
        a.Normal.Data = nullptr;
    // Memory requested at registration has to last until the draw, so it is persistent; at
    // rendering a temporary block will do. The streams in a are what skin reads as its
    // destination.
    const u32 r = static_cast<u32>(driver->getProcessBuffer(
        b->getVertexIndexStart(), b->getVertexIndexEnd(), components,
        step == EPBS_REGISTRATION ? video::EPBT_PERSISTENT : video::EPBT_TEMPORARY, a, &b->DriverBinding, false));
    // Bit 4 means that memory was handed out and has to be filled now. While the flag set here
    // stays on, the scene node skips its preparation at drawing, and a rebuild puts positions into
    // the block.
    if (r & 4)
    {
        ProcessBuffersHeld = true;
        skin(k);
    }
    return r;
}

void CColladaModularSkinnedMesh::skin(u32 k)
{
    if (k >= MergedBuffers.size())
        return;
    const SModularArrays& out = *static_cast<const SModularArrays*>(MergedBuffers[k]->Buffer->getVertices());
    // No destination was provided, so there is nothing to write.
    if (!out.Position.Data)
        return;
    u8* position = static_cast<u8*>(out.Position.Data);
    u8* normal = static_cast<u8*>(out.Normal.Data);
    const SModularMeshBuffer& merged = *MergedBuffers[k];
    for (u32 n = 0; n < merged.ModuleSlots.size(); ++n)
    {
        IColladaSkinnedMesh* module = Modules[merged.ModuleSlots[n]];
        IMeshBuffer* b = module ? module->getMeshBuffer(0) : nullptr;
        SModularArrays* a = modularArraysOf(b);
        // updateBuffer leaves such modules out of a group, so slices stay in step as long as each
        // change of modules is followed by a rebuild.
        if (!a)
            continue;
        // The module's own streams are borrowed as the output target and put back afterwards;
        // otherwise the module would keep pointing into memory that belongs to this mesh or the
        // driver.
        const SModularArrays::SStream savedPosition = a->Position;
        const SModularArrays::SStream savedNormal = a->Normal;
        // The slice holds the module's vertices at their own indices, so
        // the module writes through the slice's start.
        a->Position.Data = position;
        a->Position.Stride = out.Position.Stride;
        a->Position.Type = SModularArrays::ECT_FLOAT;
        a->Normal.Data = normal;
        a->Normal.Stride = out.Normal.Stride;
        a->Normal.Type = SModularArrays::ECT_FLOAT;
        module->skin(0);
        const u32 span = modularSpan(b);
        // Goes on to the next slice: a span of 50 at stride 24 moves 1200 bytes. This must match
        // how buildMergedBuffer advanced its vertex base.
        position += static_cast<s64>(span) * out.Position.Stride;
        // A null pointer has to stay null, as that is how the next module learns that no normals
        // are wanted.
        if (normal)
            normal += static_cast<s64>(span) * out.Normal.Stride;
        a->Position = savedPosition;
        a->Normal = savedNormal;
    }
}

void CColladaModularSkinnedMesh::setIsSkinningEnabled(bool enable)
{
    for (IColladaSkinnedMesh* m : Modules)
        if (m)
            m->setIsSkinningEnabled(enable);
    // The own flag follows the modules' flags; once it is off, preparation answers 16 and skin is
    // no longer called from there.
    IColladaSkinnedMesh::setIsSkinningEnabled(enable);
}

} // namespace scene
} // namespace duz
