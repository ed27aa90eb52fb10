// The engine's container of named, typed values. Scene nodes, animators, GUI
// elements and materials hand their settings to one and take them back; it
// writes itself as an XML block and reads itself back.
//
// Values are kept in typed attributes, and every get and set asks the stored
// attribute to convert, so the result depends on the kind that was stored
// first, not on the operation used. A missing attribute is no error: getters
// answer fixed defaults.
//
// Every value kind has one group of operations: add (always appends), set by
// name (changes the first attribute of that name, or appends one), get by
// name, get by index and set by index (nothing for a missing index).
#pragma once

#include "core/CMatrix4.h"
#include "core/IReferenceCounted.h"
#include "core/aabbox3d.h"
#include "core/array.h"
#include "core/line2d.h"
#include "core/line3d.h"
#include "core/plane3d.h"
#include "core/position2d.h"
#include "core/quaternion.h"
#include "core/rect.h"
#include "core/string.h"
#include "core/triangle3d.h"
#include "core/vector3d.h"
#include "io/EAttributes.h"
#include "io/IDuzXMLReader.h"
#include "io/IXMLWriter.h"
#include "video/SColor.h"

namespace duz
{
namespace video
{
class ITexture;
} // namespace video

namespace io
{

class IAttributes : public virtual IReferenceCounted
{
public:
    virtual u32 getAttributeCount() const = 0;
    // The name text, owned by the attribute; null for a missing index.
    virtual const c8* getAttributeName(s32 index) = 0;
    // EAT_UNKNOWN when missing.
    virtual E_ATTRIBUTE_KIND getAttributeType(const c8* attributeName) = 0;
    virtual E_ATTRIBUTE_KIND getAttributeType(s32 index) = 0;
    // The kind's type string, "unknown" when missing.
    virtual const wchar_t* getAttributeTypeString(const c8* attributeName) = 0;
    virtual const wchar_t* getAttributeTypeString(s32 index) = 0;
    virtual bool existsAttribute(const c8* attributeName) = 0;
    // The index of the first attribute of that name, -1 when missing.
    virtual s32 findAttribute(const c8* attributeName) = 0;
    // Removes every attribute.
    virtual void clear() = 0;

    // Empties the container, then reads the block named elementName
    // ("attributes" when null). With readCurrentElementOnly the reader must
    // stand on that element. False only without a reader or on the wrong
    // element.
    virtual bool read(IXMLReader* reader, bool readCurrentElementOnly = false,
                      const wchar_t* elementName = nullptr) = 0;
    // Writes the block named elementName ("attributes" when null), after an
    // XML header when asked. False without a writer, and when the writer's
    // file did not take everything written to it.
    virtual bool write(IXMLWriter* writer, bool writeXMLHeader = false, const wchar_t* elementName = nullptr) = 0;

    // ---- int (missing: 0) ----
    virtual void addInt(const c8* attributeName, s32 value, bool flag = false) = 0;
    virtual void setAttribute(const c8* attributeName, s32 value) = 0;
    virtual s32 getAttributeAsInt(const c8* attributeName) = 0;
    virtual s32 getAttributeAsInt(s32 index) = 0;
    virtual void setAttribute(s32 index, s32 value) = 0;

    // ---- float (missing: 0.0) ----
    virtual void addFloat(const c8* attributeName, f32 value, bool flag = false) = 0;
    virtual void setAttribute(const c8* attributeName, f32 value) = 0;
    virtual f32 getAttributeAsFloat(const c8* attributeName) = 0;
    virtual f32 getAttributeAsFloat(s32 index) = 0;
    virtual void setAttribute(s32 index, f32 value) = 0;

    // ---- narrow text (missing: empty) ----
    virtual void addString(const c8* attributeName, const c8* value, bool flag = false) = 0;
    // A null text removes the first attribute of that name.
    virtual void setAttribute(const c8* attributeName, const c8* value) = 0;
    virtual core::stringc getAttributeAsString(const c8* attributeName) = 0;
    // Copies the text into a buffer of bufferSize characters, cut to fit and
    // always terminated; the empty text when missing. Nothing is written
    // without a buffer or room.
    virtual void getAttributeAsString(const c8* attributeName, c8* target, s32 bufferSize) = 0;
    virtual core::stringc getAttributeAsString(s32 index) = 0;
    virtual void setAttribute(s32 index, const c8* value) = 0;

    // ---- wide text (missing: empty) ----
    virtual void addString(const c8* attributeName, const wchar_t* value, bool flag = false) = 0;
    // A null text removes the first attribute of that name.
    virtual void setAttribute(const c8* attributeName, const wchar_t* value) = 0;
    virtual core::stringw getAttributeAsStringW(const c8* attributeName) = 0;
    // As the narrow buffer form, bufferSize counting wide characters.
    virtual void getAttributeAsStringW(const c8* attributeName, wchar_t* target, s32 bufferSize) = 0;
    virtual core::stringw getAttributeAsStringW(s32 index) = 0;
    virtual void setAttribute(s32 index, const wchar_t* value) = 0;

    // ---- binary data (missing: out untouched) ----
    virtual void addBinary(const c8* attributeName, void* data, s32 dataSizeInBytes, bool flag = false) = 0;
    virtual void setAttribute(const c8* attributeName, void* data, s32 dataSizeInBytes) = 0;
    // Fills at most maxSizeInBytes bytes of outData.
    virtual void getAttributeAsBinaryData(const c8* attributeName, void* outData, s32 maxSizeInBytes) = 0;
    virtual void getAttributeAsBinaryData(s32 index, void* outData, s32 maxSizeInBytes) = 0;
    virtual void setAttribute(s32 index, void* data, s32 dataSizeInBytes) = 0;

    // ---- wide-string array (missing: empty array) ----
    virtual void addArray(const c8* attributeName, const core::array<core::stringw>& value, bool flag = false) = 0;
    virtual void setAttribute(const c8* attributeName, const core::array<core::stringw>& value) = 0;
    virtual core::array<core::stringw> getAttributeAsArray(const c8* attributeName) = 0;
    virtual core::array<core::stringw> getAttributeAsArray(s32 index) = 0;
    virtual void setAttribute(s32 index, const core::array<core::stringw>& value) = 0;

    // ---- bool (missing: false) ----
    virtual void addBool(const c8* attributeName, bool value, bool flag = false) = 0;
    virtual void setAttribute(const c8* attributeName, bool value) = 0;
    virtual bool getAttributeAsBool(const c8* attributeName) = 0;
    virtual bool getAttributeAsBool(s32 index) = 0;
    virtual void setAttribute(s32 index, bool value) = 0;

    // ---- enumeration (a literal list is a null-terminated array of texts) ----
    virtual void addEnum(const c8* attributeName, const c8* enumValue, const c8* const* enumerationLiterals,
                         bool flag = false) = 0;
    // Appends with the empty text, then selects literal number enumValue.
    virtual void addEnum(const c8* attributeName, s32 enumValue, const c8* const* enumerationLiterals,
                         bool flag = false) = 0;
    virtual void setAttribute(const c8* attributeName, const c8* enumValue,
                              const c8* const* enumerationLiterals) = 0;
    // The enumeration's text; null for other kinds and when missing.
    virtual const c8* getAttributeAsEnumeration(const c8* attributeName) = 0;
    // The position in the given list of the first literal equal to the
    // attribute's text, exactly (case matters); -1 when there is none.
    virtual s32 getAttributeAsEnumeration(const c8* attributeName, const c8* const* enumerationLiteralsToUse) = 0;
    virtual s32 getAttributeAsEnumeration(s32 index, const c8* const* enumerationLiteralsToUse) = 0;
    virtual const c8* getAttributeAsEnumeration(s32 index) = 0;
    // A copy of an enumeration's literals; outLiterals is untouched for other
    // kinds and when missing.
    virtual void getAttributeEnumerationLiteralsOfEnumeration(const c8* attributeName,
                                                              core::array<core::stringc>& outLiterals) = 0;
    virtual void getAttributeEnumerationLiteralsOfEnumeration(s32 index, core::array<core::stringc>& outLiterals) = 0;
    virtual void setAttribute(s32 index, const c8* enumValue, const c8* const* enumerationLiterals) = 0;

    // ---- colour (missing: every channel 0) ----
    virtual void addColor(const c8* attributeName, video::SColor value, bool flag = false) = 0;
    virtual void setAttribute(const c8* attributeName, video::SColor value) = 0;
    virtual video::SColor getAttributeAsColor(const c8* attributeName) = 0;
    virtual video::SColor getAttributeAsColor(s32 index) = 0;
    virtual void setAttribute(s32 index, video::SColor value) = 0;

    // ---- float colour (missing: black, alpha 1) ----
    virtual void addColorf(const c8* attributeName, video::SColorf value, bool flag = false) = 0;
    virtual void setAttribute(const c8* attributeName, video::SColorf value) = 0;
    virtual video::SColorf getAttributeAsColorf(const c8* attributeName) = 0;
    virtual video::SColorf getAttributeAsColorf(s32 index) = 0;
    virtual void setAttribute(s32 index, video::SColorf value) = 0;

    // ---- 3D vector (missing: 0, 0, 0) ----
    virtual void addVector3d(const c8* attributeName, core::vector3df value, bool flag = false) = 0;
    virtual void setAttribute(const c8* attributeName, core::vector3df value) = 0;
    virtual core::vector3df getAttributeAsVector3d(const c8* attributeName) = 0;
    virtual core::vector3df getAttributeAsVector3d(s32 index) = 0;
    virtual void setAttribute(s32 index, core::vector3df value) = 0;

    // ---- 2D position (missing: 0, 0) ----
    virtual void addPosition2d(const c8* attributeName, core::position2di value, bool flag = false) = 0;
    virtual void setAttribute(const c8* attributeName, core::position2di value) = 0;
    virtual core::position2di getAttributeAsPosition2d(const c8* attributeName) = 0;
    virtual core::position2di getAttributeAsPosition2d(s32 index) = 0;
    virtual void setAttribute(s32 index, core::position2di value) = 0;

    // ---- rectangle (missing: all corners 0) ----
    virtual void addRect(const c8* attributeName, core::recti value, bool flag = false) = 0;
    virtual void setAttribute(const c8* attributeName, core::recti value) = 0;
    virtual core::recti getAttributeAsRect(const c8* attributeName) = 0;
    virtual core::recti getAttributeAsRect(s32 index) = 0;
    virtual void setAttribute(s32 index, core::recti value) = 0;

    // ---- matrix (missing: the identity) ----
    virtual void addMatrix(const c8* attributeName, const core::matrix4& v, bool flag = false) = 0;
    virtual void setAttribute(const c8* attributeName, const core::matrix4& v) = 0;
    virtual core::matrix4 getAttributeAsMatrix(const c8* attributeName) = 0;
    virtual core::matrix4 getAttributeAsMatrix(s32 index) = 0;
    virtual void setAttribute(s32 index, const core::matrix4& v) = 0;

    // ---- quaternion (missing: X 0, Y 1, Z 0, W 0) ----
    virtual void addQuaternion(const c8* attributeName, core::quaternion v, bool flag = false) = 0;
    virtual void setAttribute(const c8* attributeName, core::quaternion v) = 0;
    virtual core::quaternion getAttributeAsQuaternion(const c8* attributeName) = 0;
    virtual core::quaternion getAttributeAsQuaternion(s32 index) = 0;
    virtual void setAttribute(s32 index, core::quaternion v) = 0;

    // ---- box (missing: all six edges 0) ----
    virtual void addBox3d(const c8* attributeName, core::aabbox3df v, bool flag = false) = 0;
    virtual void setAttribute(const c8* attributeName, core::aabbox3df v) = 0;
    virtual core::aabbox3df getAttributeAsBox3d(const c8* attributeName) = 0;
    virtual core::aabbox3df getAttributeAsBox3d(s32 index) = 0;
    virtual void setAttribute(s32 index, core::aabbox3df v) = 0;

    // ---- plane (missing: normal 0, 1, 0, distance -0.0) ----
    virtual void addPlane3d(const c8* attributeName, core::plane3df v, bool flag = false) = 0;
    virtual void setAttribute(const c8* attributeName, core::plane3df v) = 0;
    virtual core::plane3df getAttributeAsPlane3d(const c8* attributeName) = 0;
    virtual core::plane3df getAttributeAsPlane3d(s32 index) = 0;
    virtual void setAttribute(s32 index, core::plane3df v) = 0;

    // ---- triangle (missing: all points 0) ----
    virtual void addTriangle3d(const c8* attributeName, core::triangle3df v, bool flag = false) = 0;
    virtual void setAttribute(const c8* attributeName, core::triangle3df v) = 0;
    virtual core::triangle3df getAttributeAsTriangle3d(const c8* attributeName) = 0;
    virtual core::triangle3df getAttributeAsTriangle3d(s32 index) = 0;
    virtual void setAttribute(s32 index, core::triangle3df v) = 0;

    // ---- 2D line (missing: all coordinates 0) ----
    virtual void addLine2d(const c8* attributeName, core::line2df v, bool flag = false) = 0;
    virtual void setAttribute(const c8* attributeName, core::line2df v) = 0;
    virtual core::line2df getAttributeAsLine2d(const c8* attributeName) = 0;
    virtual core::line2df getAttributeAsLine2d(s32 index) = 0;
    virtual void setAttribute(s32 index, core::line2df v) = 0;

    // ---- 3D line (missing: all coordinates 0) ----
    virtual void addLine3d(const c8* attributeName, core::line3df v, bool flag = false) = 0;
    virtual void setAttribute(const c8* attributeName, core::line3df v) = 0;
    virtual core::line3df getAttributeAsLine3d(const c8* attributeName) = 0;
    virtual core::line3df getAttributeAsLine3d(s32 index) = 0;
    virtual void setAttribute(s32 index, core::line3df v) = 0;

    // ---- texture (missing: null; the attribute holds a reference) ----
    virtual void addTexture(const c8* attributeName, video::ITexture* texture, bool flag = false) = 0;
    virtual void setAttribute(const c8* attributeName, video::ITexture* texture) = 0;
    virtual video::ITexture* getAttributeAsTexture(const c8* attributeName) = 0;
    virtual video::ITexture* getAttributeAsTexture(s32 index) = 0;
    virtual void setAttribute(s32 index, video::ITexture* texture) = 0;

    // ---- user pointer (missing: null; never owned) ----
    virtual void addUserPointer(const c8* attributeName, void* userPointer, bool flag = false) = 0;
    virtual void setAttribute(const c8* attributeName, void* userPointer) = 0;
    virtual void* getAttributeAsUserPointer(const c8* attributeName) = 0;
    virtual void* getAttributeAsUserPointer(s32 index) = 0;
    virtual void setAttribute(s32 index, void* userPointer) = 0;

    ~IAttributes() override {}
};

} // namespace io
} // namespace duz
