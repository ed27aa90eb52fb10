/*
 * Takes a COLLADA image through two kinds of use and answers how much was reached.
 * walkColladaImage reads the raw records straight from the image, with a BcolWalker carrying the
 * running totals from library to library. buildColladaObjects goes further: it has a resource
 * manager process the file, constructs objects from its libraries through a database, then
 * animates the whole scene and computes its meshes. The values read are folded into sums only so
 * that they are really read; the results that matter are the counts and getting to the end.
 */
#include "support/BcolWalk.h"

#include "collada/CColladaDatabase.h"
#include "collada/CAnimationSet.h"
#include "collada/CColladaMesh.h"
#include "collada/CColladaMeshSceneNode.h"
#include "collada/CRootSceneNode.h"
#include "collada/IColladaSkinnedMesh.h"
#include "core/CProcessBufferHeap.h"
#include "support/ScratchLendingDriver.h"
#include "video/CNullDriver.h"
#include "video/VertexProcessing.h"
#include "collada/CLightSceneNode.h"
#include "collada/CMaterial.h"
#include "collada/CParticleSystemSceneNode.h"
#include "collada/CResFile.h"
#include "collada/CResFileManager.h"
#include "collada/CSceneNodeAnimator.h"
#include "collada/CSceneNodeAnimatorBlender.h"
#include "collada/CSceneNodeAnimatorSet.h"
#include "scene/ISceneNode.h"
#include "scene/ISceneNodeAnimator.h"
#include "scene/ITimelineController.h"
#include "support/ColladaTestRoot.h"
#include "support/RecordingColladaFactory.h"

#include "collada/SCollada.h"

#include <cstring>

using namespace duz;
using namespace duz::collada;

namespace testsupport
{

namespace
{

// Holds the two totals of one walk. records is the result and also the budget that stops runaway
// node trees; checksum just gives every value read somewhere to go.
struct BcolWalker
{
    std::size_t records = 0;
    std::size_t checksum = 0;

    // strlen reads up to the terminating zero, so a text is visited in full, while a null text
    // adds nothing.
    void text(const c8* s)
    {
        if (s)
            checksum += std::strlen(s);
    }

    // Counts one record for the whole animation; its sources, samplers and channels go into the
    // checksum alone.
    void animation(const SAnimation& a)
    {
        ++records;
        text(a.getId());
        const auto sources = a.getSources();
        for (s32 i = 0; i < sources.size(); ++i)
            checksum += static_cast<std::size_t>(sources[i].getCount()) + sources[i].holds(4);
        const auto samplers = a.getSamplers();
        for (s32 i = 0; i < samplers.size(); ++i)
            checksum += static_cast<std::size_t>(samplers[i].getInterpolation()) + samplers[i].getInput().getOffset() +
                        samplers[i].getOutput().getOffset();
        const auto channels = a.getChannels();
        for (s32 i = 0; i < channels.size(); ++i)
        {
            text(channels[i].getTarget());
            checksum += static_cast<std::size_t>(channels[i].getType()) + static_cast<std::size_t>(channels[i].getSubIndex());
        }
        checksum += a.getDefaultValueOffset();
    }

    // The type picks the view the record is read through, so each case may only ask for fields of
    // its own kind. Types without a case are read as a plain url record.
    void instance(const SInstance& inst)
    {
        ++records;
        switch (inst.getType())
        {
        case SInstance::IT_GEOMETRY:
        {
            const auto g = inst.getRecord<SInstanceGeometry>();
            text(g.getFile());
            bindings(g.getMaterialBindings());
            text(g.getUrl());
            checksum += static_cast<std::size_t>(g.getRenderingLayer());
            break;
        }
        case SInstance::IT_CONTROLLER:
        {
            const auto c = inst.getRecord<SInstanceController>();
            text(c.getUrl());
            bindings(c.getMaterialBindings());
            break;
        }
        case SInstance::IT_EMITTER:
        {
            const auto e = inst.getRecord<SInstanceEmitter>();
            text(e.getUrl());
            bindings(e.getMaterialBindings());
            const auto urls = e.getForceUrls();
            for (s32 i = 0; i < urls.size(); ++i)
                text(urls[i].c_str());
            break;
        }
        case SInstance::IT_MODULAR_SKIN:
            checksum += static_cast<std::size_t>(inst.getRecord<SInstanceModularSkin>().getRenderingLayer());
            break;
        default:
            text(inst.getRecord<SInstanceUrl>().getUrl());
            break;
        }
    }

    void bindings(const res::vector<SMaterialBinding>& list)
    {
        for (s32 i = 0; i < list.size(); ++i)
        {
            text(list[i].getFile());
            text(list[i].getUrl());
            checksum += static_cast<std::size_t>(list[i].getIndex());
        }
    }

    // Visits the tree depth first, starting at depth 0, so levels 0 to 64 are read. The record
    // budget is shared by the whole image: animations, instances and library entries counted
    // earlier leave less for the nodes.
    void node(const SNode& n, int depth)
    {
        // A damaged image can make a node its own child.
        if (depth > 64 || records > 100000)
            return;
        ++records;
        text(n.getId());
        text(n.getName());
        text(n.getScopeId());
        // Any float may come from the file; only compared, never converted.
        checksum += n.getPosition().X + n.getRotation().W + n.getScale().Z > 0 ? 1 : 0;
        checksum += static_cast<std::size_t>(n.getVisibility());
        text(n.getUserProperty().getString());
        checksum += n.getBillboard().getOffset();
        const auto instances = n.getInstances();
        for (s32 i = 0; i < instances.size(); ++i)
            instance(instances[i]);
        // The budget is checked per child too: a node listing itself many
        // times over would otherwise be asked for ever more children.
        const auto children = n.getChildren();
        for (s32 i = 0; i < children.size() && records <= 100000; ++i)
            node(children[i], depth + 1);
    }
};

} // namespace

// Answers 0 when the image has no COLLADA root, otherwise the number of records visited, which is
// at least 1 for the root itself.
std::size_t walkColladaImage(res::File* image)
{
    BcolWalker w;
    const SCollada root = SCollada::of(image);
    if (!root)
        return 0;
    ++w.records;
    w.text(root.getVersion());
    // Fields straight from the file: summed unsigned so any values add up.
    w.checksum += static_cast<std::size_t>(static_cast<u32>(root.getProcessed()) + static_cast<u32>(root.getSharedKeyTimes())) +
                  root.getEventsOffset();
    const auto anims = root.getAnimations();
    for (s32 i = 0; i < anims.size(); ++i)
        w.animation(anims[i]);
    // Generic because each library has its own element type; all it needs is size, indexing and
    // getId.
    auto ids = [&w](const auto& lib) {
        for (s32 i = 0; i < lib.size(); ++i)
        {
            ++w.records;
            w.text(lib[i].getId());
        }
    };
    ids(root.getAnimationClips());
    // The clips were already counted by ids, so this second pass adds only their times. They are
    // cast to unsigned first, so a negative start wraps instead of overflowing.
    const auto clips = root.getAnimationClips();
    for (s32 i = 0; i < clips.size(); ++i)
        w.checksum += static_cast<u32>(clips[i].getStart()) + static_cast<u32>(clips[i].getEnd());
    const SAnimationEvents events = root.getEvents();
    // A key counts as one record however many names it fires; the names are only read.
    for (s32 k = 0; k < events.getKeyCount(); ++k)
    {
        ++w.records;
        w.checksum += static_cast<u32>(events.getKeyTime(k));
        const auto names = events.getList(k).getNames();
        for (s32 j = 0; j < names.size(); ++j)
            w.text(names[j].c_str());
    }
    ids(root.getCameras());
    ids(root.getLights());
    ids(root.getEffects());
    ids(root.getMaterials());
    ids(root.getGeometries());
    ids(root.getControllers());
    ids(root.getEmitters());
    ids(root.getForces());
    const auto images = root.getImages();
    for (s32 i = 0; i < images.size(); ++i)
    {
        ++w.records;
        w.text(images[i].getId());
        w.text(images[i].getFileName());
        // Not every image has a list. One that does counts twice, once for the image and once for
        // the list's animation.
        const SImageList list = images[i].getImageList();
        if (list)
            w.animation(list.getAnimation());
    }
    const auto scenes = root.getVisualScenes();
    for (s32 i = 0; i < scenes.size(); ++i)
    {
        ++w.records;
        w.text(scenes[i].getId());
        w.text(scenes[i].getName());
        const auto nodes = scenes[i].getNodes();
        for (s32 k = 0; k < nodes.size(); ++k)
            w.node(nodes[k], 0);
    }
    // These instances sit in the root's own table, outside any node, so the node walk does not
    // reach them.
    const auto table = root.getScene();
    for (s32 i = 0; i < table.size(); ++i)
        w.instance(table[i]);
    // The and with 0 makes the second term 0 whatever was summed, so the answer is the record
    // count alone: a root with two animations and nothing else gives 3.
    return w.records + (w.checksum & 0);
}

namespace
{

// Reads what a driver would read of a buffer: every index, and each
// stream's elements over the index range (16-bit indices reach no further).
unsigned walkColladaBuffer(duz::scene::IMeshBuffer* b)
{
    using namespace duz;
    unsigned sum = 0;
    // A null index pointer ends the loop below before its first step, so a buffer without indices
    // still has its vertices read.
    const u16* indices = static_cast<const u16*>(b->getIndices());
    for (u32 i = 0; indices && i < b->getIndexCount(); ++i)
    {
        u16 v;
        // Copied byte by byte, since index data need not lie at an address aligned for a u16.
        std::memcpy(&v, indices + i, 2);
        sum += v;
    }
    // The vertices are taken to be component arrays, and the buffer itself a CColladaMeshBuffer in
    // the colour read below. Neither cast is checked, so only such buffers may be passed in.
    const auto* v = static_cast<const video::S3DVertexComponentArrays*>(b->getVertices());
    u32 end = b->getVertexIndexEnd();
    if (end > b->getVertexCount() && end > 65536)
        end = 65536;
    // Caps the range whatever the vertex count says, as the highest 16-bit index is 65535: an end
    // of 70000 reads vertices 0 to 65535.
    if (end > 65536)
        end = 65536;
    for (u32 i = 0; i < end; ++i)
    {
        core::vector3df p;
        core::vector2df t;
        // The reader's answer tells whether p was filled, so a stream that gives no value for
        // vertex i adds nothing. The same goes for the normals and both sets of texture
        // coordinates.
        if (scene::readComponentVector3(v->Position, v->PositionScale, v->PositionOffset, i, p))
            sum += static_cast<unsigned>(p.X != 0.0f);
        // Scale 1 and offset 0 leave the normals as stored; only positions bring their own scale
        // and offset.
        if (scene::readComponentVector3(v->Normal, core::vector3df(1, 1, 1), core::vector3df(0, 0, 0), i, p))
            sum += static_cast<unsigned>(p.Y != 0.0f);
        if (scene::readComponentVector2(v->TexCoord[0], i, t))
            sum += static_cast<unsigned>(t.X != 0.0f);
        if (scene::readComponentVector2(v->TexCoord[1], i, t))
            sum += static_cast<unsigned>(t.Y != 0.0f);
        sum += static_cast<duz::scene::CColladaMeshBuffer*>(b)->getColor(i).color & 1u;
    }
    return sum;
}

} // namespace

namespace
{

// Every buffer computed once, as a node drawing it would.
void bcolWalkComputeMesh(duz::scene::IColladaMesh* mesh, duz::video::IVideoDriver* driver)
{
    // The mesh is put at time 0 and its box asked for before any buffer is prepared.
    mesh->onAnimate(0);
    mesh->getBoundingBox();
    for (duz::u32 k = 0; k < mesh->getMeshBufferCount(); ++k)
    {
        // Each buffer goes through the registration pass and then the rendering pass, in that
        // order.
        mesh->onPrepareBufferForRendering(duz::scene::IColladaMesh::EPBS_REGISTRATION, driver, k);
        // Bit 4 in the rendering answer means there is a process buffer to give back, and that is
        // done before the next buffer is prepared. Without the bit there is nothing to release.
        if (mesh->onPrepareBufferForRendering(duz::scene::IColladaMesh::EPBS_RENDERING, driver, k) & 4)
            mesh->releaseProcessBuffer(driver, k);
    }
}

// Nodes of other kinds, and mesh nodes without a mesh, are passed over, but their children are
// still visited.
void bcolWalkComputeTree(duz::scene::ISceneNode* node, duz::video::IVideoDriver* driver)
{
    if (auto* meshNode = dynamic_cast<duz::scene::CColladaMeshSceneNode*>(node))
        if (duz::scene::IColladaMesh* mesh = meshNode->getColladaMesh())
            bcolWalkComputeMesh(mesh, driver);
    for (duz::scene::ISceneNode* child : node->getChildren())
        bcolWalkComputeTree(child, driver);
}

} // namespace

// Builds the library entries one by one, then the whole scene, and answers a tally of both. A
// construct call that gives null is skipped and not counted. The tally is 0 when the manager's
// processing of the file fails.
std::size_t buildColladaObjects(duz::collada::CResFile* file)
{
    using namespace duz;
    using namespace duz::collada;
    CResFileManager* manager = new CResFileManager(nullptr);
    std::size_t built = 0;
    if (manager->postLoadProcess(file, nullptr) == 0)
    {
        // The database keeps a pointer to the factory, so the factory is declared first and
        // destroyed last. Both go at the end of this block, before the manager is dropped.
        RecordingColladaFactory factory;
        CColladaDatabase db(file, &factory);
        ColladaTestRoot* root = new ColladaTestRoot(db);
        const SCollada rec = db.getRoot();
        // volatile makes every write to sum count, so the reads feeding it cannot be optimised
        // away.
        volatile unsigned sum = 0;
        for (s32 i = 0; i < rec.getGeometries().size(); ++i)
            if (scene::IColladaMesh* mesh = db.constructGeometry(i))
            {
                ++built;
                for (u32 k = 0; k < mesh->getMeshBufferCount(); ++k)
                    if (scene::IMeshBuffer* b = mesh->getMeshBuffer(k))
                        sum = sum + walkColladaBuffer(b);
                // The reference from the construct call belongs to this function; each loop here
                // drops its object once it has been used.
                mesh->drop();
            }
        for (s32 i = 0; i < rec.getMaterials().size(); ++i)
            if (CMaterial* m = db.constructMaterial(i, root))
            {
                ++built;
                sum = sum + m->getMaterial().getMaterialType();
                m->drop();
            }
        for (s32 i = 0; i < rec.getLights().size(); ++i)
            if (CLightSceneNode* l = db.constructLight(i, root))
            {
                ++built;
                l->drop();
            }
        // Every emitter (stepped, so its parameter arrays are used), force
        // and camera of the libraries.
        for (s32 i = 0; i < rec.getEmitters().size(); ++i)
            if (auto* node = dynamic_cast<CParticleSystemSceneNode*>(db.constructEmitter(db.getEmitter(i), nullptr, root)))
            {
                ++built;
                // Two times are needed: the second call has an interval of 100 to step over, and
                // the particle count is read after it.
                node->OnAnimate(0);
                node->OnAnimate(100);
                sum = sum + static_cast<unsigned>(node->getParticleCount());
                node->drop();
            }
        for (s32 i = 0; i < rec.getForces().size(); ++i)
            if (scene::ISceneNode* force = db.constructForce(db.getForce(i), root))
            {
                ++built;
                force->drop();
            }
        for (s32 i = 0; i < rec.getCameras().size(); ++i)
            if (scene::ISceneNode* camera = db.constructCamera(i, root))
            {
                ++built;
                camera->OnRegisterSceneNode();
                camera->drop();
            }
        // Shared by the controllers and, later, the meshes of the scene, so it is dropped only
        // after both are done.
        testsupport::ScratchLendingDriver* driver = new testsupport::ScratchLendingDriver();
        // Every controller alone, skinned (a skin over the test root's
        // empty skeleton) or blended.
        for (s32 i = 0; i < rec.getControllers().size(); ++i)
            if (scene::IColladaMesh* mesh = db.constructController(i, root))
            {
                ++built;
                // Attached ahead of the computing, so that a skin has the test root's skeleton to
                // work with.
                mesh->attach(root);
                bcolWalkComputeMesh(mesh, driver);
                mesh->drop();
            }
        // From here on nothing uses the test root; the scene below is constructed without it.
        root->drop();
        if (scene::ISceneNode* scene = db.constructScene(true))
        {
            // Adds every call the factory has recorded since the database was made. Calls made
            // during the separate constructions above are among them, so the result is a tally of
            // work done, not a count of distinct objects.
            built += factory.Calls.size();
            // The file's animator runs its timeline, events and tracks,
            // wrapping once.
            if (!scene->getAnimators().empty())
                if (scene::ITimelineController* timeline = (*scene->getAnimators().begin())->getTimelineCtrl())
                    timeline->setLoop(true);
            // Mixes small and large steps: 5000 to 5001 moves by one, 5001 to 90000 jumps far
            // ahead.
            for (const u32 t : {0u, 40u, 700u, 5000u, 5001u, 90000u})
                scene->OnAnimate(t);
            // The file twice in a set, its rest values converted; the set's
            // animator and a blender of it with the file's own animator.
            CAnimationSet* set = new CAnimationSet();
            set->setMismatchBehavior(CAnimationSet::EMB_KEEP);
            set->addAnimationLibrary(db);
            set->addAnimationLibrary(db);
            // Compiled after both libraries are in and before an animator is made from the set.
            set->compile();
            CSceneNodeAnimatorSet* setAnimator = new CSceneNodeAnimatorSet(set);
            CSceneNodeAnimatorBlender* blender = new CSceneNodeAnimatorBlender();
            blender->addAnimator(setAnimator);
            // A file without an animator of its own leaves the blender with the set's animator
            // alone.
            if (CSceneNodeAnimator* own = db.constructAnimator())
            {
                blender->addAnimator(own);
                // Gives back this function's reference at once; from here the blender is what
                // keeps the animator.
                own->drop();
            }
            blender->compile();
            // Gives full weight to one or two animators, depending on whether the file had its
            // own.
            for (s32 i = 0; i < blender->getAnimatorCount(); ++i)
                blender->setWeight(i, 1.0f);
            scene->addAnimator(blender);
            // Time starts over at 0 here, after the 90000 reached above.
            for (const u32 t : {0u, 300u, 4000u})
            {
                setAnimator->setCurrentAnimation(static_cast<s32>(t % 2));
                scene->OnAnimate(t);
            }
            // The blender is taken off the scene before its last reference here goes, so the
            // remaining steps run without it.
            scene->removeAnimator(blender);
            // Users go before what they use: the blender, then the set's animator, then the set.
            // Each was made with new above and has one reference to give back.
            blender->drop();
            setAnimator->drop();
            set->drop();
            // Particles step with their forces on the way; billboards and
            // cameras update without a scene manager.
            scene->updateAbsolutePosition(true);
            // Comes after the position update, while scene and driver are both still held.
            bcolWalkComputeTree(scene, driver);
            scene->drop();
        }
        driver->drop();
    }
    // Runs whether or not the processing succeeded.
    manager->drop();
    return built;
}

} // namespace testsupport
