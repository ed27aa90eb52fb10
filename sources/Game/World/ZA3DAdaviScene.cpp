// The scene utilities of the in-game state: user properties, the subtree
// setters, pivot stripping, mesh search, level-of-detail grouping, external
// references and flattening.
#include "World/ZA3DAdavi.h"

#include "Core/Application.h"
#include "Core/Logs.h"
#include "World/CCustomSceneManager.h"
#include "World/CGameFactory.h"
#include "World/LODSceneNode.h"

#include "collada/CColladaDatabase.h"
#include "collada/CSceneNode.h"
#include "device/VedidozeDevice.h"
#include "io/IFileSystem.h"
#include "scene/IMesh.h"
#include "scene/IMeshBuffer.h"
#include "scene/IMeshSceneNode.h"
#include "scene/ISceneNode.h"
#include "scene/ISceneNodeAnimator.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"
#include "video/SMaterial.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace duz;
using namespace duz::scene;

namespace
{

// AddXRef goes on into each scene it instances, whose own references are
// instanced in turn; a file that references itself would nest without end,
// and one that references itself many times would multiply at each level.
// So both the nesting and the scenes one call instances are bounded.
const s32 kMaxXRefNesting = 8;
const s32 kMaxXRefScenes = 8192;
s32 s_xrefNesting = 0;
s32 s_xrefCalls = 0;
s32 s_xrefScenesLeft = 0;

// The property values read as numbers fit well within this.
const std::size_t kPropertyValueSize = 256;

bool isMeshNode(const ISceneNode* node)
{
    const ESCENE_NODE_TYPE type = node->getType();
    return type == ESNT_COLLADA_MESH || type == ESNT_COLLADA_SKIN_MESH;
}

// The children as they are now, each held while the caller works: what the
// caller does to the tree (nodes moved away, emptied parents removed) then
// changes neither the walk nor the lifetime of the nodes still to visit.
class HeldChildren
{
public:
    explicit HeldChildren(ISceneNode* node)
    {
        for (ISceneNode* child : node->getChildren())
        {
            child->grab();
            m_nodes.push_back(child);
        }
    }
    ~HeldChildren()
    {
        for (ISceneNode* child : m_nodes)
            child->drop();
    }
    HeldChildren(const HeldChildren&) = delete;
    HeldChildren& operator=(const HeldChildren&) = delete;
    const std::vector<ISceneNode*>& nodes() const { return m_nodes; }

private:
    std::vector<ISceneNode*> m_nodes;
};

// A node leaving the scene gives back the collision sets of its subtree
// first: once it is gone nothing else reaches them.
void removeWithSets(ISceneNode* node)
{
    ZA3DAdavi::freeGameData(node);
    node->remove();
}

template <class Visit>
void eachNode(ISceneNode* node, const Visit& visit)
{
    if (!node)
        return;
    visit(node);
    for (ISceneNode* child : node->getChildren())
        eachNode(child, visit);
}

template <class Visit>
void eachMaterialNode(ISceneNode* node, const Visit& visit)
{
    eachNode(node, [&visit](ISceneNode* n) {
        if (n->getMaterialCount() != 0)
            visit(n);
    });
}

bool readNumber(const ISceneNode* node, const char* key, long& value)
{
    char text[kPropertyValueSize];
    if (!ZA3DAdavi::getProperty(node->getUserPropertyStr(), key, text, sizeof(text)))
        return false;
    value = std::strtol(text, nullptr, 10);
    return true;
}

// A property value times 100 as an int, held within the int range.
s32 hundredfold(long value)
{
    const long long v = static_cast<long long>(value) * 100;
    if (v > 2147483647LL)
        return 2147483647;
    if (v < -2147483647LL)
        return -2147483647;
    return static_cast<s32>(v);
}

// The driver's texture of that name when it is loaded; nothing is loaded
// here (an unknown name has no material to find).
video::ITexture* loadedTexture(const char* name)
{
    VedidozeDevice* device = Application::GetInstance()->getDevice();
    video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr;
    io::IFileSystem* fs = device ? device->getFileSystem() : nullptr;
    if (!driver || !fs)
        return nullptr;
    return driver->findTexture(fs->getAbsolutePath(name).c_str());
}

// The materials of the two alpha-tested prop textures test alpha.
void propsAlphaTest(ISceneNode* scene)
{
    for (const char* name : {"props_alpha.tga", "props_alpha_01.tga"})
        if (video::ITexture* texture = loadedTexture(name))
            ZA3DAdavi::SetMaterialTypeCondition(scene, video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF, texture);
}

// An instance that names another scene file: a geometry instance whose URL
// is a file name rather than a "#" reference into this file.
const char* externalSceneUrl(const collada::SInstance& instance)
{
    if (instance.getType() != collada::SInstance::IT_GEOMETRY)
        return nullptr;
    const collada::SInstanceGeometry geometry = instance.getRecord<collada::SInstanceGeometry>();
    if (!geometry || geometry.getFile())
        return nullptr;
    const char* url = geometry.getUrl();
    return url && *url && *url != '#' ? url : nullptr;
}

// One external scene in place of node, under parent; answers the node put
// there (held by parent), or null when the scene cannot be built.
ISceneNode* instanceScene(ISceneNode* node, ISceneNode* parent, const char* url)
{
    ISceneNode* scene = collada::CColladaDatabase::constructScene(url, CGameFactory::getInstance());
    if (!scene)
    {
        Logs::error(("AddXRef: the scene " + std::string(url) + " cannot be built").c_str());
        return nullptr;
    }
    ISceneNode* placed = scene;
    propsAlphaTest(scene);
    ZA3DAdavi::SetColor(scene, video::SColor(0), ZA3DAdavi::COLOR_EMISSIVE);
    ZA3DAdavi::SetCulling(scene, EAC_FRUSTUM_BOX);
    LODSceneNode* lod = ZA3DAdavi::parseSceneNodeForLOD(scene, nullptr);
    scene->setPosition(node->getPosition());
    scene->setRotation(node->getRotation());

    if (!lod)
    {
        ISceneNode* mesh = ZA3DAdavi::FindAMesh(scene);
        ZA3DAdavi::CreateStaticBodies(scene, mesh, mesh, node);
        ISceneNode* former = scene->getParent();
        parent->addChild(scene);
        if (former)
            CCustomSceneManager::CleanParents(former);
    }
    else
    {
        lod->setLODNodesPosition(node->getPosition());
        lod->setLODNodesRotation(node->getRotation());
        ISceneNode* first = lod->getLevels()[0].node;
        first->setVisible(true);
        ISceneNode* mesh = ZA3DAdavi::FindAMesh(first);
        char value[kPropertyValueSize];
        const bool billboard = ZA3DAdavi::getProperty(first->getUserPropertyStr(), "billboard", value, sizeof(value)) &&
                               std::strtol(value, nullptr, 10) == 1;
        if (billboard)
        {
            ZA3DAdavi::CreateStaticBodies(scene, first, mesh, nullptr);
            // The octree shows the group while it is in view.
            first->setVisible(false);
        }
        else
        {
            ZA3DAdavi::CreateStaticBodies(scene, mesh, mesh, nullptr);
        }
        ISceneNode* former = first->getParent();
        parent->addChild(first);
        placed = first;
        if (former)
            CCustomSceneManager::CleanParents(former);
        lod->drop();
    }
    scene->drop();
    return placed;
}

} // namespace

bool ZA3DAdavi::getProperty(const char* userProperty, const char* key, char* out, std::size_t capacity)
{
    if (!userProperty || !key || !*key || !out || capacity == 0)
        return false;
    const char* at = std::strstr(userProperty, key);
    if (!at)
        return false;
    // The entry ends at the first separator after the key: ";" or a line
    // break, whichever comes first.
    const std::size_t entry = std::strcspn(at, ";\r\n");
    const char* end = at + entry;
    const char* equals = static_cast<const char*>(std::memchr(at, '=', entry));
    if (!equals)
        return false;
    std::size_t length = static_cast<std::size_t>(end - (equals + 1));
    if (length > capacity - 1)
        length = capacity - 1;
    std::memcpy(out, equals + 1, length);
    out[length] = '\0';
    return true;
}

void ZA3DAdavi::SetVisibility(ISceneNode* node, bool visible)
{
    eachMaterialNode(node, [visible](ISceneNode* n) { n->setVisible(visible); });
}

void ZA3DAdavi::SetCulling(ISceneNode* node, E_CULLING_TYPE culling)
{
    eachNode(node, [culling](ISceneNode* n) { n->setAutomaticCulling(culling); });
}

void ZA3DAdavi::SetMaterialType(ISceneNode* node, video::E_MATERIAL_TYPE type)
{
    eachMaterialNode(node, [type](ISceneNode* n) {
        n->setMaterialType(type);
        n->notifyMaterialChanged();
    });
}

void ZA3DAdavi::SetMaterialTexture(ISceneNode* node, video::ITexture* texture)
{
    eachMaterialNode(node, [texture](ISceneNode* n) { n->setMaterialTexture(0, texture); });
}

void ZA3DAdavi::SetMaterialFlag(ISceneNode* node, video::E_MATERIAL_FLAG flag, bool value)
{
    eachMaterialNode(node, [flag, value](ISceneNode* n) { n->setMaterialFlag(flag, value); });
}

void ZA3DAdavi::SetMaterial(ISceneNode* node, const video::SMaterial& material)
{
    eachMaterialNode(node, [&material](ISceneNode* n) {
        for (u32 i = 0; i < n->getMaterialCount(); ++i)
            n->getMaterial(i) = material;
    });
}

void ZA3DAdavi::SetMaterialTypeCondition(ISceneNode* node, video::E_MATERIAL_TYPE type, video::ITexture* texture)
{
    if (!texture)
        return;
    eachMaterialNode(node, [type, texture](ISceneNode* n) {
        for (u32 i = 0; i < n->getMaterialCount(); ++i)
        {
            video::SMaterial& m = n->getMaterial(i);
            if (m.getTexture(0) != texture)
                continue;
            m.setMaterialType(type);
            n->notifyMaterialChanged();
        }
    });
}

void ZA3DAdavi::SetMaterialFiltering(ISceneNode* node, bool filtering, bool lodBias)
{
    eachMaterialNode(node, [filtering, lodBias](ISceneNode* n) {
        for (u32 i = 0; i < n->getMaterialCount(); ++i)
        {
            video::ITexture* texture = n->getMaterial(i).getTexture(0);
            if (!texture)
                continue;
            const bool mips = texture->hasMipMaps();
            if (filtering)
            {
                texture->setMagFilter(video::ETF_LINEAR);
                texture->setMinFilter(mips ? video::ETF_LINEAR_MIPMAP_NEAREST : video::ETF_LINEAR);
            }
            else if (!lodBias)
            {
                texture->setMagFilter(video::ETF_NEAREST);
                texture->setMinFilter(video::ETF_NEAREST);
            }
            else
            {
                texture->setMagFilter(video::ETF_LINEAR);
                texture->setMinFilter(mips ? video::ETF_LINEAR_MIPMAP_LINEAR : video::ETF_LINEAR);
                texture->setLODBias(-3.0f);
            }
        }
    });
}

void ZA3DAdavi::SetColor(ISceneNode* node, video::SColor color, eColorType type)
{
    if (!node)
        return;
    if (!isMeshNode(node))
    {
        for (ISceneNode* child : node->getChildren())
            SetColor(child, color, type);
        return;
    }
    if (node->getMaterialCount() == 0)
        return;
    video::SMaterial& m = node->getMaterial(0);
    switch (type)
    {
    case COLOR_DIFFUSE:
        m.setDiffuseColor(color);
        break;
    case COLOR_AMBIENT:
        m.setAmbientColor(color);
        break;
    case COLOR_SPECULAR:
        m.setSpecularColor(color);
        break;
    case COLOR_EMISSIVE:
        m.setEmissiveColor(color);
        break;
    }
}

void ZA3DAdavi::SetAlpha(ISceneNode* node, u8 alpha, eColorType type)
{
    if (!node)
        return;
    if (!isMeshNode(node))
    {
        for (ISceneNode* child : node->getChildren())
            SetAlpha(child, alpha, type);
        return;
    }
    if (type != COLOR_DIFFUSE || node->getMaterialCount() == 0)
        return;
    video::SMaterial& m = node->getMaterial(0);
    video::SColor c = m.getDiffuseColor();
    c.setAlpha(alpha);
    m.setDiffuseColor(c);
}

void ZA3DAdavi::CleanNode(ISceneNode* node)
{
    if (!node)
        return;
    node->grab();
    {
        HeldChildren children(node);
        for (ISceneNode* child : children.nodes())
            CleanNode(child);
    }
    if (node->getChildren().empty() && std::strstr(node->getName(), "_PIVOT"))
        removeWithSets(node);
    node->drop();
}

ISceneNode* ZA3DAdavi::FindAMesh(ISceneNode* node)
{
    if (!node)
        return nullptr;
    node->updateAbsolutePosition(false);
    if (isMeshNode(node))
    {
        const char* id = node->getUID();
        if (!id || (!std::strstr(id, "Plane") && !std::strstr(id, "Jump")))
            return node;
    }
    for (ISceneNode* child : node->getChildren())
        if (ISceneNode* mesh = FindAMesh(child))
            return mesh;
    return nullptr;
}

LODSceneNode* ZA3DAdavi::parseSceneNodeForLOD(ISceneNode* node, LODSceneNode* lod)
{
    if (!node)
        return lod;
    node->grab();
    long value = 0;
    if (readNumber(node, "lod", value))
    {
        if (!lod)
            lod = new LODSceneNode(-1, core::vector3df(0, 0, 0), core::quaternion(), core::vector3df(1, 1, 1));
        lod->addLOD(node, static_cast<f32>(hundredfold(value)));
    }
    if (readNumber(node, "lodmax", value))
    {
        if (!lod)
        {
            lod = new LODSceneNode(-1, core::vector3df(0, 0, 0), core::quaternion(), core::vector3df(1, 1, 1));
            lod->addLOD(node, 0);
        }
        lod->setMaxDistance(hundredfold(value));
    }
    {
        HeldChildren children(node);
        for (ISceneNode* child : children.nodes())
            lod = parseSceneNodeForLOD(child, lod);
    }
    node->drop();
    return lod;
}

void ZA3DAdavi::AddXRef(ISceneNode* node)
{
    if (!node)
        return;
    if (s_xrefCalls++ == 0)
        s_xrefScenesLeft = kMaxXRefScenes;
    node->grab();
    node->updateAbsolutePosition(false);

    bool instanced = false;
    if (node->getType() == ESNT_COLLADA_NODE)
    {
        // Every external scene of the node goes where the node is: under
        // its parent, in place of the node, which then leaves.
        ISceneNode* parent = node->getParent();
        const auto* sceneNode = dynamic_cast<const collada::CSceneNode*>(node);
        const collada::SNode record = sceneNode ? sceneNode->getNodeRecord() : collada::SNode();
        const auto instances = record.getInstances();
        bool referenced = false;
        for (s32 i = 0; i < instances.size(); ++i)
        {
            const char* url = externalSceneUrl(instances[i]);
            if (!url)
                continue;
            referenced = true;
            if (!parent)
            {
                Logs::error("AddXRef: an external scene reference on a node without parent is left out");
                continue;
            }
            if (s_xrefNesting >= kMaxXRefNesting)
            {
                Logs::error(("AddXRef: " + std::string(url) + " nested too deeply (a scene that references itself?)")
                                .c_str());
                continue;
            }
            if (s_xrefScenesLeft <= 0)
            {
                if (s_xrefScenesLeft-- == 0)
                    Logs::error("AddXRef: too many external scenes; the rest are left out");
                continue;
            }
            --s_xrefScenesLeft;
            ISceneNode* placed = instanceScene(node, parent, url);
            if (!placed)
                continue;
            instanced = true;
            // The references inside the scene are instanced in turn.
            placed->grab();
            ++s_xrefNesting;
            AddXRef(placed);
            --s_xrefNesting;
            placed->drop();
        }
        // A reference whose scenes could not be built leaves an empty node.
        // (Other childless nodes stay: the sun's marker is one.)
        if (parent && (instanced || (referenced && node->getChildren().empty())))
        {
            removeWithSets(node);
            CCustomSceneManager::CleanParents(parent);
            instanced = true;
        }
    }
    if (!instanced)
    {
        // The children as they are now: scenes instanced below were gone
        // through already.
        HeldChildren children(node);
        for (ISceneNode* child : children.nodes())
            AddXRef(child);
    }
    node->drop();
    --s_xrefCalls;
}

void ZA3DAdavi::AddToSceneMgr(ISceneNode* node, ISceneNode* parent)
{
    if (!node || !parent)
        return;
    node->grab();
    {
        HeldChildren children(node);
        for (ISceneNode* child : children.nodes())
            AddToSceneMgr(child, parent);
    }
    const ESCENE_NODE_TYPE type = node->getType();
    if (isMeshNode(node) || type == ESNT_OCT_TREE)
    {
        node->updateAbsolutePosition(false);
        const core::matrix4 absolute = node->getAbsoluteTransformation();
        node->setPosition(absolute.getTranslation());
        node->setRotation(core::quaternion(absolute));
        node->SetOption(EOF_FROZEN, node->getAnimators().empty());
        if (isMeshNode(node))
            if (auto* meshNode = dynamic_cast<IMeshSceneNode*>(node))
                if (IMesh* mesh = meshNode->getMesh())
                    for (u32 i = 0; i < mesh->getMeshBufferCount(); ++i)
                        if (IMeshBuffer* buffer = mesh->getMeshBuffer(i))
                            buffer->setHardwareMappingHint(EHM_STATIC, EBT_VERTEX_AND_INDEX);
        parent->addChild(node);
        for (ISceneNode* left : node->getChildren())
            ZA3DAdavi::freeGameData(left);
        node->removeAll();
    }
    node->drop();
}

s32 ZA3DAdavi::PrintNodeProperties(ISceneNode* node, bool recurse, s32 depth)
{
    if (!node)
        return 0;
    const u32 type = node->getType();
    const char code[4] = {static_cast<char>(type & 0xFF), static_cast<char>((type >> 8) & 0xFF),
                          static_cast<char>((type >> 16) & 0xFF), static_cast<char>((type >> 24) & 0xFF)};
    const bool group = type == ESNT_EMPTY || type == ESNT_DUMMY_TRANSFORMATION || type == ESNT_COLLADA_NODE ||
                       type == ESNT_SCENE_MANAGER;
    s32 count = group ? 1 : 0;
    if (!group)
        Logs::infof("Node->getType(): %c%c%c%c", code[0], code[1], code[2], code[3]);
    if (node->getChildren().empty() && !isMeshNode(node))
        Logs::infof("LEAF: %c%c%c%c", code[0], code[1], code[2], code[3]);
    if (recurse)
        for (ISceneNode* child : node->getChildren())
            count += PrintNodeProperties(child, recurse, depth + 1);
    return count;
}
