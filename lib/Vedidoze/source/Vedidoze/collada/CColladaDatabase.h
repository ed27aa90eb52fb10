// A handle on one loaded COLLADA resource file: {file, factory}, copied
// freely. Every copy holds a reference on the file, so the image stays
// loaded while anything built from it lives; with the manager's AutoUnload
// set, the last handle takes the file out of the registry.
//
// Records are reached through the handles of collada/SCollada.h; lookups
// answer null handles for ids, indices and records that are not there.
#pragma once

#include "collada/SCollada.h"

namespace duz
{
namespace io
{
class IReadFile;
}
namespace scene
{
class ISceneNode;
class IColladaMesh;
} // namespace scene

namespace collada
{

class CResFile;
class CColladaFactory;
class CImage;
class CAnimationTrack;
class CMaterial;
class CLightSceneNode;
class CSceneNode;
class CSceneNodeAnimator;
class IRootSceneNode;
struct STriggeredEvent;

class CColladaDatabase
{
public:
    CColladaDatabase() = default;
    //! A handle on a file already loaded; adds a reference when file is set.
    CColladaDatabase(CResFile* file, CColladaFactory* factory);
    //! Loads (by copy) through the manager.
    CColladaDatabase(const c8* file, CColladaFactory* factory);
    CColladaDatabase(io::IReadFile* file, CColladaFactory* factory);
    CColladaDatabase(io::IReadFile* file, bool inPlace, CColladaFactory* factory);
    //! A file next to another one (its name relative to that file's folder).
    CColladaDatabase(const CColladaDatabase* relativeTo, const c8* file, CColladaFactory* factory);
    CColladaDatabase(const CColladaDatabase& other);
    CColladaDatabase& operator=(const CColladaDatabase& other);
    ~CColladaDatabase();

    CResFile* getResFile() const { return ResFile; }
    CColladaFactory* getFactory() const { return Factory; }
    //! The loaded image, or null.
    res::File* getResImage() const;
    SCollada getRoot() const { return SCollada::of(getResImage()); }

    const c8* getVersion() const { return getRoot().getVersion(); }
    res::vector<SInstance> getScene() const { return getRoot().getScene(); }

    // By index: null outside the library.
    SAnimation getAnimation(s32 i) const { return getRoot().getAnimations()[i]; }
    SAnimationClip getAnimationClip(s32 i) const { return getRoot().getAnimationClips()[i]; }
    SCamera getCamera(s32 i) const { return getRoot().getCameras()[i]; }
    SLight getLight(s32 i) const { return getRoot().getLights()[i]; }
    SImage getImage(s32 i) const { return getRoot().getImages()[i]; }
    SEffect getEffect(s32 i) const { return getRoot().getEffects()[i]; }
    SMaterial getMaterial(s32 i) const { return getRoot().getMaterials()[i]; }
    SGeometry getGeometry(s32 i) const { return getRoot().getGeometries()[i]; }
    SController getController(s32 i) const { return getRoot().getControllers()[i]; }
    SForce getForce(s32 i) const { return getRoot().getForces()[i]; }
    SEmitter getEmitter(s32 i) const { return getRoot().getEmitters()[i]; }
    SVisualScene getVisualScene(s32 i) const { return getRoot().getVisualScenes()[i]; }

    // By id: the first record in library order whose id equals id exactly.
    SAnimation getAnimation(const c8* id) const { return byId(getRoot().getAnimations(), id); }
    SAnimationClip getAnimationClip(const c8* id) const { return byId(getRoot().getAnimationClips(), id); }
    SCamera getCamera(const c8* id) const { return byId(getRoot().getCameras(), id); }
    SLight getLight(const c8* id) const { return byId(getRoot().getLights(), id); }
    SImage getImage(const c8* id) const { return byId(getRoot().getImages(), id); }
    SEffect getEffect(const c8* id) const { return byId(getRoot().getEffects(), id); }
    SMaterial getMaterial(const c8* id) const { return byId(getRoot().getMaterials(), id); }
    SGeometry getGeometry(const c8* id) const { return byId(getRoot().getGeometries(), id); }
    SController getController(const c8* id) const { return byId(getRoot().getControllers(), id); }
    SForce getForce(const c8* id) const { return byId(getRoot().getForces(), id); }
    SEmitter getEmitter(const c8* id) const { return byId(getRoot().getEmitters(), id); }
    SVisualScene getVisualScene(const c8* id) const { return byId(getRoot().getVisualScenes(), id); }

    //! Library bits of find, searched in this order.
    enum EKind
    {
        K_ANIMATION = 1,
        K_ANIMATION_CLIP = 2,
        K_IMAGE = 4,
        K_EFFECT = 8,
        K_MATERIAL = 16,
        K_GEOMETRY = 32,
        K_CONTROLLER = 64,
        K_VISUAL_SCENE = 128
    };
    //! Searches the libraries kinds selects; on a match kinds becomes the
    //! library's bit and the record is answered; else null, kinds kept.
    res::Ref find(const c8* id, u32& kinds) const;

    //! Depth-first, pre-order search of start's subtree (start included).
    SNode getNode(const c8* id, const SNode& start) const;
    //! The same over the top nodes of the first visual scene.
    SNode getNode(const c8* id) const;

    //! The first animation whose channel 0 drives target with a matching
    //! type: 1-4 match each other, 5 and 9 match each other, 256 matches
    //! every texture transform; other types match exactly, with subIndex.
    SAnimation getAnimation(const c8* target, u32 type, u8 subIndex) const;
    SAnimation getBlendableAnimation(const SChannel& channel) const;
    SAnimation getBlendableAnimation(const SAnimation& animation) const;

    //! Where the rest value of an animated target lies: the value's bytes
    //! inside the image (checked to hold a value of the type), or null and
    //! false.
    bool getDefaultValue(const c8* target, u32 type, const void** value, s32 subIndex) const;
    bool getDefaultValue(const SChannel& channel, const void** value) const;
    bool getDefaultValue(const SAnimation& animation, const void** value) const;

    //! The stateless handler for a channel's type (an animation's channel
    //! 0); null for types without one and for a null record.
    static const IAnimationTrackEx* getAnimationTrackEx(const SChannel& channel);
    static const IAnimationTrackEx* getAnimationTrackEx(const SAnimation& animation);

    //! The material record whose id is id in another file, named relative
    //! to this one; null when the file does not load or has no such
    //! material. The record lives only while its file is held: keep, when
    //! given, receives a handle on that file.
    SMaterial getMaterial(const c8* file, const c8* id, CColladaDatabase* keep = nullptr) const;

    //! A runtime image for the record (null for a null record): id, and the
    //! texture the file loaded (the first of a list's).
    CImage* constructImage(const SImage& record) const;
    CImage* constructImage(s32 index) const { return constructImage(getImage(index)); }
    CImage* constructImage(const c8* id) const { return constructImage(getImage(id)); }

    //! A bound track for the type of the record's channel 0; null for
    //! types without one and for a record whose keys or values do not lie
    //! in the image.
    CAnimationTrack* constructAnimation(const SAnimation& record) const;
    CAnimationTrack* constructAnimation(s32 index) const { return constructAnimation(getAnimation(index)); }
    CAnimationTrack* constructAnimation(const c8* id) const { return constructAnimation(getAnimation(id)); }

    // ---- construction: every object returned belongs to the caller ----

    CMaterial* constructMaterial(const SMaterial& record, IRootSceneNode* root) const;
    CMaterial* constructMaterial(s32 index, IRootSceneNode* root) const { return constructMaterial(getMaterial(index), root); }
    CMaterial* constructMaterial(const c8* id, IRootSceneNode* root) const { return constructMaterial(getMaterial(id), root); }

    //! Null for a disabled geometry.
    scene::IColladaMesh* constructGeometry(const SGeometry& record) const;
    scene::IColladaMesh* constructGeometry(s32 index) const { return constructGeometry(getGeometry(index)); }
    scene::IColladaMesh* constructGeometry(const c8* id) const { return constructGeometry(getGeometry(id)); }
    //! A geometry of another file (named relative to this one), built by
    //! the default factory with a handle on that file.
    scene::IColladaMesh* constructGeometry(const c8* file, const c8* id, IRootSceneNode* root) const;
    //! The instance's mesh with its material bindings filled; bindings
    //! beyond the mesh's buffers are ignored.
    scene::IColladaMesh* constructGeometry(const SInstanceGeometry& instance, IRootSceneNode* root) const;

    scene::IColladaMesh* constructSkin(const SController& controller, IRootSceneNode* root) const;
    scene::IColladaMesh* constructMorph(const SController& controller, IRootSceneNode* root) const;
    scene::IColladaMesh* constructController(const SController& controller, IRootSceneNode* root) const;
    scene::IColladaMesh* constructController(s32 index, IRootSceneNode* root) const
    {
        return constructController(getController(index), root);
    }
    scene::IColladaMesh* constructController(const c8* id, IRootSceneNode* root) const
    {
        return constructController(getController(id), root);
    }
    scene::IColladaMesh* constructController(const SInstanceController& instance, IRootSceneNode* root) const;
    scene::IColladaMesh* constructModularSkin(const SInstanceModularSkin& instance, IRootSceneNode* root) const;

    //! Appended to the root's camera list.
    scene::ISceneNode* constructCamera(const SCamera& record, IRootSceneNode* root) const;
    scene::ISceneNode* constructCamera(s32 index, IRootSceneNode* root) const { return constructCamera(getCamera(index), root); }
    scene::ISceneNode* constructCamera(const c8* id, IRootSceneNode* root) const { return constructCamera(getCamera(id), root); }
    //! Always null.
    scene::ISceneNode* constructCamera(const SInstanceCamera& instance, IRootSceneNode* root) const;

    //! Appended to the root's light list.
    CLightSceneNode* constructLight(const SLight& record, IRootSceneNode* root) const;
    CLightSceneNode* constructLight(s32 index, IRootSceneNode* root) const { return constructLight(getLight(index), root); }
    CLightSceneNode* constructLight(const c8* id, IRootSceneNode* root) const { return constructLight(getLight(id), root); }

    scene::ISceneNode* constructEmitter(const SEmitter& record, const res::vector<res::String>* forceUrls,
                                        IRootSceneNode* root) const;
    scene::ISceneNode* constructEmitter(const SInstanceEmitter& instance, IRootSceneNode* root) const;
    //! By the force's type: 0 gravity, 1 wind, 2 deflector; else null.
    scene::ISceneNode* constructForce(const SForce& record, IRootSceneNode* root) const;

    //! The file's animator: one track per animation and per image list,
    //! its events; null when the file animates nothing.
    CSceneNodeAnimator* constructAnimator() const;

    //! A named group node holding the visual scene's trees.
    CSceneNode* constructVisualScene(const SVisualScene& record, IRootSceneNode* root) const;
    CSceneNode* constructVisualScene(s32 index, IRootSceneNode* root) const
    {
        return constructVisualScene(getVisualScene(index), root);
    }
    CSceneNode* constructVisualScene(const c8* id, IRootSceneNode* root) const
    {
        return constructVisualScene(getVisualScene(id), root);
    }
    //! One node tree (null for a null record).
    scene::ISceneNode* constructNode(const SNode& record, IRootSceneNode* root) const;
    //! A new root holding one node tree, completed as a scene is.
    scene::ISceneNode* constructNode(const SNode& record) const;
    scene::ISceneNode* constructNode(const c8* id) const;
    //! The whole scene under a new root (null without a file).
    scene::ISceneNode* constructScene() const;
    scene::ISceneNode* constructScene(bool withAnimator) const;

    // ---- load and build in one call; the file stays registered ----
    static scene::ISceneNode* constructScene(const c8* file, CColladaFactory* factory);
    static scene::ISceneNode* constructScene(const c8* file, bool withAnimator, CColladaFactory* factory);
    static scene::ISceneNode* constructScene(io::IReadFile* file, bool withAnimator, CColladaFactory* factory);
    static scene::ISceneNode* constructScene(io::IReadFile* file, bool withAnimator, bool inPlace,
                                             CColladaFactory* factory);
    static scene::ISceneNode* constructNode(const c8* file, const c8* nodeId, CColladaFactory* factory);
    static scene::ISceneNode* constructNode(io::IReadFile* file, const c8* nodeId, CColladaFactory* factory);
    static scene::ISceneNode* constructNode(io::IReadFile* file, const c8* nodeId, bool inPlace,
                                            CColladaFactory* factory);
    static CSceneNodeAnimator* constructAnimator(const c8* file, CColladaFactory* factory);
    static CSceneNodeAnimator* constructAnimator(io::IReadFile* file, CColladaFactory* factory);
    static CSceneNodeAnimator* constructAnimator(io::IReadFile* file, bool inPlace, CColladaFactory* factory);

    static void setVersionCheckBehavior(s32 behavior) { VersionCheckBehavior = behavior; }

    //! Makes the engine's own classes.
    static CColladaFactory DefaultFactory;

    //! 1: the manager refuses files of another version.
    static s32 VersionCheckBehavior;
    //! When set, a node record with exactly one instance is built as that
    //! instance's node alone.
    static bool OptimizeSceneNodes;
    //! The most nodes one build makes (100,000 by default): a damaged
    //! image may share one child array many times over, so its tree grows
    //! without end; the rest is skipped with a log line.
    static s32 MaxBuildNodes;

private:
    template <class T>
    static T byId(const res::vector<T>& library, const c8* id)
    {
        if (!id)
            return T();
        for (s32 i = 0; i < library.size(); ++i)
        {
            const c8* own = library[i].getId();
            if (own && std::strcmp(own, id) == 0)
                return library[i];
        }
        return T();
    }
    void grabFile();
    void release();
    CColladaFactory* factory() const;
    // Absolute transforms, the box, skins, camera targets, particle forces,
    // then the scene-built flag.
    void completeScene(IRootSceneNode* root) const;
    scene::ISceneNode* constructInstance(const SInstance& instance, const SNode& record, IRootSceneNode* root) const;


    CResFile* ResFile = nullptr;
    CColladaFactory* Factory = nullptr;
};

//! Conversion from source formats is not part of the runtime: both answer -1.
s32 ConvertMAX2BCOL(const c8* source, const c8* destination);
s32 ConvertDAE2BCOL(const c8* source, const c8* destination);

//! The animators' default events callback: logs the events nobody handled.
void FxEchoNotHandledEvents(const STriggeredEvent& event, void* userData);

} // namespace collada
} // namespace duz
