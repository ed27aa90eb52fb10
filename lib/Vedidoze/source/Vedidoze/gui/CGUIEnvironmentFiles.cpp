// The environment's GUI files: element trees with their attributes and the
// skin, written to and read from XML.
#include "gui/CGUIEnvironment.h"

#include "gui/IGUIElementFactory.h"
#include "io/IAttributes.h"
#include "io/IDuzXMLReader.h"
#include "io/IFileSystem.h"
#include "io/IReadFile.h"
#include "io/IWriteFile.h"
#include "io/IXMLWriter.h"
#include "os/os.h"
#include "video/IVideoDriver.h"

namespace duz
{
namespace gui
{

const wchar_t* const DUZ_XML_FORMAT_GUI_ENV = L"duz_gui";
const wchar_t* const DUZ_XML_FORMAT_GUI_ELEMENT = L"element";
const wchar_t* const DUZ_XML_FORMAT_GUI_ELEMENT_ATTR_TYPE = L"type";

namespace
{

// A null name, which a node need not have, matches nothing. Going through stringw compares the
// characters rather than the two pointers.
bool isGUIFileNode(const wchar_t* name, const wchar_t* wanted)
{
    return name && core::stringw(name) == wanted;
}

} // namespace

// Opens the file by name and leaves the writing to the overload below. That overload never drops
// the file it is given, so the reference is given back here whether or not the save worked.
bool CGUIEnvironment::saveGUI(const c8* filename, IGUIElement* start)
{
    if (!FileSystem || !filename)
        return false;
    io::IWriteFile* file = FileSystem->createAndWriteFile(filename, false);
    if (!file)
        return false;
    const bool saved = saveGUI(file, start);
    file->drop();
    return saved;
}

bool CGUIEnvironment::saveGUI(io::IWriteFile* file, IGUIElement* start)
{
    if (!file || !FileSystem)
        return false;
    io::IXMLWriter* writer = FileSystem->createXMLWriter(file);
    if (!writer)
        return false;
    writer->writeXMLHeader();
    // The flag is a member because writeGUIElement calls itself and returns nothing. It has to be
    // cleared before each save, or one failed save would make the later ones report failure too.
    GUIFileWriteFailed = false;
    // Without a start the whole tree is written, beginning at the environment. With another
    // element as start the file holds just that branch and no skin.
    writeGUIElement(writer, start ? start : this);
    // A file that did not take everything is no saved GUI.
    const bool saved = !writer->hasWriteFailed() && !GUIFileWriteFailed;
    writer->drop();
    return saved;
}

// Writes the element's tag and attributes, then calls itself for the children before closing the
// tag, so the nesting in the XML mirrors the tree.
void CGUIEnvironment::writeGUIElement(io::IXMLWriter* writer, IGUIElement* element)
{
    if (!writer || !element || !FileSystem)
        return;
    io::IAttributes* attributes = FileSystem->createEmptyAttributes();
    if (!attributes)
        return;
    element->serializeAttributes(attributes);

    // Stays null when the element has no attributes. No tag is opened then, and the children are
    // written straight into the enclosing level. An environment without a skin is such a case: its
    // children stand at the top of the file, and loading puts them under home.
    const wchar_t* tag = nullptr;
    if (attributes->getAttributeCount() != 0)
    {
        if (element == this)
        {
            tag = DUZ_XML_FORMAT_GUI_ENV;
            writer->writeElement(tag, false);
        }
        else
        {
            tag = DUZ_XML_FORMAT_GUI_ELEMENT;
            core::stringw type;
            // The cast through u8 keeps bytes above 127 positive: 0xE9 becomes character 233 even
            // where c8 is signed.
            for (const c8* p = element->getTypeName(); p && *p; ++p)
                type += static_cast<wchar_t>(static_cast<u8>(*p));
            writer->writeElement(tag, false, DUZ_XML_FORMAT_GUI_ELEMENT_ATTR_TYPE, type.c_str());
        }
        writer->writeLineBreak();
        writer->writeLineBreak();
        if (!attributes->write(writer, false, nullptr))
            GUIFileWriteFailed = true;
        writer->writeLineBreak();
    }

    for (IGUIElement* child : element->getChildren())
        if (!child->isSubElement())
            writeGUIElement(writer, child);

    if (tag)
    {
        writer->writeClosingTag(tag);
        writer->writeLineBreak();
        writer->writeLineBreak();
    }
    attributes->drop();
}

bool CGUIEnvironment::loadGUI(const c8* filename, IGUIElement* parent)
{
    // A missing file system or name ends in the same logged failure as a file that can't be
    // opened.
    io::IReadFile* file = FileSystem && filename ? FileSystem->createAndOpenFile(filename) : nullptr;
    if (!file)
    {
        os::Printer::log("Unable to open gui file", filename ? filename : "", ELL_ERROR);
        return false;
    }
    const bool loaded = loadGUI(file, parent);
    file->drop();
    return loaded;
}

bool CGUIEnvironment::loadGUI(io::IReadFile* file, IGUIElement* parent)
{
    if (!file)
    {
        os::Printer::log("Unable to open GUI file", ELL_ERROR);
        return false;
    }
    io::IXMLReader* reader = FileSystem ? FileSystem->createXMLReader(file) : nullptr;
    if (!reader)
    {
        os::Printer::log("GUI is not a valid XML file", file->getFileName(), ELL_ERROR);
        return false;
    }
    // Elements with no enclosing element (at the top, or below a type no
    // factory makes) go under the parent given.
    IGUIElement* home = parent ? parent : this;
    while (reader->read())
        readGUIElementInto(reader, parent, home, 0);
    reader->drop();
    return true;
}

// Expects the reader to stand on the element's node already. A null parent means the environment,
// and it also lets a duz_gui node be read as the environment itself.
void CGUIEnvironment::readGUIElement(io::IXMLReader* reader, IGUIElement* parent)
{
    readGUIElementInto(reader, parent, parent ? parent : this, 0);
}

// Handles one node and then reads on until the closing tag of its level, calling itself for nested
// elements. Depth counts these calls from 0, so the call at MaxGUIFileDepth makes no deeper one.
void CGUIEnvironment::readGUIElementInto(io::IXMLReader* reader, IGUIElement* parent, IGUIElement* home, u32 depth)
{
    if (!reader)
        return;
    const io::E_XML_NODE_KIND kind = reader->getNodeType();
    if (kind == io::EXNK_NONE || kind == io::EXNK_ELEMENT_END || kind == io::EXNK_UNKNOWN)
        return;
    // Nesting deeper than this is no GUI anyone made: the rest of the
    // branch is read on at this level instead of recursing without end.
    const bool tooDeep = depth >= MaxGUIFileDepth;

    IGUIElement* current = nullptr;
    const wchar_t* name = reader->getNodeName();
    // The environment's node counts only while no parent is set. When a GUI is loaded under a
    // given parent, this node makes no element: its attributes are read and discarded, so the
    // current skin stays, and its children go under that parent.
    if (kind == io::EXNK_ELEMENT && !parent && isGUIFileNode(name, DUZ_XML_FORMAT_GUI_ENV))
        current = this;
    else if (kind == io::EXNK_ELEMENT && isGUIFileNode(name, DUZ_XML_FORMAT_GUI_ELEMENT))
    {
        const core::stringc type(reader->getAttributeValueSafe(DUZ_XML_FORMAT_GUI_ELEMENT_ATTR_TYPE));
        current = addGUIElement(type.c_str(), parent ? parent : home);
        if (!current)
            os::Printer::log("Could not create GUI element of unknown type", type.c_str(), ELL_INFORMATION);
    }
    // Children of a node without an element of its own go where the file's
    // top level goes.
    IGUIElement* childParent = current ? current : home;
    if (current == this)
        childParent = nullptr;

    // The element's handlers may not remove it while it is read into.
    if (current && current != this)
        current->grab();
    while (reader->read())
    {
        const io::E_XML_NODE_KIND next = reader->getNodeType();
        const wchar_t* nodeName = reader->getNodeName();
        if (next == io::EXNK_ELEMENT)
        {
            if (isGUIFileNode(nodeName, L"attributes"))
            {
                io::IAttributes* attributes = FileSystem->createEmptyAttributes(Driver);
                // Read even when there is no element to take them, so that the loop doesn't meet
                // the single attribute nodes and log them as unknown.
                attributes->read(reader, true, nullptr);
                if (current)
                    current->deserializeAttributes(attributes);
                attributes->drop();
            }
            else if (isGUIFileNode(nodeName, DUZ_XML_FORMAT_GUI_ELEMENT) ||
                     isGUIFileNode(nodeName, DUZ_XML_FORMAT_GUI_ENV))
            {
                if (tooDeep)
                    os::Printer::log("GUI file nests too deep; the rest is read one level up", ELL_ERROR);
                else
                    readGUIElementInto(reader, childParent, home, depth + 1);
            }
            else
                os::Printer::log("Found unknown element in vedidoze GUI file", core::stringc(nodeName).c_str(),
                                 ELL_INFORMATION);
        }
        else if (next == io::EXNK_ELEMENT_END &&
                 (isGUIFileNode(nodeName, DUZ_XML_FORMAT_GUI_ELEMENT) || isGUIFileNode(nodeName, DUZ_XML_FORMAT_GUI_ENV)))
            break;
    }
    if (current && current != this)
        current->drop();
}

void CGUIEnvironment::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    // Leaving the container empty is what makes writeGUIElement omit the environment's tag.
    if (!CurrentSkin)
        return;
    out->addEnum("Skin", CurrentSkin->getType(), GUISkinTypeNames, false);
    CurrentSkin->serializeAttributes(out, options);
}

void CGUIEnvironment::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (in->existsAttribute("Skin"))
    {
        const s32 type = in->getAttributeAsEnumeration("Skin", GUISkinTypeNames);
        // A name no skin has keeps the current skin, which reads the
        // attributes that follow.
        if (type >= 0 && type < EGST_COUNT && (!CurrentSkin || CurrentSkin->getType() != type))
        {
            IGUISkin* skin = createSkin(static_cast<EGUI_SKIN_TYPE>(type));
            setSkin(skin);
            // Gives back the reference that came from createSkin, after setSkin has taken the
            // skin.
            skin->drop();
        }
        if (CurrentSkin)
            CurrentSkin->deserializeAttributes(in, options);
    }
    // Runs with or without a skin entry. The root's size comes from the driver and not from the
    // file, so a GUI saved at 800x600 and loaded on a 1024x768 screen gets a root of 1024x768.
    // Without a driver the root is empty.
    const core::dimension2d<s32> size = Driver ? Driver->getScreenSize() : core::dimension2d<s32>(0, 0);
    RelativeRect = core::rect<s32>(0, 0, size.Width, size.Height);
    AbsoluteRect = RelativeRect;
}

} // namespace gui
} // namespace duz
