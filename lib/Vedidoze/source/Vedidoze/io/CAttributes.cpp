/*
 * Keeps an ordered list of named, typed values, gives access to them by name or by position, and
 * saves them to and loads them from XML. Apart from binary data and enumerations, the public
 * methods for a value kind are thin: they pick a traits struct, and shared templates find the
 * attribute and call its getter or setter, or add a new one. Names need not be unique; a search by
 * name finds the first match. The list holds one reference to each attribute and gives it back on
 * removal. Reading empties the list, then rebuilds attributes through a table of element names.
 */
#include "io/CAttributes.h"

#include "core/DuzAlloc.h"
#include "io/AttributeConversions.h"
#include "io/CEnumAttribute.h"
#include "io/CNumbersAttribute.h"
#include "io/CScalarAttributes.h"
#include "io/CStringAttribute.h"
#include "io/CStringWArrayAttribute.h"
#include "io/CTextureAttribute.h"
#include "io/CUserPointerAttribute.h"
#include "os/os.h"
#include "video/IVideoDriver.h"

#include <cstring>
#include <cwchar>

namespace duz
{
namespace io
{

namespace
{

// Used by both write and read when the caller passes no element name, so a block saved with the
// default is found again with the default.
const wchar_t* const DEFAULT_ELEMENT_NAME = L"attributes";

// Traits of one value kind: the value a getter returns, the argument a
// setter takes, the attribute that add creates, the attribute's getter and
// setter for the kind, and the value reported for a missing attribute.
template <class V, class Attr, class P = const V&>
struct KindBase
{
    // Value and Param differ where a kind is set from a raw pointer but returned as an owning
    // string. For the other non-pointer kinds Param is a const reference to Value.
    typedef V Value;
    typedef P Param;
    // An ordinary static function: addValue calls K::make, which is resolved at compile time, so a
    // kind replaces this version by declaring its own make. The driver goes unused here, but it
    // has to stay in the signature because addValue passes it for every kind.
    static IAttribute* make(const c8* name, Param v, bool flag, video::IVideoDriver*)
    {
        return DUZ_NEW Attr(name, v, flag);
    }
};

// The getter and setter are called on whatever attribute is stored, without a look at its type.
// Asking for an int where a float attribute is stored ends in that attribute's own getInt, so any
// conversion is decided there. The kinds below work the same way.
struct IntKind : KindBase<s32, CIntAttribute>
{
    static Value get(IAttribute* a) { return a->getInt(); }
    static void set(IAttribute* a, Param v) { a->setInt(v); }
    static Value missing() { return 0; }
};

struct FloatKind : KindBase<f32, CFloatAttribute>
{
    static Value get(IAttribute* a) { return a->getFloat(); }
    static void set(IAttribute* a, Param v) { a->setFloat(v); }
    static Value missing() { return 0.0f; }
};

// Set from a zero-terminated narrow text and returned as a string object by value, so the caller's
// result does not depend on the attribute staying in the list.
struct StringKind : KindBase<core::stringc, CStringAttribute, const c8*>
{
    static Value get(IAttribute* a) { return a->getString(); }
    static void set(IAttribute* a, Param v) { a->setString(v); }
    static Value missing() { return Value(); }
};

// Creates the same attribute class as the narrow text kind. The argument type picks the wide
// constructor and the wide setString, so narrow and wide access meet in one attribute.
struct StringWKind : KindBase<core::stringw, CStringAttribute, const wchar_t*>
{
    static Value get(IAttribute* a) { return a->getStringW(); }
    static void set(IAttribute* a, Param v) { a->setString(v); }
    static Value missing() { return Value(); }
};

// The getter returns the array by value; a caller that walks a large array should fetch it once
// and keep it rather than ask again for each element.
struct ArrayKind : KindBase<core::array<core::stringw>, CStringWArrayAttribute>
{
    static Value get(IAttribute* a) { return a->getArray(); }
    static void set(IAttribute* a, Param v) { a->setArray(v); }
    static Value missing() { return Value(); }
};

struct BoolKind : KindBase<bool, CBoolAttribute>
{
    static Value get(IAttribute* a) { return a->getBool(); }
    static void set(IAttribute* a, Param v) { a->setBool(v); }
    static Value missing() { return false; }
};

// A missing colour is the packed value 0, so its alpha is 0 as well. The float colour below
// differs: its missing value has alpha 1.
struct ColorKind : KindBase<video::SColor, CColorAttribute>
{
    static Value get(IAttribute* a) { return a->getColor(); }
    static void set(IAttribute* a, Param v) { a->setColor(v); }
    static Value missing() { return video::SColor(0u); }
};

// The setter shares the name setColor with the packed colour kind; the type of the argument
// selects the float overload.
struct ColorfKind : KindBase<video::SColorf, CColorfAttribute>
{
    static Value get(IAttribute* a) { return a->getColorf(); }
    static void set(IAttribute* a, Param v) { a->setColor(v); }
    static Value missing() { return video::SColorf(0.0f, 0.0f, 0.0f, 1.0f); }
};

struct Vector3dKind : KindBase<core::vector3df, CVector3DAttribute>
{
    static Value get(IAttribute* a) { return a->getVector(); }
    static void set(IAttribute* a, Param v) { a->setVector(v); }
    static Value missing() { return Value(0, 0, 0); }
};

struct Position2dKind : KindBase<core::position2di, CPosition2DAttribute>
{
    static Value get(IAttribute* a) { return a->getPosition(); }
    static void set(IAttribute* a, Param v) { a->setPosition(v); }
    static Value missing() { return Value(0, 0); }
};

struct RectKind : KindBase<core::recti, CRectAttribute>
{
    static Value get(IAttribute* a) { return a->getRect(); }
    static void set(IAttribute* a, Param v) { a->setRect(v); }
    static Value missing() { return Value(0, 0, 0, 0); }
};

struct MatrixKind : KindBase<core::matrix4, CMatrixAttribute>
{
    static Value get(IAttribute* a) { return a->getMatrix(); }
    static void set(IAttribute* a, Param v) { a->setMatrix(v); }
    static Value missing() { return Value(); }
};

struct QuaternionKind : KindBase<core::quaternion, CQuaternionAttribute>
{
    static Value get(IAttribute* a) { return a->getQuaternion(); }
    static void set(IAttribute* a, Param v) { a->setQuaternion(v); }
    // Not the identity rotation: the missing value has always been this one,
    // and callers may test for it.
    static Value missing() { return Value(0, 1, 0, 0); }
};

struct Box3dKind : KindBase<core::aabbox3df, CBBoxAttribute>
{
    static Value get(IAttribute* a) { return a->getBBox(); }
    static void set(IAttribute* a, Param v) { a->setBBox(v); }
    static Value missing() { return Value(0, 0, 0, 0, 0, 0); }
};

struct Plane3dKind : KindBase<core::plane3df, CPlaneAttribute>
{
    static Value get(IAttribute* a) { return a->getPlane(); }
    static void set(IAttribute* a, Param v) { a->setPlane(v); }
    // Normal (0, 1, 0), distance -0.0.
    static Value missing() { return Value(); }
};

struct Triangle3dKind : KindBase<core::triangle3df, CTriangleAttribute>
{
    static Value get(IAttribute* a) { return a->getTriangle(); }
    static void set(IAttribute* a, Param v) { a->setTriangle(v); }
    static Value missing()
    {
        return Value(core::vector3df(0, 0, 0), core::vector3df(0, 0, 0), core::vector3df(0, 0, 0));
    }
};

struct Line2dKind : KindBase<core::line2df, CLine2dAttribute>
{
    static Value get(IAttribute* a) { return a->getLine2d(); }
    static void set(IAttribute* a, Param v) { a->setLine2d(v); }
    static Value missing() { return Value(0, 0, 0, 0); }
};

struct Line3dKind : KindBase<core::line3df, CLine3dAttribute>
{
    static Value get(IAttribute* a) { return a->getLine3d(); }
    static void set(IAttribute* a, Param v) { a->setLine3d(v); }
    static Value missing() { return Value(0, 0, 0, 0, 0, 0); }
};

// Works on plain texture pointers. A null result can mean that the name is absent or that the
// attribute holds no texture.
struct TextureKind : KindBase<video::ITexture*, CTextureAttribute, video::ITexture*>
{
    // The texture attribute loads named textures through the container's
    // driver.
    static IAttribute* make(const c8* name, Param v, bool flag, video::IVideoDriver* driver)
    {
        return DUZ_NEW CTextureAttribute(name, v, driver, flag);
    }
    static Value get(IAttribute* a) { return a->getTexture(); }
    static void set(IAttribute* a, Param v) { a->setTexture(v); }
    static Value missing() { return nullptr; }
};

struct UserPointerKind : KindBase<void*, CUserPointerAttribute, void*>
{
    static Value get(IAttribute* a) { return a->getUserPointer(); }
    static void set(IAttribute* a, Param v) { a->setUserPointer(v); }
    static Value missing() { return nullptr; }
};

// The position of the first literal equal to the text, byte for byte.
s32 findLiteral(const c8* text, const c8* const* literals)
{
    // A null text comes here when the attribute found has no enumeration value to give; it counts
    // as not found, like a null list.
    if (!text || !literals)
        return -1;
    // The list has no length, so it must end with a null entry or the loop runs past its end. With
    // "none", "custom", null, the text "custom" gives 1 and "Custom" gives -1, since case matters.
    for (s32 i = 0; literals[i]; ++i)
        if (std::strcmp(literals[i], text) == 0)
            return i;
    return -1;
}

// The attribute a type element starts with; its "value" text then sets it.
// Elements of kinds that are never read back (binary, user pointer and the
// plain lists) have no entry.
struct ElementReader
{
    // Compared whole and with case against the element's name. It has to equal the type string the
    // attribute class reports, because write uses that string as the element name.
    const wchar_t* TypeString;
    // A plain function pointer, which works because the lambdas in the table capture nothing;
    // whatever Make needs must come through its parameters.
    IAttribute* (*Make)(const c8* name, video::IVideoDriver* driver);
};

// Searched from the top by readAttributeFromXML. Whole names are compared, so "color" does not
// catch "colorf" and the order of entries does not matter. A new attribute class that should
// survive a save and load needs an entry here, with the flag off as in the others.
const ElementReader ELEMENT_READERS[] = {
    {L"enum",
     [](const c8* n, video::IVideoDriver*) -> IAttribute* {
         // The XML element carries the chosen text but no list of literals, so the attribute
         // starts without one. Callers who want a number pass their own list to
         // getAttributeAsEnumeration.
         return DUZ_NEW CEnumAttribute(n, "", nullptr, false);
     }},
    {L"color",
     [](const c8* n, video::IVideoDriver*) -> IAttribute* {
         return DUZ_NEW CColorAttribute(n, video::SColor(0u), false);
     }},
    {L"colorf",
     [](const c8* n, video::IVideoDriver*) -> IAttribute* {
         return DUZ_NEW CColorfAttribute(n, video::SColorf(0, 0, 0, 1), false);
     }},
    {L"float",
     [](const c8* n, video::IVideoDriver*) -> IAttribute* {
         return DUZ_NEW CFloatAttribute(n, 0.0f, false);
     }},
    {L"int",
     [](const c8* n, video::IVideoDriver*) -> IAttribute* {
         return DUZ_NEW CIntAttribute(n, 0, false);
     }},
    {L"bool",
     [](const c8* n, video::IVideoDriver*) -> IAttribute* {
         return DUZ_NEW CBoolAttribute(n, false, false);
     }},
    {L"string",
     [](const c8* n, video::IVideoDriver*) -> IAttribute* {
         return DUZ_NEW CStringAttribute(n, "", false);
     }},
    {L"texture",
     [](const c8* n, video::IVideoDriver* d) -> IAttribute* {
         // Starts without a texture but with the container's driver, so that the text set
         // afterwards can name a texture to load.
         return DUZ_NEW CTextureAttribute(n, nullptr, d, false);
     }},
    {L"vector3d",
     [](const c8* n, video::IVideoDriver*) -> IAttribute* {
         return DUZ_NEW CVector3DAttribute(n, core::vector3df(0, 0, 0), false);
     }},
    {L"position",
     [](const c8* n, video::IVideoDriver*) -> IAttribute* {
         return DUZ_NEW CPosition2DAttribute(n, core::position2di(0, 0), false);
     }},
    {L"rect",
     [](const c8* n, video::IVideoDriver*) -> IAttribute* {
         return DUZ_NEW CRectAttribute(n, core::recti(0, 0, 0, 0), false);
     }},
    {L"matrix",
     [](const c8* n, video::IVideoDriver*) -> IAttribute* {
         return DUZ_NEW CMatrixAttribute(n, core::matrix4(), false);
     }},
    {L"quaternion",
     [](const c8* n, video::IVideoDriver*) -> IAttribute* {
         // The starting value is the identity rotation, unlike the value reported for an absent
         // name, which is (0, 1, 0, 0).
         return DUZ_NEW CQuaternionAttribute(n, core::quaternion(0, 0, 0, 1), false);
     }},
    {L"box3d",
     [](const c8* n, video::IVideoDriver*) -> IAttribute* {
         // Starts as a box from -1 to 1 on each axis, while an absent name reads as a box of no
         // size at the origin.
         return DUZ_NEW CBBoxAttribute(n, core::aabbox3df(-1, -1, -1, 1, 1, 1), false);
     }},
    {L"plane",
     [](const c8* n, video::IVideoDriver*) -> IAttribute* {
         return DUZ_NEW CPlaneAttribute(n, core::plane3df(), false);
     }},
    {L"triangle",
     [](const c8* n, video::IVideoDriver*) -> IAttribute* {
         return DUZ_NEW CTriangleAttribute(n, Triangle3dKind::missing(), false);
     }},
    {L"line2d",
     [](const c8* n, video::IVideoDriver*) -> IAttribute* {
         // Starts as the line from (0, 0) to (1, 1), while an absent name reads as all zeros. The
         // 3D line below differs from its missing value in the same way.
         return DUZ_NEW CLine2dAttribute(n, core::line2df(0, 0, 1, 1), false);
     }},
    {L"line3d",
     [](const c8* n, video::IVideoDriver*) -> IAttribute* {
         return DUZ_NEW CLine3dAttribute(n, core::line3df(0, 0, 0, 1, 1, 1), false);
     }},
};

bool sameText(const wchar_t* a, const wchar_t* b)
{
    // Two null texts are not the same here: a reader with no current node name must not match a
    // block or an element type.
    return a && b && std::wcscmp(a, b) == 0;
}

// Counts above this are believed only when the element carries at least as
// many XML attributes, so a lying count cannot make millions of strings.
const s32 STRING_ARRAY_TRUSTED_COUNT = 65536;

// The index n of an XML attribute named "value" followed by n in plain
// decimal (no sign, no leading zeros); -1 for any other name.
s32 stringArrayIndex(const wchar_t* name)
{
    // The prefix is five characters long; wcsncmp stops at a terminator, so a name shorter than
    // that is rejected without reading past its end.
    if (!name || std::wcsncmp(name, L"value", 5) != 0)
        return -1;
    const wchar_t* p = name + 5;
    // Each index has exactly one accepted spelling. "value0" gives 0 and "value12" gives 12, while
    // "value" has no digits and "value01" has a leading zero, so both give -1.
    if (!*p || (p[0] == L'0' && p[1]))
        return -1;
    // Wider than the result so that one more digit can be added before the range is tested. The
    // index is at most 2147483647 before each step, so the largest intermediate is 21474836479,
    // which fits in 64 bits.
    s64 index = 0;
    for (; *p; ++p)
    {
        if (*p < L'0' || *p > L'9')
            return -1;
        index = index * 10 + (*p - L'0');
        // Tested after each digit, not at the end; a very long run of digits would otherwise
        // overflow even the 64-bit sum.
        if (index > INT32_MAX)
            return -1;
    }
    return static_cast<s32>(index);
}

} // namespace

// Takes its own reference to the driver, which may be null. The driver is kept to be handed to
// texture attributes when they are made.
CAttributes::CAttributes(video::IVideoDriver* driver) : Driver(driver)
{
    if (Driver)
        Driver->grab();
}

// The attributes go before the driver: texture attributes were given the driver, and this order
// keeps the container's reference to it alive while they are being released.
CAttributes::~CAttributes()
{
    clear();
    if (Driver)
        Driver->drop();
}

// ---- common ----

IAttribute* CAttributes::getAttributeP(const c8* attributeName) const
{
    // A null name matches nothing, so getters given one return their missing value.
    if (!attributeName)
        return nullptr;
    // A linear search from the front. When several attributes share a name, the earliest added one
    // is found and the later ones can be reached by index alone.
    for (u32 i = 0; i < Attributes.size(); ++i)
        if (Attributes[i]->getName() == attributeName)
            return Attributes[i];
    return nullptr;
}

// Turns a caller's signed index into an attribute or null. The sign is tested before the cast, so
// -1, which findAttribute gives for an absent name, can be passed on and simply finds nothing.
IAttribute* CAttributes::attributeAt(s32 index) const
{
    if (index < 0 || static_cast<u32>(index) >= Attributes.size())
        return nullptr;
    return Attributes[static_cast<u32>(index)];
}

// Takes over the caller's reference. After the call the pointer must not be used any more, since
// the attribute may already have been released; set it up completely before appending it.
void CAttributes::append(IAttribute* attribute)
{
    if (!attribute)
        return;
    // The size is compared before and after because push_back does not report here whether the
    // element was stored.
    const u32 before = Attributes.size();
    Attributes.push_back(attribute);
    // The list could not grow: the attribute has no owner.
    if (Attributes.size() == before)
        attribute->drop();
}

// Removes one attribute at most. Another one with the same name further back stays and is the one
// found from then on, and the indices behind the gap move down by one.
void CAttributes::removeFirst(const c8* attributeName)
{
    const s32 index = findAttribute(attributeName);
    if (index < 0)
        return;
    // The reference is released while the pointer is still in the list; after the erase this index
    // would refer to the next attribute.
    Attributes[static_cast<u32>(index)]->drop();
    Attributes.erase(static_cast<u32>(index));
}

// Appends without looking for the name. Adding "size" twice leaves two attributes: getters by name
// see the first, and the second is reached by its index.
template <class K>
void CAttributes::addValue(const c8* name, typename K::Param value, bool flag)
{
    append(K::make(name, value, flag, Driver));
}

// An existing attribute is changed in place and keeps its type and position: setting a float on an
// int attribute calls that attribute's setFloat and does not replace it. If the name is absent, a
// new attribute of kind K is appended with the flag off.
template <class K>
void CAttributes::setByName(const c8* name, typename K::Param value)
{
    if (IAttribute* a = getAttributeP(name))
        K::set(a, value);
    else
        addValue<K>(name, value, false);
}

// The missing value looks like any stored one: 0 from an int getter may be a real 0. Callers who
// must tell them apart ask existsAttribute first.
template <class K>
typename K::Value CAttributes::getByName(const c8* name) const
{
    if (IAttribute* a = getAttributeP(name))
        return K::get(a);
    return K::missing();
}

// The same fallback as by name, so an index out of range is no error and returns K's missing
// value.
template <class K>
typename K::Value CAttributes::getByIndex(s32 index) const
{
    if (IAttribute* a = attributeAt(index))
        return K::get(a);
    return K::missing();
}

// An index out of range is ignored. Unlike the setter by name it cannot add an attribute, because
// there is no name to give it.
template <class K>
void CAttributes::setByIndex(s32 index, typename K::Param value)
{
    if (IAttribute* a = attributeAt(index))
        K::set(a, value);
}

u32 CAttributes::getAttributeCount() const
{
    return Attributes.size();
}

// Null for an index out of range, unlike the type strings below, which fall back to a text. Check
// the result before using it as a string.
const c8* CAttributes::getAttributeName(s32 index)
{
    IAttribute* a = attributeAt(index);
    return a ? a->getName().c_str() : nullptr;
}

E_ATTRIBUTE_KIND CAttributes::getAttributeType(const c8* attributeName)
{
    IAttribute* a = getAttributeP(attributeName);
    return a ? a->getType() : EAT_UNKNOWN;
}

E_ATTRIBUTE_KIND CAttributes::getAttributeType(s32 index)
{
    IAttribute* a = attributeAt(index);
    return a ? a->getType() : EAT_UNKNOWN;
}

// The fallback is a text and not null, so the result for an absent attribute can be printed or
// compared as it is. The same holds for the version by index.
const wchar_t* CAttributes::getAttributeTypeString(const c8* attributeName)
{
    IAttribute* a = getAttributeP(attributeName);
    return a ? a->getTypeString() : L"unknown";
}

const wchar_t* CAttributes::getAttributeTypeString(s32 index)
{
    IAttribute* a = attributeAt(index);
    return a ? a->getTypeString() : L"unknown";
}

bool CAttributes::existsAttribute(const c8* attributeName)
{
    return getAttributeP(attributeName) != nullptr;
}

// The same first-match search as getAttributeP, giving the position instead. The index stays right
// while attributes are being added, since they go to the end, but not after a removal, a clear or
// a read.
s32 CAttributes::findAttribute(const c8* attributeName)
{
    if (!attributeName)
        return -1;
    for (u32 i = 0; i < Attributes.size(); ++i)
        if (Attributes[i]->getName() == attributeName)
            return static_cast<s32>(i);
    return -1;
}

// Gives up the container's reference to each attribute before the list forgets the pointers;
// emptying the list first would lose the references. Both the destructor and read depend on this.
void CAttributes::clear()
{
    for (u32 i = 0; i < Attributes.size(); ++i)
        Attributes[i]->drop();
    Attributes.clear();
}

// ---- XML ----

bool CAttributes::write(IXMLWriter* writer, bool writeXMLHeader, const wchar_t* elementName)
{
    if (!writer)
        return false;
    if (writeXMLHeader)
        writer->writeXMLHeader();

    // The same name opens and closes the block, and read recognises the end of the block by it. A
    // block written under its own name must be read with that name.
    const wchar_t* blockName = elementName ? elementName : DEFAULT_ELEMENT_NAME;
    writer->writeElement(blockName, false);
    writer->writeLineBreak();

    for (u32 i = 0; i < Attributes.size(); ++i)
    {
        IAttribute* a = Attributes[i];
        const core::stringw name(a->getName());
        // Arrays need an element of their own shape, since a single "value" text cannot show where
        // one string ends and the next begins.
        if (a->getType() == EAT_STRINGWARRAY)
        {
            // One copy is taken and used for both the count and the values, so the two agree.
            const core::array<core::stringw> strings = a->getArray();
            core::array<core::stringw> names;
            core::array<core::stringw> values;
            // Two more than the strings, for the "name" and "count" entries placed in front. names
            // and values are parallel: entry i of one belongs to entry i of the other.
            names.reallocate(strings.size() + 2);
            values.reallocate(strings.size() + 2);
            names.push_back(core::stringw(L"name"));
            values.push_back(name);
            names.push_back(core::stringw(L"count"));
            values.push_back(core::stringw(static_cast<unsigned int>(strings.size())));
            for (u32 n = 0; n < strings.size(); ++n)
            {
                core::stringw valueName(L"value");
                // Appends the index in decimal, the spelling stringArrayIndex accepts. An array of
                // "a" and "b" is written with count 2, value0 "a" and value1 "b".
                valueName += n;
                names.push_back(valueName);
                values.push_back(strings[n]);
            }
            writer->writeElement(a->getTypeString(), true, names, values);
        }
        else
        {
            // The attribute turns itself into text, whatever its type. The type, name and text are
            // what is stored; the flag is not written, so attributes come back from read with it
            // off.
            const core::stringw value = a->getStringW();
            writer->writeElement(a->getTypeString(), true, L"name", name.c_str(), L"value", value.c_str());
        }
        writer->writeLineBreak();
    }

    writer->writeClosingTag(blockName);
    writer->writeLineBreak();
    // A block the file did not take whole is no saved block.
    return !writer->hasWriteFailed();
}

bool CAttributes::read(IXMLReader* reader, bool readCurrentElementOnly, const wchar_t* elementName)
{
    // Without a reader the present attributes stay as they are; past this point the old contents
    // are lost, even when the block name does not match and false is returned.
    if (!reader)
        return false;

    clear();

    const wchar_t* blockName = elementName ? elementName : DEFAULT_ELEMENT_NAME;
    // The parameter adds just this test that the reader already stands on the block's element. The
    // loop below is the same in both cases.
    if (readCurrentElementOnly && !sameText(reader->getNodeName(), blockName))
        return false;

    // Goes through the nodes until the closing tag of the block. If the opening element is still
    // ahead, it passes through readAttributeFromXML too, where the default name "attributes"
    // matches no type and is skipped. Closing tags with other names are passed over.
    while (reader->read())
    {
        switch (reader->getNodeType())
        {
        case EXNK_ELEMENT:
            readAttributeFromXML(reader);
            break;
        case EXNK_ELEMENT_END:
            if (sameText(reader->getNodeName(), blockName))
                return true;
            break;
        default:
            break;
        }
    }
    // Running out of input without meeting the closing tag also counts as success, with the
    // attributes read so far in the list.
    return true;
}

void CAttributes::readAttributeFromXML(IXMLReader* reader)
{
    // An empty name matches no entry, so an element without a name is skipped.
    const wchar_t* nodeName = reader->getNodeName();
    if (!nodeName)
        nodeName = L"";
    const core::stringc name(reader->getAttributeValue(L"name"));

    if (sameText(nodeName, L"stringwarray"))
    {
        const s32 count = reader->getAttributeValueAsInt(L"count");
        // Counts all XML attributes of the element, including "name" and "count". An array written
        // by this class has two more of them than strings, so it passes the test below at any
        // size.
        const s32 present = reader->getAttributeCount();
        // Both conditions must hold to reject. A count of 100000 with 5 XML attributes is skipped;
        // 60000 with 5 is accepted and gives mostly empty strings; 70000 with 70002 is accepted as
        // well.
        if (count > STRING_ARRAY_TRUSTED_COUNT && count > present)
        {
            core::stringc message("Attributes: string array skipped, its count is larger than its values: ");
            message += name;
            os::Printer::log(message.c_str(), ELL_WARNING);
            return;
        }

        // Every index below the count gets a string, the empty one when its
        // XML attribute is missing; the first of repeated names counts.
        core::array<core::stringw> strings;
        // Runs parallel to strings and marks the indices already filled, because an empty string
        // alone cannot show whether a value was given.
        core::array<bool> found;
        // A missing or negative count becomes 0; the attribute is still added, with an empty
        // array.
        const u32 n = count > 0 ? static_cast<u32>(count) : 0u;
        strings.reallocate(n);
        found.reallocate(n);
        for (u32 i = 0; i < n; ++i)
        {
            strings.push_back(core::stringw());
            found.push_back(false);
        }
        for (s32 i = 0; i < present; ++i)
        {
            const s32 index = stringArrayIndex(reader->getAttributeName(i));
            // The range tests come first, as they guard the lookup in found. With count 2 and the
            // attributes value1="b", value1="c", value5="x", the result is an empty string and
            // "b": the second value1 and value5 are dropped.
            if (index < 0 || static_cast<u32>(index) >= strings.size() || found[static_cast<u32>(index)])
                continue;
            strings[static_cast<u32>(index)] = reader->getAttributeValue(i);
            found[static_cast<u32>(index)] = true;
        }
        addArray(name.c_str(), strings, false);
        return;
    }

    // An element whose name is not in the table falls out of the loop and adds nothing, with no
    // message, so foreign elements within a block do no harm to the rest.
    for (const ElementReader& entry : ELEMENT_READERS)
    {
        if (!sameText(nodeName, entry.TypeString))
            continue;
        IAttribute* a = entry.Make(name.c_str(), Driver);
        const wchar_t* value = reader->getAttributeValue(L"value");
        // The attribute parses the text itself. A missing "value" is passed as an empty text,
        // never as null. This has to come before append, which takes over the reference.
        a->setString(value ? value : L"");
        append(a);
        return;
    }
}

// ---- int ----

void CAttributes::addInt(const c8* attributeName, s32 value, bool flag)
{
    addValue<IntKind>(attributeName, value, flag);
}

void CAttributes::setAttribute(const c8* attributeName, s32 value)
{
    setByName<IntKind>(attributeName, value);
}

s32 CAttributes::getAttributeAsInt(const c8* attributeName)
{
    return getByName<IntKind>(attributeName);
}

s32 CAttributes::getAttributeAsInt(s32 index)
{
    return getByIndex<IntKind>(index);
}

void CAttributes::setAttribute(s32 index, s32 value)
{
    setByIndex<IntKind>(index, value);
}

// ---- float ----

void CAttributes::addFloat(const c8* attributeName, f32 value, bool flag)
{
    addValue<FloatKind>(attributeName, value, flag);
}

void CAttributes::setAttribute(const c8* attributeName, f32 value)
{
    setByName<FloatKind>(attributeName, value);
}

f32 CAttributes::getAttributeAsFloat(const c8* attributeName)
{
    return getByName<FloatKind>(attributeName);
}

f32 CAttributes::getAttributeAsFloat(s32 index)
{
    return getByIndex<FloatKind>(index);
}

void CAttributes::setAttribute(s32 index, f32 value)
{
    setByIndex<FloatKind>(index, value);
}

// ---- narrow text ----

void CAttributes::addString(const c8* attributeName, const c8* value, bool flag)
{
    // The value goes to the attribute's constructor as it is; the meaning of null as removal
    // belongs to setAttribute by name and does not apply here.
    addValue<StringKind>(attributeName, value, flag);
}

// Null means removal: the first attribute with this name goes, and nothing is added if there is
// none. This differs from the kinds that always store what they are given.
void CAttributes::setAttribute(const c8* attributeName, const c8* value)
{
    if (value)
        setByName<StringKind>(attributeName, value);
    else
        removeFirst(attributeName);
}

core::stringc CAttributes::getAttributeAsString(const c8* attributeName)
{
    return getByName<StringKind>(attributeName);
}

void CAttributes::getAttributeAsString(const c8* attributeName, c8* target, s32 bufferSize)
{
    // The temporary string lives until the end of the whole statement, so its characters are valid
    // during the copy. A buffer of 4 receives "hel" from "hello"; for a missing attribute it
    // receives just the terminator.
    copyTextToBuffer(getByName<StringKind>(attributeName).c_str(), target, bufferSize);
}

core::stringc CAttributes::getAttributeAsString(s32 index)
{
    return getByIndex<StringKind>(index);
}

// Null does not remove anything here; it is handed on to the attribute found, unlike in the setter
// by name.
void CAttributes::setAttribute(s32 index, const c8* value)
{
    setByIndex<StringKind>(index, value);
}

// ---- wide text ----

void CAttributes::addString(const c8* attributeName, const wchar_t* value, bool flag)
{
    addValue<StringWKind>(attributeName, value, flag);
}

// Follows the same rule as the narrow setter: null removes the first attribute of this name.
void CAttributes::setAttribute(const c8* attributeName, const wchar_t* value)
{
    if (value)
        setByName<StringWKind>(attributeName, value);
    else
        removeFirst(attributeName);
}

core::stringw CAttributes::getAttributeAsStringW(const c8* attributeName)
{
    return getByName<StringWKind>(attributeName);
}

void CAttributes::getAttributeAsStringW(const c8* attributeName, wchar_t* target, s32 bufferSize)
{
    // The size counts wide characters and not bytes. Passing sizeof of a wchar_t array would allow
    // writing beyond its end.
    copyTextToBuffer(getByName<StringWKind>(attributeName).c_str(), target, bufferSize);
}

core::stringw CAttributes::getAttributeAsStringW(s32 index)
{
    return getByIndex<StringWKind>(index);
}

void CAttributes::setAttribute(s32 index, const wchar_t* value)
{
    setByIndex<StringWKind>(index, value);
}

// ---- binary data ----

void CAttributes::addBinary(const c8* attributeName, void* data, s32 dataSizeInBytes, bool flag)
{
    // Binary data takes a pointer and a size together, which does not fit the single Param of a
    // kind, so these methods call append and the attribute directly.
    append(DUZ_NEW CBinaryAttribute(attributeName, data, dataSizeInBytes, flag));
}

void CAttributes::setAttribute(const c8* attributeName, void* data, s32 dataSizeInBytes)
{
    // As with the other setters, an existing attribute of another type is kept and asked to take
    // the bytes through its own setBinary.
    if (IAttribute* a = getAttributeP(attributeName))
        a->setBinary(data, dataSizeInBytes);
    else
        append(DUZ_NEW CBinaryAttribute(attributeName, data, dataSizeInBytes, false));
}

void CAttributes::getAttributeAsBinaryData(const c8* attributeName, void* outData, s32 maxSizeInBytes)
{
    // When the name is absent outData is not touched, and nothing reports it. Callers should fill
    // the buffer beforehand or check that the attribute exists.
    if (IAttribute* a = getAttributeP(attributeName))
        a->getBinary(outData, maxSizeInBytes);
}

void CAttributes::getAttributeAsBinaryData(s32 index, void* outData, s32 maxSizeInBytes)
{
    if (IAttribute* a = attributeAt(index))
        a->getBinary(outData, maxSizeInBytes);
}

void CAttributes::setAttribute(s32 index, void* data, s32 dataSizeInBytes)
{
    if (IAttribute* a = attributeAt(index))
        a->setBinary(data, dataSizeInBytes);
}

// ---- wide-string array ----

void CAttributes::addArray(const c8* attributeName, const core::array<core::stringw>& value, bool flag)
{
    addValue<ArrayKind>(attributeName, value, flag);
}

void CAttributes::setAttribute(const c8* attributeName, const core::array<core::stringw>& value)
{
    setByName<ArrayKind>(attributeName, value);
}

core::array<core::stringw> CAttributes::getAttributeAsArray(const c8* attributeName)
{
    return getByName<ArrayKind>(attributeName);
}

core::array<core::stringw> CAttributes::getAttributeAsArray(s32 index)
{
    return getByIndex<ArrayKind>(index);
}

void CAttributes::setAttribute(s32 index, const core::array<core::stringw>& value)
{
    setByIndex<ArrayKind>(index, value);
}

// ---- bool ----

void CAttributes::addBool(const c8* attributeName, bool value, bool flag)
{
    addValue<BoolKind>(attributeName, value, flag);
}

// Among these overloads, a pointer to const that is neither narrow nor wide text converts to bool
// and not to void*, so passing one stores true here instead of the pointer.
void CAttributes::setAttribute(const c8* attributeName, bool value)
{
    setByName<BoolKind>(attributeName, value);
}

bool CAttributes::getAttributeAsBool(const c8* attributeName)
{
    return getByName<BoolKind>(attributeName);
}

bool CAttributes::getAttributeAsBool(s32 index)
{
    return getByIndex<BoolKind>(index);
}

void CAttributes::setAttribute(s32 index, bool value)
{
    setByIndex<BoolKind>(index, value);
}

// ---- enumeration ----

void CAttributes::addEnum(const c8* attributeName, const c8* enumValue, const c8* const* enumerationLiterals, bool flag)
{
    append(DUZ_NEW CEnumAttribute(attributeName, enumValue, enumerationLiterals, flag));
}

void CAttributes::addEnum(const c8* attributeName, s32 enumValue, const c8* const* enumerationLiterals, bool flag)
{
    // Built with its literals first, so that the attribute has the list when setInt hands it the
    // number. The number is set before append, since the attribute must not be touched after that.
    IAttribute* a = DUZ_NEW CEnumAttribute(attributeName, "", enumerationLiterals, flag);
    a->setInt(enumValue);
    append(a);
}

void CAttributes::setAttribute(const c8* attributeName, const c8* enumValue, const c8* const* enumerationLiterals)
{
    // An existing attribute receives both the new value and the new list of literals through
    // setEnum; it is not replaced and keeps its flag.
    if (IAttribute* a = getAttributeP(attributeName))
        a->setEnum(enumValue, enumerationLiterals);
    else
        append(DUZ_NEW CEnumAttribute(attributeName, enumValue, enumerationLiterals, false));
}

// Null stands for an absent attribute, so the result must be tested before it is compared as text.
const c8* CAttributes::getAttributeAsEnumeration(const c8* attributeName)
{
    IAttribute* a = getAttributeP(attributeName);
    return a ? a->getEnum() : nullptr;
}

// The number is the position in the caller's list, not in the one the attribute was made with.
// With GUIColumnOrderingNames, the text "ascend" gives 2, the value of EGCO_ASCENDING. An absent
// attribute and an unknown text both give -1, so test before casting to an enum.
s32 CAttributes::getAttributeAsEnumeration(const c8* attributeName, const c8* const* enumerationLiteralsToUse)
{
    IAttribute* a = getAttributeP(attributeName);
    return a ? findLiteral(a->getEnum(), enumerationLiteralsToUse) : -1;
}

s32 CAttributes::getAttributeAsEnumeration(s32 index, const c8* const* enumerationLiteralsToUse)
{
    IAttribute* a = attributeAt(index);
    return a ? findLiteral(a->getEnum(), enumerationLiteralsToUse) : -1;
}

const c8* CAttributes::getAttributeAsEnumeration(s32 index)
{
    IAttribute* a = attributeAt(index);
    return a ? a->getEnum() : nullptr;
}

void CAttributes::getAttributeEnumerationLiteralsOfEnumeration(const c8* attributeName,
                                                               core::array<core::stringc>& outLiterals)
{
    IAttribute* a = getAttributeP(attributeName);
    // The type test is what makes the static_cast valid; on an attribute of another class the cast
    // would be undefined behaviour. If it fails, outLiterals keeps its former contents and is not
    // emptied.
    if (a && a->getType() == EAT_ENUM)
        outLiterals = static_cast<CEnumAttribute*>(a)->getLiterals();
}

void CAttributes::getAttributeEnumerationLiteralsOfEnumeration(s32 index, core::array<core::stringc>& outLiterals)
{
    IAttribute* a = attributeAt(index);
    // The same guard as by name: the cast happens for enum attributes alone, and otherwise the
    // caller's array is left as it was.
    if (a && a->getType() == EAT_ENUM)
        outLiterals = static_cast<CEnumAttribute*>(a)->getLiterals();
}

void CAttributes::setAttribute(s32 index, const c8* enumValue, const c8* const* enumerationLiterals)
{
    if (IAttribute* a = attributeAt(index))
        a->setEnum(enumValue, enumerationLiterals);
}

// ---- colour ----

void CAttributes::addColor(const c8* attributeName, video::SColor value, bool flag)
{
    addValue<ColorKind>(attributeName, value, flag);
}

void CAttributes::setAttribute(const c8* attributeName, video::SColor value)
{
    setByName<ColorKind>(attributeName, value);
}

video::SColor CAttributes::getAttributeAsColor(const c8* attributeName)
{
    return getByName<ColorKind>(attributeName);
}

video::SColor CAttributes::getAttributeAsColor(s32 index)
{
    return getByIndex<ColorKind>(index);
}

void CAttributes::setAttribute(s32 index, video::SColor value)
{
    setByIndex<ColorKind>(index, value);
}

// ---- float colour ----

void CAttributes::addColorf(const c8* attributeName, video::SColorf value, bool flag)
{
    addValue<ColorfKind>(attributeName, value, flag);
}

void CAttributes::setAttribute(const c8* attributeName, video::SColorf value)
{
    setByName<ColorfKind>(attributeName, value);
}

video::SColorf CAttributes::getAttributeAsColorf(const c8* attributeName)
{
    return getByName<ColorfKind>(attributeName);
}

video::SColorf CAttributes::getAttributeAsColorf(s32 index)
{
    return getByIndex<ColorfKind>(index);
}

void CAttributes::setAttribute(s32 index, video::SColorf value)
{
    setByIndex<ColorfKind>(index, value);
}

// ---- 3D vector ----

void CAttributes::addVector3d(const c8* attributeName, core::vector3df value, bool flag)
{
    addValue<Vector3dKind>(attributeName, value, flag);
}

void CAttributes::setAttribute(const c8* attributeName, core::vector3df value)
{
    setByName<Vector3dKind>(attributeName, value);
}

core::vector3df CAttributes::getAttributeAsVector3d(const c8* attributeName)
{
    return getByName<Vector3dKind>(attributeName);
}

core::vector3df CAttributes::getAttributeAsVector3d(s32 index)
{
    return getByIndex<Vector3dKind>(index);
}

void CAttributes::setAttribute(s32 index, core::vector3df value)
{
    setByIndex<Vector3dKind>(index, value);
}

// ---- 2D position ----

void CAttributes::addPosition2d(const c8* attributeName, core::position2di value, bool flag)
{
    addValue<Position2dKind>(attributeName, value, flag);
}

void CAttributes::setAttribute(const c8* attributeName, core::position2di value)
{
    setByName<Position2dKind>(attributeName, value);
}

core::position2di CAttributes::getAttributeAsPosition2d(const c8* attributeName)
{
    return getByName<Position2dKind>(attributeName);
}

core::position2di CAttributes::getAttributeAsPosition2d(s32 index)
{
    return getByIndex<Position2dKind>(index);
}

void CAttributes::setAttribute(s32 index, core::position2di value)
{
    setByIndex<Position2dKind>(index, value);
}

// ---- rectangle ----

void CAttributes::addRect(const c8* attributeName, core::recti value, bool flag)
{
    addValue<RectKind>(attributeName, value, flag);
}

void CAttributes::setAttribute(const c8* attributeName, core::recti value)
{
    setByName<RectKind>(attributeName, value);
}

core::recti CAttributes::getAttributeAsRect(const c8* attributeName)
{
    return getByName<RectKind>(attributeName);
}

core::recti CAttributes::getAttributeAsRect(s32 index)
{
    return getByIndex<RectKind>(index);
}

void CAttributes::setAttribute(s32 index, core::recti value)
{
    setByIndex<RectKind>(index, value);
}

// ---- matrix ----

void CAttributes::addMatrix(const c8* attributeName, const core::matrix4& v, bool flag)
{
    addValue<MatrixKind>(attributeName, v, flag);
}

void CAttributes::setAttribute(const c8* attributeName, const core::matrix4& v)
{
    setByName<MatrixKind>(attributeName, v);
}

core::matrix4 CAttributes::getAttributeAsMatrix(const c8* attributeName)
{
    return getByName<MatrixKind>(attributeName);
}

core::matrix4 CAttributes::getAttributeAsMatrix(s32 index)
{
    return getByIndex<MatrixKind>(index);
}

void CAttributes::setAttribute(s32 index, const core::matrix4& v)
{
    setByIndex<MatrixKind>(index, v);
}

// ---- quaternion ----

void CAttributes::addQuaternion(const c8* attributeName, core::quaternion v, bool flag)
{
    addValue<QuaternionKind>(attributeName, v, flag);
}

void CAttributes::setAttribute(const c8* attributeName, core::quaternion v)
{
    setByName<QuaternionKind>(attributeName, v);
}

// An absent name gives a rotation that is not the identity, so callers who want "no rotation" as
// their default have to check existsAttribute themselves.
core::quaternion CAttributes::getAttributeAsQuaternion(const c8* attributeName)
{
    return getByName<QuaternionKind>(attributeName);
}

core::quaternion CAttributes::getAttributeAsQuaternion(s32 index)
{
    return getByIndex<QuaternionKind>(index);
}

void CAttributes::setAttribute(s32 index, core::quaternion v)
{
    setByIndex<QuaternionKind>(index, v);
}

// ---- box ----

void CAttributes::addBox3d(const c8* attributeName, core::aabbox3df v, bool flag)
{
    addValue<Box3dKind>(attributeName, v, flag);
}

void CAttributes::setAttribute(const c8* attributeName, core::aabbox3df v)
{
    setByName<Box3dKind>(attributeName, v);
}

// For an absent name this is a box of no size at the origin. Adding it to another box would pull
// that box to the origin.
core::aabbox3df CAttributes::getAttributeAsBox3d(const c8* attributeName)
{
    return getByName<Box3dKind>(attributeName);
}

core::aabbox3df CAttributes::getAttributeAsBox3d(s32 index)
{
    return getByIndex<Box3dKind>(index);
}

void CAttributes::setAttribute(s32 index, core::aabbox3df v)
{
    setByIndex<Box3dKind>(index, v);
}

// ---- plane ----

void CAttributes::addPlane3d(const c8* attributeName, core::plane3df v, bool flag)
{
    addValue<Plane3dKind>(attributeName, v, flag);
}

void CAttributes::setAttribute(const c8* attributeName, core::plane3df v)
{
    setByName<Plane3dKind>(attributeName, v);
}

core::plane3df CAttributes::getAttributeAsPlane3d(const c8* attributeName)
{
    return getByName<Plane3dKind>(attributeName);
}

core::plane3df CAttributes::getAttributeAsPlane3d(s32 index)
{
    return getByIndex<Plane3dKind>(index);
}

void CAttributes::setAttribute(s32 index, core::plane3df v)
{
    setByIndex<Plane3dKind>(index, v);
}

// ---- triangle ----

void CAttributes::addTriangle3d(const c8* attributeName, core::triangle3df v, bool flag)
{
    addValue<Triangle3dKind>(attributeName, v, flag);
}

void CAttributes::setAttribute(const c8* attributeName, core::triangle3df v)
{
    setByName<Triangle3dKind>(attributeName, v);
}

core::triangle3df CAttributes::getAttributeAsTriangle3d(const c8* attributeName)
{
    return getByName<Triangle3dKind>(attributeName);
}

core::triangle3df CAttributes::getAttributeAsTriangle3d(s32 index)
{
    return getByIndex<Triangle3dKind>(index);
}

void CAttributes::setAttribute(s32 index, core::triangle3df v)
{
    setByIndex<Triangle3dKind>(index, v);
}

// ---- 2D line ----

void CAttributes::addLine2d(const c8* attributeName, core::line2df v, bool flag)
{
    addValue<Line2dKind>(attributeName, v, flag);
}

void CAttributes::setAttribute(const c8* attributeName, core::line2df v)
{
    setByName<Line2dKind>(attributeName, v);
}

core::line2df CAttributes::getAttributeAsLine2d(const c8* attributeName)
{
    return getByName<Line2dKind>(attributeName);
}

core::line2df CAttributes::getAttributeAsLine2d(s32 index)
{
    return getByIndex<Line2dKind>(index);
}

void CAttributes::setAttribute(s32 index, core::line2df v)
{
    setByIndex<Line2dKind>(index, v);
}

// ---- 3D line ----

void CAttributes::addLine3d(const c8* attributeName, core::line3df v, bool flag)
{
    addValue<Line3dKind>(attributeName, v, flag);
}

void CAttributes::setAttribute(const c8* attributeName, core::line3df v)
{
    setByName<Line3dKind>(attributeName, v);
}

core::line3df CAttributes::getAttributeAsLine3d(const c8* attributeName)
{
    return getByName<Line3dKind>(attributeName);
}

core::line3df CAttributes::getAttributeAsLine3d(s32 index)
{
    return getByIndex<Line3dKind>(index);
}

void CAttributes::setAttribute(s32 index, core::line3df v)
{
    setByIndex<Line3dKind>(index, v);
}

// ---- texture ----

void CAttributes::addTexture(const c8* attributeName, video::ITexture* texture, bool flag)
{
    addValue<TextureKind>(attributeName, texture, flag);
}

// A null texture is stored like any other value: an absent name gains an attribute that holds
// none. It does not remove the attribute, as a null text does.
void CAttributes::setAttribute(const c8* attributeName, video::ITexture* texture)
{
    setByName<TextureKind>(attributeName, texture);
}

video::ITexture* CAttributes::getAttributeAsTexture(const c8* attributeName)
{
    return getByName<TextureKind>(attributeName);
}

video::ITexture* CAttributes::getAttributeAsTexture(s32 index)
{
    return getByIndex<TextureKind>(index);
}

void CAttributes::setAttribute(s32 index, video::ITexture* texture)
{
    setByIndex<TextureKind>(index, texture);
}

// ---- user pointer ----

void CAttributes::addUserPointer(const c8* attributeName, void* userPointer, bool flag)
{
    addValue<UserPointerKind>(attributeName, userPointer, flag);
}

// A non-const pointer with no closer overload converts to void* and ends up here, so passing the
// address of a matrix instead of the matrix itself compiles and stores the address.
void CAttributes::setAttribute(const c8* attributeName, void* userPointer)
{
    setByName<UserPointerKind>(attributeName, userPointer);
}

// The pointer comes back without its type; the caller has to cast it to the type that was stored.
// Null means an absent name or a stored null.
void* CAttributes::getAttributeAsUserPointer(const c8* attributeName)
{
    return getByName<UserPointerKind>(attributeName);
}

void* CAttributes::getAttributeAsUserPointer(s32 index)
{
    return getByIndex<UserPointerKind>(index);
}

void CAttributes::setAttribute(s32 index, void* userPointer)
{
    setByIndex<UserPointerKind>(index, userPointer);
}

} // namespace io
} // namespace duz
