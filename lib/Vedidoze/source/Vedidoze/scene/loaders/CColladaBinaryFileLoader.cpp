/*
 * Builds the scene held in a ".bcol" resource and hangs it under the scene manager's root, so the
 * result reaches the caller through the scene graph and not through the return value. A missing
 * resource manager, a failed load or a database that yields no scene ends the path early.
 */
#include "scene/loaders/CColladaBinaryFileLoader.h"

#include "collada/CColladaDatabase.h"
#include "collada/CResFileManager.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNode.h"

#include <cstring>

namespace duz
{
namespace scene
{

CColladaBinaryFileLoader::CColladaBinaryFileLoader(ISceneManager* manager, io::IFileSystem* fs)
    : SceneManager(manager), FileSystem(fs)
{
}

bool CColladaBinaryFileLoader::isALoadableFileExtension(const c8* filename) const
{
    return filename && std::strstr(filename, ".bcol") != nullptr;
}

IAnimatedMesh* CColladaBinaryFileLoader::createMesh(io::IReadFile* file)
{
    collada::CResFileManager* manager = collada::CResFileManager::s_Inst;
    collada::CResFile* resource = manager ? manager->load(file, false, nullptr, false) : nullptr;
    if (!resource)
        return nullptr;
    collada::CColladaDatabase db(resource, &collada::CColladaDatabase::DefaultFactory);
    // The scene comes with the file's animator (when it has animations),
    // bound to the new scene's root.
    ISceneNode* scene = db.constructScene(true);
    if (!scene)
        return nullptr;
    if (SceneManager && SceneManager->getRootSceneNode())
        SceneManager->getRootSceneNode()->addChild(scene);
    // Gives back the reference held since constructScene; a scene that was added lives on through
    // its parent.
    scene->drop();
    return nullptr;
}

ISceneNode* CColladaBinaryFileLoader::createScene(io::IReadFile*) { return nullptr; }

} // namespace scene
} // namespace duz
