// The scene manager of the whole game. It keeps the engine's passes, lists
// and culling, but registers each frame only the compiled batch node and the
// nodes the game has put into its renderable list (no tree walk), compiles
// the city's static geometry once into a batch grid node, draws the scene in
// the depth range 0 to 0.8 with the sky box alone in 0 to 1, and owns the
// low-resolution city manager. With a detail distance set, the compiled city
// is drawn only that far, and the low-resolution city from there on, behind
// it in the depth range (0.7 to 0.8, the full city in 0 to 0.7).
#pragma once

#include "core/array.h"
#include "scene/CSceneManager.h"
#include "scene/SBoundedSegment.h"

namespace duz
{
namespace scene
{
template <class TSegment>
class CBatchGridSceneNode;
}
} // namespace duz

class CLowResCitySceneManager;

class CCustomSceneManager : public duz::scene::CSceneManager
{
public:
    typedef duz::scene::CBatchGridSceneNode<duz::scene::SBoundedSegment> BatchNode;

    //! Vertex and index storage of the compile (5 MiB and 640 KiB).
    static const duz::u32 kCompileVertexBytes = 5242880;
    static const duz::u32 kCompileIndexBytes = 655360;

    CCustomSceneManager(duz::video::IVideoDriver* driver, duz::io::IFileSystem* fs,
                        duz::gui::ICursorControl* cursorControl, duz::scene::IMeshCache* cache,
                        duz::gui::IGUIEnvironment* guiEnvironment);
    ~CCustomSceneManager() override;

    //! While compiling, a node registered for the automatic, solid or
    //! transparent pass is held until its entries are drawn into the batch.
    duz::u32 registerNodeForRendering(duz::scene::ISceneNode* node, const duz::video::SMaterial* material = nullptr,
                                      void* renderData = nullptr,
                                      duz::scene::E_SCENE_NODE_RENDER_PASS pass =
                                          duz::scene::ESNRP_AUTOMATIC) override;
    //! Draws one frame; the argument is ignored (see the class comment).
    void drawAll(duz::scene::ISceneNode* start = nullptr) override;
    //! Advances the scene time and animates the tree from the root; the
    //! renderable list is never rebuilt here.
    void update(duz::f32 timeMs = -123456.0f, bool skipAnimation = false) override;
    //! The batch node (outside a compile), then every listed node.
    void OnRegisterSceneNode() override;
    //! Removes every node and the low-resolution manager; the batch node
    //! pointer stays until clean.
    void removeAll() override;

    //! Compiles what the renderable list draws into the batch grid node,
    //! made on the first call.
    void compileBatch();
    bool isCompiling() const { return m_compiling; }
    void setBatchRoot(duz::scene::ISceneNode* node) { m_batchRoot = node; }
    duz::core::array<duz::scene::ISceneNode*>& getRenderableNodeList() { return RenderableNodeList; }

    //! Flips the flag given to the batch node as its visibility (applied at
    //! once when the node exists, else when the first compile makes it).
    void toggleDrawBatch();
    void toggleCullBatch() { m_cullBatch = !m_cullBatch; }
    bool getDrawBatch() const { return m_drawBatch; }
    bool getCullBatch() const { return m_cullBatch; }
    BatchNode* getBatchNode() const { return m_batchNode; }
    const duz::core::array<duz::scene::ISceneNode*>& getCompileList() const { return m_compileList; }

    //! The low-resolution manager, made on first request.
    CLowResCitySceneManager* getLowResCitySceneManager();
    //! Puts the node under the low-resolution manager's root and places it.
    void setLowResCity(duz::scene::ISceneNode* node);
    duz::scene::ISceneNode* getLowResCity() const { return m_lowResCity; }
    //! How far the compiled city's detail (its buildings and props, not the
    //! ground) is drawn (world units, from the camera); 0 (the default)
    //! draws it as far as the camera's far plane and leaves the
    //! low-resolution city undrawn. The camera's frustum, which the
    //! visibility walk and the listed nodes use, keeps its far plane.
    void setDetailDistance(duz::f32 distance);
    duz::f32 getDetailDistance() const { return m_detailDistance; }

    //! Every node of the subtree (parents first) held more than once loses
    //! one reference.
    static void DropScene(duz::scene::ISceneNode* node);
    //! Drops the scene's extra references, forgets the compile list and the
    //! batch node.
    void clean();
    //! From the node up, every node left without children leaves its parent.
    static void CleanParents(duz::scene::ISceneNode* node);

protected:
    //! After an entry was drawn into the batch: the node loses the reference
    //! its registration took, and its last entry marks it for removal when
    //! only its parent holds it.
    void compileRelease(duz::scene::ISceneNode* node);
    //! Step of drawAll that releases one reference per compile-list node.
    void releaseCompileList();
    //! Removes the nodes whose last entry was drawn and that nothing else
    //! holds, deepest first, with the ancestors they leave empty.
    void removeCompiledNodes();
    void renderSolidPass();
    //! The active camera's far value set to the given one, its frustum and
    //! projection made again, without registering it for the camera pass.
    void reframeCamera(duz::f32 farValue);
    //! Draws the low-resolution city beyond the detail distance.
    void drawLowResCity();

    BatchNode* m_batchNode = nullptr;
    duz::scene::ISceneNode* m_lowResCity = nullptr;
    CLowResCitySceneManager* m_lowRes = nullptr;
    bool m_drawBatch = true;
    bool m_cullBatch = false;
    bool m_compiling = false;
    duz::f32 m_detailDistance = 0.0f;
    duz::scene::ISceneNode* m_batchRoot = nullptr;
    duz::core::array<duz::scene::ISceneNode*> m_compileList;

private:
    //! Entries of each compile-list node not yet drawn (parallel to it).
    duz::core::array<duz::u32> m_pendingEntries;
    //! Nodes whose last entry was drawn, each held here once.
    duz::core::array<duz::scene::ISceneNode*> m_compiledNodes;
    void releaseOwnedState();
};
