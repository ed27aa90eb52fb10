// The attribute container: an ordered list of typed attributes, searched by
// name from the start (the first of equal names wins, case matters), with the
// XML block form of IAttributes.
#pragma once

#include "io/IAttributes.h"

namespace duz
{
namespace video
{
class IVideoDriver;
} // namespace video

namespace io
{

class IAttribute;

// Most value kinds have the same five methods: one that adds, and a setter and a getter each by
// name and by index. The values live in IAttribute objects, one per entry, and such an object,
// CEnumAttribute for instance, converts between text, number and bool itself. So the type in a
// getter's name is the type asked for, not necessarily the type stored.
class CAttributes : public IAttributes
{
public:
    // The driver (grabbed when not null) loads textures for the texture
    // attributes the container makes; it may be null.
    explicit CAttributes(video::IVideoDriver* driver = nullptr);
    ~CAttributes() override;

    // The count is unsigned while the index parameters are signed, so a loop over the list has to
    // convert. Of the public methods declared here, only this one and getAttributeP can be called
    // on a const container.
    u32 getAttributeCount() const override;
    const c8* getAttributeName(s32 index) override;
    E_ATTRIBUTE_KIND getAttributeType(const c8* attributeName) override;
    E_ATTRIBUTE_KIND getAttributeType(s32 index) override;
    // Type strings are also XML element names: CEnumAttribute returns L"enum", and
    // readAttributeFromXML goes by such names. If one is changed, elements saved under the old
    // name are passed over.
    const wchar_t* getAttributeTypeString(const c8* attributeName) override;
    const wchar_t* getAttributeTypeString(s32 index) override;
    bool existsAttribute(const c8* attributeName) override;
    // An index is a position, not a lasting handle. With x, y, x in the list, "x" is found at 0;
    // once removeFirst has taken that entry out, y is at 0 and the second x at 1, so look the
    // index up again after a removal.
    s32 findAttribute(const c8* attributeName) override;
    // The list holds bare pointers, and emptying an array of pointers releases nothing, so the
    // reference to each attribute has to be dropped before its slot goes.
    void clear() override;
    // readAttributeFromXML appends, so it does not replace an entry of the same name: the new one
    // lands behind it, and a lookup by name still finds the old one.
    bool read(IXMLReader* reader, bool readCurrentElementOnly = false, const wchar_t* elementName = nullptr) override;
    bool write(IXMLWriter* writer, bool writeXMLHeader = false, const wchar_t* elementName = nullptr) override;

    // Adding a name twice leaves two entries: after "a" is added to an empty list with 1 and then
    // with 2, the name gives 1 and index 1 gives 2. The default of flag is taken from the static
    // type of the call, so a call through an IAttributes pointer uses the default written there,
    // not this one.
    void addInt(const c8* attributeName, s32 value, bool flag = false) override;
    void setAttribute(const c8* attributeName, s32 value) override;
    s32 getAttributeAsInt(const c8* attributeName) override;
    s32 getAttributeAsInt(s32 index) override;
    void setAttribute(s32 index, s32 value) override;

    void addFloat(const c8* attributeName, f32 value, bool flag = false) override;
    // The value's type alone picks the setter. A double such as 1.5 converts equally well to s32,
    // f32 and bool, so the call is ambiguous and does not compile; write 1.5f. A u32 value needs a
    // cast for the same reason.
    void setAttribute(const c8* attributeName, f32 value) override;
    f32 getAttributeAsFloat(const c8* attributeName) override;
    f32 getAttributeAsFloat(s32 index) override;
    void setAttribute(s32 index, f32 value) override;

    void addString(const c8* attributeName, const c8* value, bool flag = false) override;
    void setAttribute(const c8* attributeName, const c8* value) override;
    core::stringc getAttributeAsString(const c8* attributeName) override;
    void getAttributeAsString(const c8* attributeName, c8* target, s32 bufferSize) override;
    core::stringc getAttributeAsString(s32 index) override;
    void setAttribute(s32 index, const c8* value) override;

    void addString(const c8* attributeName, const wchar_t* value, bool flag = false) override;
    void setAttribute(const c8* attributeName, const wchar_t* value) override;
    core::stringw getAttributeAsStringW(const c8* attributeName) override;
    void getAttributeAsStringW(const c8* attributeName, wchar_t* target, s32 bufferSize) override;
    core::stringw getAttributeAsStringW(s32 index) override;
    void setAttribute(s32 index, const wchar_t* value) override;

    void addBinary(const c8* attributeName, void* data, s32 dataSizeInBytes, bool flag = false) override;
    void setAttribute(const c8* attributeName, void* data, s32 dataSizeInBytes) override;
    // No size comes back, so the caller has to know the length of the data by other means.
    void getAttributeAsBinaryData(const c8* attributeName, void* outData, s32 maxSizeInBytes) override;
    void getAttributeAsBinaryData(s32 index, void* outData, s32 maxSizeInBytes) override;
    void setAttribute(s32 index, void* data, s32 dataSizeInBytes) override;

    void addArray(const c8* attributeName, const core::array<core::stringw>& value, bool flag = false) override;
    void setAttribute(const c8* attributeName, const core::array<core::stringw>& value) override;
    core::array<core::stringw> getAttributeAsArray(const c8* attributeName) override;
    core::array<core::stringw> getAttributeAsArray(s32 index) override;
    void setAttribute(s32 index, const core::array<core::stringw>& value) override;

    void addBool(const c8* attributeName, bool value, bool flag = false) override;
    // A pointer to const that is neither text type cannot become void*, but it does convert to
    // bool. Passing a const ITexture* therefore lands here, and the value is just true, or false
    // for null.
    void setAttribute(const c8* attributeName, bool value) override;
    bool getAttributeAsBool(const c8* attributeName) override;
    bool getAttributeAsBool(s32 index) override;
    void setAttribute(s32 index, bool value) override;

    void addEnum(const c8* attributeName, const c8* enumValue, const c8* const* enumerationLiterals,
                 bool flag = false) override;
    // An enum attribute keeps its value as text, so a number has a meaning only through the
    // literals: with "none" and "linear", CEnumAttribute::setInt turns 1 into "linear" and 2 into
    // the empty text.
    void addEnum(const c8* attributeName, s32 enumValue, const c8* const* enumerationLiterals,
                 bool flag = false) override;
    // CEnumAttribute::setEnum keeps its present literals when the list is null and replaces them
    // all otherwise. A list holding just the closing null therefore leaves no literals, and the
    // number of any value is then -1.
    void setAttribute(const c8* attributeName, const c8* enumValue, const c8* const* enumerationLiterals) override;
    // CEnumAttribute::getEnum hands out characters that last only until the value changes, so copy
    // the text before setting or removing the attribute.
    const c8* getAttributeAsEnumeration(const c8* attributeName) override;
    s32 getAttributeAsEnumeration(const c8* attributeName, const c8* const* enumerationLiteralsToUse) override;
    s32 getAttributeAsEnumeration(s32 index, const c8* const* enumerationLiteralsToUse) override;
    const c8* getAttributeAsEnumeration(s32 index) override;
    void getAttributeEnumerationLiteralsOfEnumeration(const c8* attributeName,
                                                      core::array<core::stringc>& outLiterals) override;
    void getAttributeEnumerationLiteralsOfEnumeration(s32 index, core::array<core::stringc>& outLiterals) override;
    void setAttribute(s32 index, const c8* enumValue, const c8* const* enumerationLiterals) override;

    void addColor(const c8* attributeName, video::SColor value, bool flag = false) override;
    void setAttribute(const c8* attributeName, video::SColor value) override;
    video::SColor getAttributeAsColor(const c8* attributeName) override;
    video::SColor getAttributeAsColor(s32 index) override;
    void setAttribute(s32 index, video::SColor value) override;

    void addColorf(const c8* attributeName, video::SColorf value, bool flag = false) override;
    void setAttribute(const c8* attributeName, video::SColorf value) override;
    video::SColorf getAttributeAsColorf(const c8* attributeName) override;
    video::SColorf getAttributeAsColorf(s32 index) override;
    void setAttribute(s32 index, video::SColorf value) override;

    void addVector3d(const c8* attributeName, core::vector3df value, bool flag = false) override;
    void setAttribute(const c8* attributeName, core::vector3df value) override;
    // The result is a copy, as with the other geometry getters: changing it leaves the attribute
    // as it was until it is passed to setAttribute.
    core::vector3df getAttributeAsVector3d(const c8* attributeName) override;
    core::vector3df getAttributeAsVector3d(s32 index) override;
    void setAttribute(s32 index, core::vector3df value) override;

    void addPosition2d(const c8* attributeName, core::position2di value, bool flag = false) override;
    void setAttribute(const c8* attributeName, core::position2di value) override;
    core::position2di getAttributeAsPosition2d(const c8* attributeName) override;
    core::position2di getAttributeAsPosition2d(s32 index) override;
    void setAttribute(s32 index, core::position2di value) override;

    void addRect(const c8* attributeName, core::recti value, bool flag = false) override;
    void setAttribute(const c8* attributeName, core::recti value) override;
    core::recti getAttributeAsRect(const c8* attributeName) override;
    core::recti getAttributeAsRect(s32 index) override;
    void setAttribute(s32 index, core::recti value) override;

    void addMatrix(const c8* attributeName, const core::matrix4& v, bool flag = false) override;
    void setAttribute(const c8* attributeName, const core::matrix4& v) override;
    core::matrix4 getAttributeAsMatrix(const c8* attributeName) override;
    core::matrix4 getAttributeAsMatrix(s32 index) override;
    void setAttribute(s32 index, const core::matrix4& v) override;

    void addQuaternion(const c8* attributeName, core::quaternion v, bool flag = false) override;
    void setAttribute(const c8* attributeName, core::quaternion v) override;
    core::quaternion getAttributeAsQuaternion(const c8* attributeName) override;
    core::quaternion getAttributeAsQuaternion(s32 index) override;
    void setAttribute(s32 index, core::quaternion v) override;

    void addBox3d(const c8* attributeName, core::aabbox3df v, bool flag = false) override;
    void setAttribute(const c8* attributeName, core::aabbox3df v) override;
    core::aabbox3df getAttributeAsBox3d(const c8* attributeName) override;
    core::aabbox3df getAttributeAsBox3d(s32 index) override;
    void setAttribute(s32 index, core::aabbox3df v) override;

    void addPlane3d(const c8* attributeName, core::plane3df v, bool flag = false) override;
    void setAttribute(const c8* attributeName, core::plane3df v) override;
    core::plane3df getAttributeAsPlane3d(const c8* attributeName) override;
    core::plane3df getAttributeAsPlane3d(s32 index) override;
    void setAttribute(s32 index, core::plane3df v) override;

    void addTriangle3d(const c8* attributeName, core::triangle3df v, bool flag = false) override;
    void setAttribute(const c8* attributeName, core::triangle3df v) override;
    core::triangle3df getAttributeAsTriangle3d(const c8* attributeName) override;
    core::triangle3df getAttributeAsTriangle3d(s32 index) override;
    void setAttribute(s32 index, core::triangle3df v) override;

    void addLine2d(const c8* attributeName, core::line2df v, bool flag = false) override;
    void setAttribute(const c8* attributeName, core::line2df v) override;
    core::line2df getAttributeAsLine2d(const c8* attributeName) override;
    core::line2df getAttributeAsLine2d(s32 index) override;
    void setAttribute(s32 index, core::line2df v) override;

    void addLine3d(const c8* attributeName, core::line3df v, bool flag = false) override;
    void setAttribute(const c8* attributeName, core::line3df v) override;
    core::line3df getAttributeAsLine3d(const c8* attributeName) override;
    core::line3df getAttributeAsLine3d(s32 index) override;
    void setAttribute(s32 index, core::line3df v) override;

    void addTexture(const c8* attributeName, video::ITexture* texture, bool flag = false) override;
    // A pointer to a class derived from ITexture also comes here, because a conversion to a base
    // class ranks above one to void*. That needs the full class definition in view; with a mere
    // forward declaration the void* overload is chosen.
    void setAttribute(const c8* attributeName, video::ITexture* texture) override;
    video::ITexture* getAttributeAsTexture(const c8* attributeName) override;
    video::ITexture* getAttributeAsTexture(s32 index) override;
    void setAttribute(s32 index, video::ITexture* texture) override;

    // An address means something only within the running process, so it cannot be carried over to
    // another run through XML.
    void addUserPointer(const c8* attributeName, void* userPointer, bool flag = false) override;
    void setAttribute(const c8* attributeName, void* userPointer) override;
    void* getAttributeAsUserPointer(const c8* attributeName) override;
    void* getAttributeAsUserPointer(s32 index) override;
    void setAttribute(s32 index, void* userPointer) override;

    // The first attribute of that name, or null (also for a null name).
    IAttribute* getAttributeP(const c8* attributeName) const;

    // Appends the attribute that one XML element describes; elements whose
    // names are no type strings are passed over.
    void readAttributeFromXML(IXMLReader* reader);

private:
    // The index is signed and the array size unsigned: converted to u32, -1 becomes 4294967295, so
    // one comparison with the size rejects negative indexes too.
    IAttribute* attributeAt(s32 index) const;
    // Takes over the reference of a new attribute (dropping it when the list
    // cannot grow).
    void append(IAttribute* attribute);
    // Drops the first attribute of that name; the later ones move up.
    void removeFirst(const c8* attributeName);

    // The five operations of a value kind, for the kinds described by the
    // traits in CAttributes.cpp.
    template <class K>
    void addValue(const c8* name, typename K::Param value, bool flag);
    // K appears only inside typename K::Param or K::Value, from which the compiler cannot deduce
    // it, so callers of these templates must name the traits explicitly, as in setByName<K>(name,
    // value).
    template <class K>
    void setByName(const c8* name, typename K::Param value);
    template <class K>
    typename K::Value getByName(const c8* name) const;
    template <class K>
    typename K::Value getByIndex(s32 index) const;
    template <class K>
    void setByIndex(s32 index, typename K::Param value);

    // The order matters: the position is the public index, and it decides which of several equal
    // names is found. Each entry stands for one reference that append took over.
    core::array<IAttribute*> Attributes;
    video::IVideoDriver* Driver;
};

} // namespace io
} // namespace duz
