// The database's construct operations: records to runtime objects through
// the factory, node trees, whole scenes and the static entry points.
#include "collada/CColladaDatabase.h"

#include "collada/CAnimationTrack.h"
#include "collada/CCameraSceneNode.h"
#include "collada/CColladaFactory.h"
#include "collada/CColladaMesh.h"
#include "collada/CColladaMeshSceneNode.h"
#include "collada/CEventsManager.h"
#include "collada/CSceneNodeAnimator.h"
#include "collada/CLightSceneNode.h"
#include "collada/CParticleSystemSceneNode.h"
#include "collada/CMaterial.h"
#include "collada/CResFile.h"
#include "collada/CResFileManager.h"
#include "collada/CSceneNode.h"
#include "collada/IRootSceneNode.h"
#include "collada/STriggeredEvent.h"
#include "io/IReadFile.h"
#include "os/os.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace duz
{
namespace collada
{

// Fallback that factory() returns when a handle has no factory of its own. It is one object shared
// by such handles, so any state put into CColladaFactory would be shared between their builds.
CColladaFactory CColladaDatabase::DefaultFactory;

namespace
{

// Restores the manager's AutoUnload on every way out of a build.
class DbAutoUnloadPause
{
public:
    // With no manager, Saved is false and both bodies do nothing. Pauses may nest: an inner one
    // saves the false set by the outer one and puts false back, so only the outermost restores the
    // original setting.
    DbAutoUnloadPause() : Manager(CResFileManager::s_Inst), Saved(Manager && Manager->AutoUnload)
    {
        if (Manager)
            Manager->AutoUnload = false;
    }
    ~DbAutoUnloadPause()
    {
        if (Manager)
            Manager->AutoUnload = Saved;
    }

private:
    // Must stay declared before Saved, because members initialise in declaration order and Saved's
    // initialiser reads Manager.
    CResFileManager* Manager;
    bool Saved;
};

// A damaged image may nest node records without end or share one child
// array many times over: one build makes at most
// CColladaDatabase::MaxBuildNodes nodes, at most this deep.
const s32 kDbBuildDepthLimit = 256;
// Number of DbBuildScope objects now alive. Like the budget it is a plain static without a lock,
// so the accounting assumes one building thread at a time.
s32 s_dbBuildDepth = 0;
// Above 0 it is the number of node records that may still be built. 0 means used up but not yet
// reported, and -1 means a refusal has been logged.
s32 s_dbBuildBudget = 0;

// Marks one level of a build; the outermost level starts a new budget.
class DbBuildScope
{
public:
    // The old depth is tested, so only a scope opened while no other is alive refills the budget.
    // Scopes opened further in, such as constructVisualScene within constructScene, go on drawing
    // from the same budget.
    DbBuildScope()
    {
        if (s_dbBuildDepth++ == 0)
            s_dbBuildBudget = CColladaDatabase::MaxBuildNodes;
    }
    ~DbBuildScope() { --s_dbBuildDepth; }
    // A copy would lower the depth in its destructor without ever having raised it, and a later
    // inner scope could then refill the budget in mid-build.
    DbBuildScope(const DbBuildScope&) = delete;
    DbBuildScope& operator=(const DbBuildScope&) = delete;
};

// Takes one node from the budget; false (logged once) when the build is
// too deep or too large.
bool dbTakeNodeFromBudget()
{
    // Depth counts scopes, not only node records. Under constructScene the scene and visual scene
    // take depths 1 and 2, so a top node record is at 3 and the deepest one accepted is 254
    // records down.
    if (s_dbBuildBudget > 0 && s_dbBuildDepth <= kDbBuildDepthLimit)
    {
        --s_dbBuildBudget;
        return true;
    }
    // A budget of 0 or more means this is the first refusal of the build, so it is logged; at -1
    // the message has already gone out.
    if (s_dbBuildBudget >= 0)
        os::Printer::log("COLLADA node tree too deep or too large, the rest is skipped", ELL_ERROR);
    // This also ends the build for records that would have fitted. If one branch goes too deep
    // with 500 nodes left, its later siblings are refused too, until a new outermost scope refills
    // the budget.
    s_dbBuildBudget = -1;
    return false;
}

// The address of a node record's user property (what the mesh-node
// operations receive), or null.
const void* dbUserPropertyOf(const SNode& record)
{
    // The result points straight into the loaded image and nothing is copied, so it is good only
    // for as long as that image stays in memory.
    const SUserProperty p = record.getUserProperty();
    return p ? p.getImage()->Data + p.getOffset() : nullptr;
}

// A UID as getSceneNodeFromUID compares it: case ignored (ASCII, as
// strcasecmp in the C locale).
std::string dbFoldCase(const c8* text)
{
    // Null becomes the empty string, so a node without a UID is still indexed, under "".
    std::string folded(text ? text : "");
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a signed char gives for bytes above 127.
    for (char& c : folded)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

// Every UID under node to the node getSceneNodeFromUID would return for
// it: the first in depth-first order, a node before its children.
void dbIndexUids(scene::ISceneNode* node, std::unordered_map<std::string, scene::ISceneNode*>& byUid)
{
    // An explicit stack keeps a deep tree from using up the call stack.
    std::vector<scene::ISceneNode*> stack{node};
    while (!stack.empty())
    {
        scene::ISceneNode* at = stack.back();
        stack.pop_back();
        // emplace leaves an existing entry alone, so when UIDs repeat, the node visited first
        // keeps the key. Assigning through operator[] would let the last one win.
        byUid.emplace(dbFoldCase(at->getUID()), at);
        // Taken after the pop, so it marks where this node's own children begin and the reversal
        // leaves waiting siblings of earlier nodes untouched.
        const size_t first = stack.size();
        for (scene::ISceneNode* child : at->getChildren())
            stack.push_back(child);
        // The stack hands out its last entry first. Children A, B, C are pushed in that order and
        // turned into C, B, A, so A is visited next, with its whole subtree, before B.
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(first), stack.end());
    }
}

} // namespace

void FxEchoNotHandledEvents(const STriggeredEvent& event, void*)
{
    os::Printer::log("Warning - Event not handled : See collada::CSceneNodeAnimator::setEventsCallback",
                     ELL_INFORMATION);
    os::Printer::log(event.Name ? event.Name : "", ELL_INFORMATION);
}

CColladaFactory* CColladaDatabase::factory() const { return Factory ? Factory : &DefaultFactory; }

CMaterial* CColladaDatabase::constructMaterial(const SMaterial& record, IRootSceneNode* root) const
{
    return record ? factory()->createMaterial(*this, record, root) : nullptr;
}

// A disabled geometry gives null just as an absent one does. For constructInstance that means no
// node for the instance.
scene::IColladaMesh* CColladaDatabase::constructGeometry(const SGeometry& record) const
{
    if (!record || record.getDisabled() != 0)
        return nullptr;
    return factory()->createGeometry(*this, record);
}

// The mesh is built with DefaultFactory, not with this handle's own factory, and the root is not
// used. A missing manager, a handle without a file, a null name and a failed lookup all end in the
// same "File not found" message.
scene::IColladaMesh* CColladaDatabase::constructGeometry(const c8* file, const c8* id, IRootSceneNode*) const
{
    CResFileManager* manager = CResFileManager::s_Inst;
    CResFile* other = (manager && ResFile && file) ? manager->get(ResFile, file, true) : nullptr;
    if (!other)
    {
        os::Printer::log("File not found", file ? file : "", ELL_ERROR);
        return nullptr;
    }
    // Declared outside the block that holds db, so the temporary handle on the other file is gone
    // before AutoUnload is restored.
    DbAutoUnloadPause pause;
    scene::IColladaMesh* mesh = nullptr;
    {
        CColladaDatabase db(other, &DefaultFactory);
        mesh = db.constructGeometry(db.getGeometry(id));
        if (!mesh)
        {
            os::Printer::log("Geometry not found", file, ELL_ERROR);
            os::Printer::log(id ? id : "", ELL_ERROR);
        }
    }
    return mesh;
}

// An instance that names a file takes its geometry from there, otherwise the id is looked up in
// this database. The material bindings are then written over the mesh's buffer materials by
// position.
scene::IColladaMesh* CColladaDatabase::constructGeometry(const SInstanceGeometry& instance, IRootSceneNode* root) const
{
    if (!instance)
        return nullptr;
    const c8* id = skipUrlHash(instance.getUrl());
    scene::IColladaMesh* mesh =
        instance.getFile() ? constructGeometry(instance.getFile(), id, root) : constructGeometry(getGeometry(id));
    if (!mesh)
        return nullptr;
    // The shorter list decides: with 3 bindings and 2 buffers the third binding is ignored, and
    // with 1 binding and 2 buffers the second buffer keeps the material it already had.
    const auto bindings = instance.getMaterialBindings();
    // Bindings beyond the mesh's buffers have no entry to fill.
    const s32 n = bindings.size() < static_cast<s32>(mesh->BufferMaterials.size())
                      ? bindings.size()
                      : static_cast<s32>(mesh->BufferMaterials.size());
    for (s32 i = 0; i < n; ++i)
    {
        const SMaterialBinding b = bindings[i];
        if (b.getFile())
        {
            // The record lives in the other file: the mesh holds it loaded.
            CColladaDatabase keep;
            // getMaterial is given keep to fill with a handle on the other file. That handle ends
            // with this pass of the loop, so the copy in BoundFiles is what outlasts it; nothing
            // is kept when no record was found.
            const SMaterial material = getMaterial(b.getFile(), skipUrlHash(b.getUrl()), &keep);
            if (material)
                mesh->BoundFiles.push_back(keep);
            mesh->BufferMaterials[static_cast<u32>(i)] = material;
        }
        else
        {
            mesh->BufferMaterials[static_cast<u32>(i)] = getMaterial(b.getIndex());
        }
    }
    return mesh;
}

// The mesh is also registered with the root, because completeScene attaches the registered skinned
// meshes once the tree is whole. Without a root that attachment is left to the caller.
scene::IColladaMesh* CColladaDatabase::constructSkin(const SController& controller, IRootSceneNode* root) const
{
    if (!controller)
        return nullptr;
    scene::IColladaMesh* mesh = factory()->createSkin(*this, controller, nullptr, root);
    if (mesh && root)
        root->addSkinnedMesh(mesh);
    return mesh;
}

// Registered with the root like a skin, but in a list of its own that completeScene does not go
// through.
scene::IColladaMesh* CColladaDatabase::constructMorph(const SController& controller, IRootSceneNode* root) const
{
    if (!controller)
        return nullptr;
    scene::IColladaMesh* mesh = factory()->createMorph(*this, controller);
    if (mesh && root)
        root->addMorph(mesh);
    return mesh;
}

scene::IColladaMesh* CColladaDatabase::constructController(const SController& controller, IRootSceneNode* root) const
{
    switch (controller.getType())
    {
    case SController::T_SKIN:
        return constructSkin(controller, root);
    case SController::T_MORPH:
        return constructMorph(controller, root);
    default:
        return nullptr;
    }
}

// Bindings are resolved by index in this database only, unlike geometry instances, which may name
// another file. The loop stops at the shorter of the bindings and the mesh's buffers.
scene::IColladaMesh* CColladaDatabase::constructController(const SInstanceController& instance,
                                                           IRootSceneNode* root) const
{
    if (!instance)
        return nullptr;
    scene::IColladaMesh* mesh = constructController(getController(skipUrlHash(instance.getUrl())), root);
    if (!mesh)
        return nullptr;
    const auto bindings = instance.getMaterialBindings();
    for (s32 i = 0; i < bindings.size() && static_cast<u32>(i) < mesh->BufferMaterials.size(); ++i)
        mesh->BufferMaterials[static_cast<u32>(i)] = getMaterial(bindings[i].getIndex());
    return mesh;
}

// Unlike constructSkin, nothing is registered here; the root is handed to the factory.
scene::IColladaMesh* CColladaDatabase::constructModularSkin(const SInstanceModularSkin& instance,
                                                            IRootSceneNode* root) const
{
    return instance ? factory()->createModularSkin(*this, instance, root) : nullptr;
}

// Registration with the root is what lets completeScene find the camera later and resolve its
// target UID.
scene::ISceneNode* CColladaDatabase::constructCamera(const SCamera& record, IRootSceneNode* root) const
{
    if (!record)
        return nullptr;
    scene::ISceneNode* camera = factory()->createCameraNode(*this, record);
    if (camera && root)
        root->addCamera(camera);
    return camera;
}

// Camera instances do not pass through here: constructInstance resolves the URL itself and calls
// the overload that takes the record.
scene::ISceneNode* CColladaDatabase::constructCamera(const SInstanceCamera&, IRootSceneNode*) const { return nullptr; }

CLightSceneNode* CColladaDatabase::constructLight(const SLight& record, IRootSceneNode* root) const
{
    if (!record)
        return nullptr;
    CLightSceneNode* light = factory()->createLight(*this, record);
    if (light && root)
        root->addLight(light);
    return light;
}

scene::ISceneNode* CColladaDatabase::constructEmitter(const SEmitter& record, const res::vector<res::String>* forceUrls,
                                                      IRootSceneNode* root) const
{
    return record ? factory()->createParticleSystem(*this, record, forceUrls, root) : nullptr;
}

scene::ISceneNode* CColladaDatabase::constructEmitter(const SInstanceEmitter& instance, IRootSceneNode* root) const
{
    if (!instance)
        return nullptr;
    // constructEmitter receives a pointer to this local, so the list must not be used through that
    // pointer after this method returns.
    const res::vector<res::String> forceUrls = instance.getForceUrls();
    scene::ISceneNode* node = constructEmitter(getEmitter(skipUrlHash(instance.getUrl())), &forceUrls, root);
    // The bound materials, by their index in this file's library; the node
    // resolves them in prepareMaterial().
    if (auto* particles = dynamic_cast<CParticleSystemSceneNode*>(node))
    {
        // A binding without a material record adds nothing, so an entry's position in MaterialRefs
        // can differ from its binding's index. Meshes, by contrast, store materials by position.
        const auto bindings = instance.getMaterialBindings();
        for (s32 i = 0; i < bindings.size(); ++i)
            if (const SMaterial material = getMaterial(bindings[i].getIndex()))
                particles->MaterialRefs.push_back(material);
    }
    return node;
}

scene::ISceneNode* CColladaDatabase::constructForce(const SForce& record, IRootSceneNode*) const
{
    if (!record)
        return nullptr;
    switch (record.getType())
    {
    case 0:
        return factory()->createParticleSystemGravityForce(*this, record);
    case 1:
        return factory()->createParticleSystemWindForce(*this, record);
    case 2:
        return factory()->createParticleSystemDeflectorForce(*this, record);
    default:
        return nullptr;
    }
}

// Returns null when there is nothing to play: no animations, no list images and no events.
// Otherwise the animator gets the animation tracks first, then its events manager, then one track
// for each list image, and the caller owns the returned reference.
CSceneNodeAnimator* CColladaDatabase::constructAnimator() const
{
    const SCollada root = getRoot();
    if (!root)
        return nullptr;
    const auto images = root.getImages();
    // Only images whose list flag is exactly 1 count, the same test that the last loop uses to
    // make their tracks.
    s32 lists = 0;
    for (s32 i = 0; i < images.size(); ++i)
        if (images[i].getIsList() == 1)
            ++lists;
    if (root.getAnimations().empty() && lists == 0 && root.getEventsOffset() == 0)
        return nullptr;
    CSceneNodeAnimator* animator = factory()->createAnimator(*this, root.getAnimationClipLibrary());
    if (!animator)
        return nullptr;
    // Takes over the reference that constructAnimation returned: the track goes to the animator
    // and the local reference is dropped. Null tracks are passed over, so callers need no check.
    auto addTrack = [animator](CAnimationTrack* track) {
        if (!track)
            return;
        animator->addAnimationTrack(track);
        track->drop();
    };
    const auto animations = root.getAnimations();
    for (s32 i = 0; i < animations.size(); ++i)
        addTrack(constructAnimation(animations[i]));
    const SAnimationEvents events = root.getEvents();
    if (events)
    {
        // The manager is given the callback and user data that the animator holds at this moment,
        // so the animator has to exist first.
        CEventsManager* manager = DUZ_NEW CEventsManager(events, animator->EventsCallback, animator->EventsUserData);
        animator->setEventsManager(manager);
        manager->drop();
    }
    else
    {
        animator->setEventsManager(nullptr);
    }
    for (s32 i = 0; i < images.size(); ++i)
        if (images[i].getIsList() == 1)
            addTrack(constructAnimation(images[i].getImageList().getAnimation()));
    return animator;
}

// Builds one group node with the record's top nodes below it; a node that fails is left out and
// the rest still go in. The caller owns the returned reference.
CSceneNode* CColladaDatabase::constructVisualScene(const SVisualScene& record, IRootSceneNode* root) const
{
    if (!record)
        return nullptr;
    // Keeps the top nodes on one shared budget. Without it, a direct call would let each
    // constructNode below be an outermost build with a full budget of its own.
    DbBuildScope scope;
    // An empty record gives a plain group. It takes nothing from the node budget, as only
    // constructNode draws on that.
    CSceneNode* group = factory()->createNode(*this, SNode());
    if (!group)
        return nullptr;
    group->setName(record.getName() ? record.getName() : "");
    const auto nodes = record.getNodes();
    for (s32 i = 0; i < nodes.size(); ++i)
    {
        scene::ISceneNode* tree = constructNode(nodes[i], root);
        if (tree)
        {
            group->addChild(tree);
            tree->drop();
        }
    }
    return group;
}

// Makes the node for one instance, or null when its type or target gives none. The caller owns the
// result and must drop it after adding it to a parent. The node record is needed only for its user
// property.
scene::ISceneNode* CColladaDatabase::constructInstance(const SInstance& instance, const SNode& record,
                                                       IRootSceneNode* root) const
{
    scene::ISceneNode* node = nullptr;
    // Set for the kinds that carry a rendering layer and materials, so cameras, lights and forces
    // skip the final step.
    bool meshLike = false;
    s32 layer = 0;
    switch (instance.getType())
    {
    case SInstance::IT_CAMERA:
        node = constructCamera(getCamera(skipUrlHash(instance.getRecord<SInstanceCamera>().getUrl())), root);
        break;
    case SInstance::IT_CONTROLLER:
    {
        const SInstanceController inst = instance.getRecord<SInstanceController>();
        scene::IColladaMesh* mesh = constructController(inst, root);
        if (!mesh)
            break;
        // A morph controller gives neither of these types and therefore gets an ordinary mesh
        // node.
        const bool skinned = mesh->getType() == scene::IColladaMesh::ET_SKINNED ||
                             mesh->getType() == scene::IColladaMesh::ET_MODULAR_SKINNED;
        node = skinned ? factory()->createSkinNode(*this, mesh, root, dbUserPropertyOf(record))
                       : factory()->createMeshNode(*this, mesh, root, dbUserPropertyOf(record));
        // Gives up this method's reference whether or not a node was made, so a failed node does
        // not leave it behind.
        mesh->drop();
        if (node)
            node->setAutomaticCulling(scene::EAC_FRUSTUM_BOX);
        meshLike = true;
        layer = inst.getRenderingLayer();
        break;
    }
    case SInstance::IT_GEOMETRY:
    {
        const SInstanceGeometry inst = instance.getRecord<SInstanceGeometry>();
        scene::IColladaMesh* mesh = constructGeometry(inst, root);
        if (!mesh)
            break;
        node = factory()->createMeshNode(*this, mesh, root, dbUserPropertyOf(record));
        mesh->drop();
        meshLike = true;
        layer = inst.getRenderingLayer();
        break;
    }
    case SInstance::IT_LIGHT:
        node = constructLight(getLight(skipUrlHash(instance.getRecord<SInstanceLight>().getUrl())), root);
        break;
    case SInstance::IT_EMITTER:
    {
        const SInstanceEmitter inst = instance.getRecord<SInstanceEmitter>();
        node = constructEmitter(inst, root);
        meshLike = true;
        layer = inst.getRenderingLayer();
        break;
    }
    case SInstance::IT_FORCE:
        node = constructForce(getForce(skipUrlHash(instance.getRecord<SInstanceForce>().getUrl())), root);
        break;
    case SInstance::IT_MODULAR_SKIN:
    {
        const SInstanceModularSkin inst = instance.getRecord<SInstanceModularSkin>();
        scene::IColladaMesh* mesh = constructModularSkin(inst, root);
        if (!mesh)
            break;
        node = factory()->createModularSkinNode(*this, mesh, root, dbUserPropertyOf(record));
        mesh->drop();
        if (node)
            node->setAutomaticCulling(scene::EAC_FRUSTUM_BOX);
        meshLike = true;
        layer = inst.getRenderingLayer();
        break;
    }
    default:
        // Cameras' and scenes' other codes, and unknown ones, build nothing.
        break;
    }
    // Has to come after the construct calls above, which fill BufferMaterials or MaterialRefs from
    // the instance's bindings, because prepareMaterial works from what was bound.
    if (node && meshLike)
    {
        node->setRenderingLayer(layer);
        if (auto* meshNode = dynamic_cast<scene::CColladaMeshSceneNode*>(node))
            meshNode->prepareMaterial();
        else if (auto* particles = dynamic_cast<CParticleSystemSceneNode*>(node))
            particles->prepareMaterial();
    }
    return node;
}

// Builds a record, its instances and, by recursion, its children. The caller owns the returned
// reference. Child records that fail are skipped without affecting their siblings.
scene::ISceneNode* CColladaDatabase::constructNode(const SNode& record, IRootSceneNode* root) const
{
    // Opened before the budget check so that the depth tested there includes this level.
    DbBuildScope scope;
    // The null test comes first, so an empty record costs nothing. One unit is taken for each
    // record; the extra nodes its instances make are not counted.
    if (!record || !dbTakeNodeFromBudget())
        return nullptr;
    const auto instances = record.getInstances();
    scene::ISceneNode* result = nullptr;
    // With the option on, a record holding one mesh instance becomes a single mesh node; with it
    // off, a plain node with the mesh node as its child. Records with no instance or several take
    // the second form either way.
    const bool single = OptimizeSceneNodes && instances.size() == 1;
    if (single)
    {
        // The instance's node stands for the record; without one the
        // record builds nothing, children included.
        result = constructInstance(instances[0], record, root);
        if (!result)
            return nullptr;
    }
    else
    {
        result = record.getBillboard() ? factory()->createBillboard(*this, record) : factory()->createNode(*this, record);
        if (!result)
            return nullptr;
        for (s32 i = 0; i < instances.size(); ++i)
        {
            scene::ISceneNode* node = constructInstance(instances[i], record, root);
            if (node)
            {
                result->addChild(node);
                node->drop();
            }
        }
    }
    // Name and transform come from the record in both forms, so in the single form they are set on
    // the instance's own node.
    result->setName(record.getName() ? record.getName() : "");
    result->setPosition(record.getPosition());
    result->setRotation(record.getRotation());
    result->setScale(record.getScale());
    const auto children = record.getChildren();
    for (s32 i = 0; i < children.size(); ++i)
    {
        scene::ISceneNode* child = constructNode(children[i], root);
        if (child)
        {
            result->addChild(child);
            child->drop();
        }
    }
    return result;
}

// Does the binding that needs the finished tree, so it must run after the last subtree has been
// added below the root's node. Both root and its scene node must be non-null, as neither is
// checked.
void CColladaDatabase::completeScene(IRootSceneNode* root) const
{
    scene::ISceneNode* node = root->getSceneNode();
    // Done before the bounding box and the attachments, so that they start from world transforms
    // that match the finished tree.
    node->updateAbsolutePosition(true);
    if (CSceneNode* sceneNode = dynamic_cast<CSceneNode*>(node))
        sceneNode->computeBoundingBox(root->BoundingBox);
    for (scene::IColladaMesh* mesh : root->SkinnedMeshes)
        mesh->attach(node);
    // Camera targets name nodes anywhere in the scene, so they are found
    // only now; an unknown UID leaves the camera without one. One walk
    // indexes the scene's UIDs for all of them (a scene of thousands of
    // cameras was walked once for each).
    std::unordered_map<std::string, scene::ISceneNode*> byUid;
    // The index is built at the first camera that names a target, so a scene without such cameras
    // is not walked.
    bool indexed = false;
    for (scene::ISceneNode* entry : root->Cameras)
    {
        // Entries that are not CCameraSceneNode, which another factory could have made, are passed
        // over and keep whatever target they have.
        auto* camera = dynamic_cast<CCameraSceneNode*>(entry);
        const c8* uid = camera ? camera->getTargetUID() : nullptr;
        if (!uid)
            continue;
        if (!indexed)
        {
            dbIndexUids(node, byUid);
            indexed = true;
        }
        // Folded the same way as the keys, so a target "Box01" finds a node whose UID is "box01".
        const auto found = byUid.find(dbFoldCase(uid));
        // The root answers to its file's path; aiming at it would keep the
        // whole scene alive through the camera's reference.
        scene::ISceneNode* target = found != byUid.end() ? found->second : nullptr;
        camera->setTargetNode(target != node ? target : nullptr);
    }
    for (scene::ISceneNode* entry : root->ParticleSystems)
        if (auto* particles = dynamic_cast<CParticleSystemSceneNode*>(entry))
            particles->attach(node);
    // Set last, so the flag is raised only when the steps above have finished.
    root->SceneBuilt = true;
}

// Returns the new root's node with the built tree below it, not the tree itself. If the record
// yields nothing, the caller still gets the root, without that child.
scene::ISceneNode* CColladaDatabase::constructNode(const SNode& record) const
{
    if (!ResFile || !record)
        return nullptr;
    DbBuildScope scope;
    IRootSceneNode* root = factory()->createScene(*this);
    if (!root)
        return nullptr;
    scene::ISceneNode* tree = constructNode(record, root);
    if (tree)
    {
        root->getSceneNode()->addChild(tree);
        tree->drop();
    }
    // A node built alone is completed as a scene is, so what binds through
    // the root later never meets an unfinished one.
    completeScene(root);
    return root->getSceneNode();
}

// Null for an unknown id or a handle without a file, so no root is created in those cases.
scene::ISceneNode* CColladaDatabase::constructNode(const c8* id) const
{
    const SNode record = ResFile ? getNode(id) : SNode();
    return record ? constructNode(record) : nullptr;
}

// Each visual scene entry becomes its own group below one root, and entries of other types are
// ignored. A file with no visual scene still gives a completed root without groups.
scene::ISceneNode* CColladaDatabase::constructScene() const
{
    if (!ResFile)
        return nullptr;
    // Holds one budget over all the visual scenes. Without it each constructVisualScene call would
    // be outermost and start with a full one.
    DbBuildScope scope;
    IRootSceneNode* root = factory()->createScene(*this);
    if (!root)
        return nullptr;
    const auto table = getScene();
    for (s32 i = 0; i < table.size(); ++i)
    {
        if (table[i].getType() != SInstance::IT_VISUAL_SCENE)
            continue;
        const SVisualScene vs = getVisualScene(skipUrlHash(table[i].getRecord<SInstanceVisualScene>().getUrl()));
        CSceneNode* group = constructVisualScene(vs, root);
        if (group)
        {
            root->getSceneNode()->addChild(group);
            group->drop();
        }
    }
    // Called once, after the last group is in, so a camera in one visual scene can aim at a node
    // in another.
    completeScene(root);
    return root->getSceneNode();
}

// A file with nothing to animate still returns its scene, just without an animator.
scene::ISceneNode* CColladaDatabase::constructScene(bool withAnimator) const
{
    scene::ISceneNode* scene = constructScene();
    if (!scene || !withAnimator)
        return scene;
    if (CSceneNodeAnimator* animator = constructAnimator())
    {
        // Attaching binds every channel inside the new scene.
        scene->addAnimator(animator);
        animator->drop();
    }
    return scene;
}

namespace
{

// Null when there is no manager; dbConstructLoaded turns a null file into a null result, so the
// entry points need no check of their own.
CResFile* dbLoad(const c8* name)
{
    return CResFileManager::s_Inst ? CResFileManager::s_Inst->load(name, false, nullptr) : nullptr;
}

CResFile* dbLoad(io::IReadFile* file, bool inPlace)
{
    return CResFileManager::s_Inst && file ? CResFileManager::s_Inst->load(file, false, nullptr, inPlace) : nullptr;
}

// Builds through a handle on a freshly loaded file with AutoUnload paused;
// the handle goes while it is still paused, so the file stays registered.
template <class Build>
auto dbConstructLoaded(CResFile* file, CColladaFactory* factory, Build build) -> decltype(build(CColladaDatabase()))
{
    if (!file)
        return nullptr;
    // Declared before db, so if build throws, the handle is still destroyed first and AutoUnload
    // restored after it.
    DbAutoUnloadPause pause;
    CColladaDatabase db(file, factory);
    auto result = build(db);
    db = CColladaDatabase();
    return result;
}

} // namespace

// Loads the animator as well; use the overload with the flag to leave it out.
scene::ISceneNode* CColladaDatabase::constructScene(const c8* file, CColladaFactory* factory)
{
    return constructScene(file, true, factory);
}

scene::ISceneNode* CColladaDatabase::constructScene(const c8* file, bool withAnimator, CColladaFactory* factory)
{
    return dbConstructLoaded(dbLoad(file), factory,
                           [withAnimator](const CColladaDatabase& db) { return db.constructScene(withAnimator); });
}

// Loads with inPlace off; the overload below lets the caller choose.
scene::ISceneNode* CColladaDatabase::constructScene(io::IReadFile* file, bool withAnimator, CColladaFactory* factory)
{
    return constructScene(file, withAnimator, false, factory);
}

scene::ISceneNode* CColladaDatabase::constructScene(io::IReadFile* file, bool withAnimator, bool inPlace,
                                                    CColladaFactory* factory)
{
    return dbConstructLoaded(dbLoad(file, inPlace), factory,
                           [withAnimator](const CColladaDatabase& db) { return db.constructScene(withAnimator); });
}

// The result is the root made for the node, as with the member constructNode(nodeId), and comes
// without an animator.
scene::ISceneNode* CColladaDatabase::constructNode(const c8* file, const c8* nodeId, CColladaFactory* factory)
{
    return dbConstructLoaded(dbLoad(file), factory, [nodeId](const CColladaDatabase& db) { return db.constructNode(nodeId); });
}

scene::ISceneNode* CColladaDatabase::constructNode(io::IReadFile* file, const c8* nodeId, CColladaFactory* factory)
{
    return constructNode(file, nodeId, false, factory);
}

scene::ISceneNode* CColladaDatabase::constructNode(io::IReadFile* file, const c8* nodeId, bool inPlace,
                                                   CColladaFactory* factory)
{
    return dbConstructLoaded(dbLoad(file, inPlace), factory,
                           [nodeId](const CColladaDatabase& db) { return db.constructNode(nodeId); });
}

// The animator comes back unattached. The caller owns it and has to add it to a scene, as
// constructScene(bool) does, before its channels are bound to nodes.
CSceneNodeAnimator* CColladaDatabase::constructAnimator(const c8* file, CColladaFactory* factory)
{
    return dbConstructLoaded(dbLoad(file), factory, [](const CColladaDatabase& db) { return db.constructAnimator(); });
}

CSceneNodeAnimator* CColladaDatabase::constructAnimator(io::IReadFile* file, CColladaFactory* factory)
{
    return constructAnimator(file, false, factory);
}

CSceneNodeAnimator* CColladaDatabase::constructAnimator(io::IReadFile* file, bool inPlace, CColladaFactory* factory)
{
    return dbConstructLoaded(dbLoad(file, inPlace), factory,
                           [](const CColladaDatabase& db) { return db.constructAnimator(); });
}

} // namespace collada
} // namespace duz
