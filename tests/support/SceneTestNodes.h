// Scene-graph test doubles: a node that journals what happens to it, an
// animator that journals its calls, and a scene manager that counts
// hierarchy changes. One journal (a vector of texts) may be shared by all of
// them so that a test sees the order of events across objects.
#pragma once

#include "scene/CSceneManager.h"
#include "scene/ISceneNode.h"
#include "scene/ISceneNodeAnimator.h"

#include <string>
#include <vector>

namespace testsupport
{

using SceneJournal = std::vector<std::string>;

class JournalSceneNode : public duz::scene::ISceneNode
{
public:
    JournalSceneNode(const char* name, SceneJournal* journal = nullptr, ISceneNode* parent = nullptr,
                     duz::scene::ISceneManager* manager = nullptr, duz::s32 id = -1)
        : ISceneNode(parent, manager, id), Journal(journal)
    {
        setName(name);
    }
    ~JournalSceneNode() override { note("destroyed"); }

    // Notes the running pass, and whether the manager names this node as
    // the one being rendered.
    void render(void* renderData) override
    {
        std::string line = "render";
        if (SceneManager)
        {
            line += " " + std::to_string(static_cast<int>(SceneManager->getSceneNodeRenderPass()));
            if (SceneManager->getCurrentRenderedNode() != this)
                line += " (not current)";
        }
        note(line);
        LastRenderData = renderData;
    }
    const duz::core::aabbox3d<duz::f32>& getBoundingBox() const override { return Box; }
    duz::scene::ESCENE_NODE_TYPE getType() const override { return Type; }
    void onChangedSceneManager() override { note("manager"); }
    // Registers once for each pass listed, with Material.
    void OnRegisterSceneNode() override
    {
        note("register");
        if (SceneManager)
            for (duz::scene::E_SCENE_NODE_RENDER_PASS pass : RegisterPasses)
                SceneManager->registerNodeForRendering(this, Material, nullptr, pass);
    }
    duz::s32 getRenderVertexCount(void* /*renderData*/) override { return VertexCount; }
    // A copy through cloneMembers when the node is cloneable; null otherwise.
    ISceneNode* clone() override
    {
        if (!Cloneable)
            return nullptr;
        JournalSceneNode* copy = new JournalSceneNode(getName(), Journal);
        copy->Cloneable = Cloneable;
        copy->Type = Type;
        copy->cloneMembers(this);
        return copy;
    }

    // The relative-matrix cache and the node-flag word, for the cache tests.
    duz::core::matrix4& relativeCache() { return RelativeTransformation; }
    bool ownVisibility() const { return IsOwnVisible; }

    duz::core::aabbox3d<duz::f32> Box;
    duz::scene::ESCENE_NODE_TYPE Type = duz::scene::ESNT_UNKNOWN;
    bool Cloneable = false;
    duz::s32 VertexCount = -1;
    void* LastRenderData = nullptr;
    std::vector<duz::scene::E_SCENE_NODE_RENDER_PASS> RegisterPasses;
    const duz::video::SMaterial* Material = nullptr;
    SceneJournal* Journal;

    void note(const std::string& what)
    {
        if (Journal)
            Journal->push_back(std::string(getName()) + " " + what);
    }
};

class JournalAnimator : public duz::scene::ISceneNodeAnimator
{
public:
    JournalAnimator(const char* name, SceneJournal* journal) : Name(name), Journal(journal) {}
    ~JournalAnimator() override { note("destroyed"); }

    void animateNode(duz::scene::ISceneNode* node, duz::u32 timeMs) override
    {
        note("animate " + std::string(node->getName()) + " " + std::to_string(timeMs));
    }
    void updateTime(duz::u32 timeMs) override { note("time " + std::to_string(timeMs)); }
    ISceneNodeAnimator* createClone() override
    {
        return Cloneable ? new JournalAnimator((Name + "'").c_str(), Journal) : nullptr;
    }
    void onBind(duz::scene::ISceneNode* node) override { note("bind " + std::string(node->getName())); }
    void onUnbind(duz::scene::ISceneNode* node) override { note("unbind " + std::string(node->getName())); }
    bool isEventReceiverEnabled() const override { return ReceivesEvents; }
    bool OnEvent(const duz::SEvent& /*event*/) override
    {
        note("event");
        return Absorbs;
    }

    std::string Name;
    SceneJournal* Journal;
    bool Cloneable = false;
    bool ReceivesEvents = false;
    bool Absorbs = false;

    void note(const std::string& what)
    {
        if (Journal)
            Journal->push_back(Name + " " + what);
    }
};

// A scene manager over no services that counts hierarchy notices.
class CountingSceneManager : public duz::scene::CSceneManager
{
public:
    CountingSceneManager() : CSceneManager(nullptr, nullptr, nullptr) {}
    void notifyHierarchyChanged() override
    {
        ++HierarchyNotices;
        CSceneManager::notifyHierarchyChanged();
    }
    int HierarchyNotices = 0;
};

} // namespace testsupport
