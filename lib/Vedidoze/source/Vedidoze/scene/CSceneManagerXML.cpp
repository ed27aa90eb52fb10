// XML scene files: the whole node tree written through the engine's XML
// writer and read back through its reader, nodes made by the registered node
// factories, animators by the animator factories, materials through the
// driver's attribute exchange.
#include "scene/CSceneManager.h"

#include "io/IAttributes.h"
#include "io/IFileSystem.h"
#include "io/IReadFile.h"
#include "io/IWriteFile.h"
#include "io/IXMLWriter.h"
#include "os/os.h"
#include "scene/ISceneNodeAnimator.h"
#include "scene/ISceneNodeAnimatorFactory.h"
#include "scene/ISceneNodeFactory.h"
#include "scene/ISceneUserDataSerializer.h"
#include "scene/dataFileNames.h"
#include "video/IVideoDriver.h"
#include "video/SMaterial.h"

#include <cstring>
#include <cwchar>

namespace duz
{
namespace scene
{

namespace
{

// Saves the node tree as nested XML elements and rebuilds it from them. Saving walks down from the
// root: an element holds the node's attributes, then materials, animators, user data and finally
// its children, and readSceneNode takes these sections back by name. Both directions share
// SceneFileFolder, set for the length of one save or load, through which file names become
// relative to the scene and are found again. Loading also relies on SceneReadDepth and
// SceneRootRead, which loadScene resets before the first node. Each section reader must consume
// its part up to its end tag, even when there is no node to fill.
const wchar_t* const kSceneXmlAttributesElement = L"attributes";
const wchar_t* const kSceneXmlMaterialsElement = L"materials";
const wchar_t* const kSceneXmlAnimatorsElement = L"animators";
const wchar_t* const kSceneXmlUserDataElement = L"userData";

// A null name matches nothing, which keeps it away from wcscmp. The comparison is exact, including
// case.
bool sceneXmlNameIs(const wchar_t* name, const wchar_t* expected)
{
    return name && std::wcscmp(name, expected) == 0;
}

// Type names are plain byte strings: each character stands for itself.
core::stringw sceneXmlWiden(const c8* text)
{
    // A null text gives an empty string. The step through unsigned char stops bytes above 127 from
    // being sign extended: 0xE4 becomes 228 and not a negative value.
    core::stringw out;
    if (text)
        for (; *text; ++text)
            out.append(static_cast<wchar_t>(static_cast<unsigned char>(*text)));
    return out;
}

// The reverse of sceneXmlWiden for characters up to 255. Above that just the low byte survives:
// 0x141 comes out as 0x41, the letter A.
core::stringc sceneXmlNarrow(const wchar_t* text)
{
    core::stringc out;
    if (text)
        for (; *text; ++text)
            out.append(static_cast<c8>(*text));
    return out;
}

// True at the end tag of the element that an operation reads.
bool sceneXmlEndOf(io::IXMLReader* reader, const wchar_t* elementName)
{
    return reader->getNodeType() == io::EXNK_ELEMENT_END && sceneXmlNameIs(reader->getNodeName(), elementName);
}

bool sceneXmlStartOf(io::IXMLReader* reader, const wchar_t* elementName)
{
    return reader->getNodeType() == io::EXNK_ELEMENT && sceneXmlNameIs(reader->getNodeName(), elementName);
}

// The folder of a scene file; empty for one in the working folder, whose
// names need no resolving.
core::stringc sceneXmlFolderOf(io::IFileSystem* fileSystem, const c8* fileName)
{
    // A folder of "." is turned into an empty one as well, because the two name helpers below test
    // the size to see whether there is a folder to work with.
    const core::stringc folder = fileSystem->getFileDir(fileName ? fileName : "");
    return folder == "." ? core::stringc() : folder;
}

// The attributes of a scene's nodes that name files, and what they name.
const struct
{
    const c8* attribute;
    const c8* what;
} kSceneXmlFileNames[] = {{"Mesh", "Scene mesh name"}, {"Heightmap", "Scene height map name"}};

// A file a node names is written relative to the scene's folder when it lies
// below it, so that the scene can be moved with its files and read back. The
// mesh cache keeps its names in lower case: the folder is compared so too.
void sceneXmlRelativeNames(io::IAttributes* attributes, const core::stringc& folder)
{
    // With no folder there is no prefix to cut, and "/" alone would wrongly match absolute names.
    if (folder.size() == 0)
        return;
    // The closing slash makes the match end at a folder boundary: "maps/town/" does not match
    // "maps/town2/a.b3d".
    core::stringc prefix = folder + "/";
    prefix.make_lower();
    for (const auto& entry : kSceneXmlFileNames)
    {
        if (!attributes->existsAttribute(entry.attribute))
            continue;
        // With the folder "Maps/Town" the prefix is "maps/town/", 10 characters. The name
        // "maps/town/mesh/a.b3d" has 20, so its last 10, "mesh/a.b3d", are stored. A name outside
        // the folder is left as it is.
        const core::stringc name = attributes->getAttributeAsString(entry.attribute);
        core::stringc lower = name;
        lower.make_lower();
        // The name must be longer than the prefix, so the remainder has at least one character. It
        // is cut from name and not from lower, which keeps the spelling of what is written.
        if (name.size() > prefix.size() && std::strncmp(lower.c_str(), prefix.c_str(), prefix.size()) == 0)
            attributes->setAttribute(entry.attribute,
                                     name.subString(prefix.size(), static_cast<s32>(name.size() - prefix.size())).c_str());
    }
}

// A file a node read from a scene names must stay at or below the scene's
// folder: it is looked for there first, then as given; a name leaving the
// folder is refused and the node keeps what it has.
void sceneXmlConfineNames(io::IAttributes* attributes, io::IFileSystem* fileSystem, const core::stringc& folder)
{
    for (const auto& entry : kSceneXmlFileNames)
    {
        if (!attributes->existsAttribute(entry.attribute))
            continue;
        const core::stringc name = attributes->getAttributeAsString(entry.attribute);
        if (name.size() == 0)
            continue;
        if (!acceptDataName(name, entry.what))
        {
            // The attribute is emptied before the node sees it, so the refused name does not reach
            // deserializeAttributes.
            attributes->setAttribute(entry.attribute, "");
            continue;
        }
        // For the folder "maps" and the name "a.b3d", "maps/a.b3d" is used if that file exists.
        // Otherwise the attribute keeps "a.b3d" and is resolved later like a name given without a
        // scene.
        const core::stringc beside = folder + "/" + name;
        if (folder.size() && fileSystem->existFile(beside))
            attributes->setAttribute(entry.attribute, beside.c_str());
    }
}

} // namespace

// ---- saving ----

bool CSceneManager::saveScene(const c8* filename, ISceneUserDataSerializer* userDataSerializer)
{
    io::IWriteFile* file = FileSystem && filename ? FileSystem->createAndWriteFile(filename, false) : nullptr;
    if (!file)
        return false;
    const bool saved = saveScene(file, userDataSerializer);
    // The file was opened here and is released here; the overload that takes a file leaves the
    // caller's reference alone.
    file->drop();
    return saved;
}

bool CSceneManager::saveScene(io::IWriteFile* file, ISceneUserDataSerializer* userDataSerializer)
{
    if (!file || !FileSystem)
        return false;
    io::IXMLWriter* writer = FileSystem->createXMLWriter(file);
    if (!writer)
        return false;
    writer->writeXMLHeader();
    // Set before the walk because the recursive writeSceneNode reads it at each level to shorten
    // file names, and cleared afterwards so that the folder does not carry over into later work.
    SceneFileFolder = sceneXmlFolderOf(FileSystem, file->getFileName());
    writeSceneNode(writer, getRootSceneNode(), userDataSerializer);
    SceneFileFolder = "";
    // A file that took only part of the document (a full disk) is a failed
    // save, not a shorter scene.
    const bool complete = !writer->hasWriteFailed();
    // The failure state has to be asked for before this drop, which may destroy the writer.
    writer->drop();
    return complete;
}

// Writes one node and, by recursion, what lies below it. A debug object returns at once, so its
// children are left out of the file too.
void CSceneManager::writeSceneNode(io::IXMLWriter* writer, ISceneNode* node,
                                   ISceneUserDataSerializer* userDataSerializer)
{
    if (!writer || !node || node->isDebugObject() || !FileSystem)
        return;

    // The root gets the scene element without a type, since loading reuses the existing root
    // instead of making one. The name chosen here is needed again for the closing tag at the end.
    const bool isRoot = node == getRootSceneNode();
    const wchar_t* elementName = isRoot ? SceneElementName.c_str() : NodeElementName.c_str();
    if (isRoot)
    {
        writer->writeElement(elementName, false);
    }
    else
    {
        const core::stringw typeName = sceneXmlWiden(getSceneNodeTypeName(node->getType()));
        writer->writeElement(elementName, false, NodeTypeAttributeName.c_str(), typeName.c_str());
    }
    writer->writeLineBreak();
    writer->writeLineBreak();

    // One container serves the node's own attributes and then its animators in turn. It belongs to
    // this call and is dropped at the end.
    io::IAttributes* attributes = FileSystem->createEmptyAttributes(Driver);
    node->serializeAttributes(attributes, nullptr);
    // Must come after the node has filled in its names and before they are written.
    sceneXmlRelativeNames(attributes, SceneFileFolder);
    if (attributes->getAttributeCount() != 0)
    {
        attributes->write(writer);
        writer->writeLineBreak();
    }

    if (node->getMaterialCount() != 0 && Driver)
    {
        writer->writeElement(kSceneXmlMaterialsElement, false);
        writer->writeLineBreak();
        // Entries carry no index of their own: readMaterials assigns them by position, so the
        // order written here matters.
        for (u32 i = 0; i < node->getMaterialCount(); ++i)
        {
            io::IAttributes* material = Driver->createAttributesFromMaterial(node->getMaterial(i));
            if (!material)
                continue;
            material->write(writer);
            material->drop();
        }
        writer->writeClosingTag(kSceneXmlMaterialsElement);
        writer->writeLineBreak();
    }

    if (!node->getAnimators().empty())
    {
        writer->writeElement(kSceneXmlAnimatorsElement, false);
        writer->writeLineBreak();
        for (ISceneNodeAnimator* animator : node->getAnimators())
        {
            // Without the clear, an animator's entry would also contain the node's attributes or
            // those of the animator before it.
            attributes->clear();
            const c8* typeName = getAnimatorTypeName(animator->getType());
            // readAnimators looks up this "Type" entry to choose a factory, so the key must be the
            // same in both places.
            attributes->addString("Type", typeName ? typeName : "");
            animator->serializeAttributes(attributes, nullptr);
            attributes->write(writer);
        }
        writer->writeClosingTag(kSceneXmlAnimatorsElement);
        writer->writeLineBreak();
    }

    if (userDataSerializer)
    {
        // A null result means there is nothing to save and no userData element is written.
        // Otherwise the serializer hands over a reference, which is dropped below.
        if (io::IAttributes* userData = userDataSerializer->getUserDataToSave(node))
        {
            writer->writeLineBreak();
            writer->writeElement(kSceneXmlUserDataElement, false);
            writer->writeLineBreak();
            userData->write(writer);
            writer->writeClosingTag(kSceneXmlUserDataElement);
            writer->writeLineBreak();
            writer->writeLineBreak();
            userData->drop();
        }
    }

    // The children are written before this element is closed; that nesting is what gives them
    // their parent when the file is read.
    for (ISceneNode* child : node->getChildren())
        writeSceneNode(writer, child, userDataSerializer);

    attributes->drop();
    writer->writeClosingTag(elementName);
    writer->writeLineBreak();
    writer->writeLineBreak();
}

// ---- loading ----

bool CSceneManager::loadScene(const c8* filename, ISceneUserDataSerializer* userDataSerializer)
{
    io::IReadFile* file = FileSystem && filename ? FileSystem->createAndOpenFile(filename) : nullptr;
    if (!file)
    {
        os::Printer::log("Unable to open scene file", filename ? filename : "", ELL_ERROR);
        return false;
    }
    const bool loaded = loadScene(file, userDataSerializer);
    file->drop();
    return loaded;
}

// Reads the scene into the existing root, without clearing it first. The file stays the caller's
// to drop.
bool CSceneManager::loadScene(io::IReadFile* file, ISceneUserDataSerializer* userDataSerializer)
{
    if (!file)
    {
        os::Printer::log("Unable to open scene file", ELL_ERROR);
        return false;
    }
    io::IXMLReader* reader = FileSystem ? FileSystem->createXMLReader(file) : nullptr;
    if (!reader)
    {
        os::Printer::log("Scene is not a valid XML file", file->getFileName(), ELL_ERROR);
        return false;
    }

    // Both are members because readSceneNode is recursive. They start afresh here, so an earlier
    // load cannot lower the depth left to this one or pass for a root already found.
    SceneReadDepth = 0;
    SceneRootRead = false;
    SceneFileFolder = sceneXmlFolderOf(FileSystem, file->getFileName());
    // The reader may first report something other than a start tag, such as the XML header.
    // readSceneNode then makes no node but keeps reading, and meets the scene element in its own
    // loop, one call deeper, still with a null parent.
    while (reader->read())
        readSceneNode(reader, nullptr, userDataSerializer);
    SceneFileFolder = "";
    reader->drop();

    // A document without a scene element loaded nothing: that is not a
    // scene file, whatever else it holds.
    if (!SceneRootRead)
    {
        os::Printer::log("Scene file has no duz_scene element", file->getFileName(), ELL_ERROR);
        return false;
    }
    // Nodes of unknown type and those nested too deeply are just logged, so true means that the
    // scene element was found, not that its whole content was created.
    return true;
}

// Moves the reader to the end tag that matches the current start tag, so the caller's next read
// continues with what follows the element. If the reader is not on a start tag, nothing is
// consumed.
void CSceneManager::skipSceneElement(io::IXMLReader* reader)
{
    if (reader->getNodeType() != io::EXNK_ELEMENT)
        return;
    // An empty element is reported as a start followed by an end, so the
    // starts and ends always pair up.
    u32 open = 1;
    // For a node holding one empty element, open runs 1, 2, 1, 0. The loop also stops when the
    // document ends before the count reaches 0.
    while (open != 0 && reader->read())
    {
        if (reader->getNodeType() == io::EXNK_ELEMENT)
            ++open;
        else if (reader->getNodeType() == io::EXNK_ELEMENT_END)
            --open;
    }
}

// Reads the element the reader stands on and continues to its end tag. A null parent means either
// the top level or a parent that could not be created; in the second case nested nodes are read
// past without being made.
void CSceneManager::readSceneNode(io::IXMLReader* reader, ISceneNode* parent,
                                  ISceneUserDataSerializer* userDataSerializer)
{
    if (!reader)
        return;

    // Every nested node element is one more call; a hostile file of deeply
    // nested nodes would otherwise run the stack out.
    if (SceneReadDepth >= MaxSceneNodeDepth)
    {
        os::Printer::log("Scene file nests nodes too deeply, skipped the deeper ones",
                         sceneXmlNarrow(reader->getNodeName()).c_str(), ELL_WARNING);
        // The whole subtree is consumed here; otherwise its end tags would close the caller's
        // element too early. Returning before the increment below leaves the depth count balanced.
        skipSceneElement(reader);
        return;
    }
    ++SceneReadDepth;

    ISceneNode* node = nullptr;
    const bool atStart = reader->getNodeType() == io::EXNK_ELEMENT;
    if (!parent)
    {
        if (atStart && sceneXmlNameIs(reader->getNodeName(), SceneElementName.c_str()))
        {
            node = getRootSceneNode();
            SceneRootRead = true;
        }
    }
    else if (atStart && sceneXmlNameIs(reader->getNodeName(), NodeElementName.c_str()))
    {
        const core::stringc typeName = sceneXmlNarrow(reader->getAttributeValueSafe(NodeTypeAttributeName.c_str()));
        // Runs from the last factory in the list to the first and stops at the first node made:
        // with three factories the indexes are 2, 1, 0. A later entry therefore takes precedence
        // over an earlier one for the same type name.
        for (u32 i = SceneNodeFactoryList.size(); i-- > 0 && !node;)
            node = SceneNodeFactoryList[i]->addSceneNode(typeName.c_str(), parent);
        if (!node)
            os::Printer::log("Could not create scene node of unknown type", typeName.c_str(), ELL_INFORMATION);
    }

    // Runs even when node is null, because the reader still has to get past this element's
    // content.
    while (reader->read())
    {
        const io::E_XML_NODE_KIND kind = reader->getNodeType();
        const wchar_t* name = reader->getNodeName();
        if (kind == io::EXNK_ELEMENT_END)
        {
            // A nested node consumes its own end tag inside its recursive call, so the first such
            // tag seen here closes this element. End tags of other elements are passed over.
            if (sceneXmlNameIs(name, NodeElementName.c_str()) || sceneXmlNameIs(name, SceneElementName.c_str()))
                break;
            continue;
        }
        if (kind != io::EXNK_ELEMENT)
            continue;

        if (sceneXmlNameIs(name, kSceneXmlAttributesElement))
        {
            io::IAttributes* attributes = FileSystem->createEmptyAttributes(Driver);
            attributes->read(reader, true);
            // Must precede deserializeAttributes, which may act on the file names as soon as it
            // gets them.
            sceneXmlConfineNames(attributes, FileSystem, SceneFileFolder);
            if (node)
                node->deserializeAttributes(attributes, nullptr);
            attributes->drop();
        }
        else if (sceneXmlNameIs(name, kSceneXmlMaterialsElement))
        {
            readMaterials(reader, node);
        }
        else if (sceneXmlNameIs(name, kSceneXmlAnimatorsElement))
        {
            readAnimators(reader, node);
        }
        else if (sceneXmlNameIs(name, kSceneXmlUserDataElement))
        {
            readUserData(reader, node, userDataSerializer);
        }
        else if (sceneXmlNameIs(name, NodeElementName.c_str()) || sceneXmlNameIs(name, SceneElementName.c_str()))
        {
            // The node made here becomes the parent of the nested one; if it is null, the nested
            // node elements are not created either.
            readSceneNode(reader, node, userDataSerializer);
        }
        else
        {
            // The element itself is ignored but not skipped: the loop goes on into its content, so
            // a node element inside it is still read as a child of this node.
            os::Printer::log("Found unknown element in vedidoze scene file", sceneXmlNarrow(name).c_str(),
                             ELL_INFORMATION);
        }
    }

    // Called once the children have been read, so a child is reported before its parent.
    if (node && userDataSerializer)
        userDataSerializer->OnNodeLoaded(node);
    --SceneReadDepth;
}

// Fills the node's materials in order, the first entry going to material 0. A null node or a
// missing driver still leaves the reader at the closing materials tag.
void CSceneManager::readMaterials(io::IXMLReader* reader, ISceneNode* node)
{
    u32 index = 0;
    while (reader->read())
    {
        if (sceneXmlEndOf(reader, kSceneXmlMaterialsElement))
            return;
        if (!sceneXmlStartOf(reader, kSceneXmlAttributesElement))
            continue;
        io::IAttributes* attributes = FileSystem->createEmptyAttributes(Driver);
        attributes->read(reader, false);
        // Entries past the node's own materials are read and let go.
        if (node && Driver && index < node->getMaterialCount())
            Driver->fillMaterialStructureFromAttributes(node->getMaterial(index), attributes);
        // Counts entries, whether or not they were applied, which keeps later ones at their
        // position.
        ++index;
        attributes->drop();
    }
}

// Recreates a node's animators, one for each attributes entry whose type a factory knows. An entry
// of unknown type is dropped without a message.
void CSceneManager::readAnimators(io::IXMLReader* reader, ISceneNode* node)
{
    while (reader->read())
    {
        if (sceneXmlEndOf(reader, kSceneXmlAnimatorsElement))
            return;
        if (!sceneXmlStartOf(reader, kSceneXmlAttributesElement))
            continue;
        io::IAttributes* attributes = FileSystem->createEmptyAttributes(Driver);
        attributes->read(reader, false);
        if (node)
        {
            const core::stringc typeName = attributes->getAttributeAsString("Type");
            // Goes from the first factory upwards, the opposite of the search for nodes, and the
            // first to return an animator ends it.
            for (u32 i = 0; i < SceneNodeAnimatorFactoryList.size(); ++i)
            {
                // The factory is given the node because attaching the animator is left to it: this
                // function does not call addAnimator, and below releases the reference it was
                // returned.
                ISceneNodeAnimator* animator =
                    SceneNodeAnimatorFactoryList[i]->createSceneNodeAnimator(typeName.c_str(), node);
                if (!animator)
                    continue;
                animator->deserializeAttributes(attributes, nullptr);
                animator->drop();
                break;
            }
        }
        attributes->drop();
    }
}

// Calls the serializer once for each attributes entry, so several entries give several calls.
// Without a node or a serializer the entries are read and discarded.
void CSceneManager::readUserData(io::IXMLReader* reader, ISceneNode* node,
                                 ISceneUserDataSerializer* userDataSerializer)
{
    while (reader->read())
    {
        if (sceneXmlEndOf(reader, kSceneXmlUserDataElement))
            return;
        if (!sceneXmlStartOf(reader, kSceneXmlAttributesElement))
            continue;
        io::IAttributes* attributes = FileSystem->createEmptyAttributes(Driver);
        attributes->read(reader, false);
        if (node && userDataSerializer)
            userDataSerializer->OnUserDataLoaded(node, attributes);
        // The container is released right after the callback, so a serializer that wants to keep
        // it must take its own reference.
        attributes->drop();
    }
}

// ---- the manager's own settings ----

void CSceneManager::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* /*options*/) const
{
    if (!out)
        return;
    // These keys must match the ones in deserializeAttributes, or the value is not found again on
    // loading.
    out->addString("Name", getName(), false);
    out->addInt("Id", getID(), false);
    out->addColorf("AmbientLight", AmbientLight, false);
}

void CSceneManager::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* /*options*/)
{
    if (!in)
        return;
    // Name, id and ambient light are the settings taken from the file; what follows them is set to
    // fixed values.
    setName(in->getAttributeAsString("Name"));
    setID(in->getAttributeAsInt("Id"));
    setAmbientLight(in->getAttributeAsColorf("AmbientLight"));

    // The root stays the neutral frame of the scene whatever the file says.
    setPosition(core::vector3df(0, 0, 0));
    // The identity rotation: together with position zero and scale one, it makes the children's
    // relative transforms equal to their absolute ones.
    setRotation(core::quaternion(0, 0, 0, 1));
    setScale(core::vector3df(1.0f, 1.0f, 1.0f));
    setAutomaticCulling(EAC_BOX);
    setIsDebugObject(false);
    setVisible(true);
    setDebugDataVisible(0);
    // Comes last so that the absolute transform is computed from the position, rotation and scale
    // just set.
    updateAbsolutePosition();
}

} // namespace scene
} // namespace duz
