// The common base of the typed attributes that an attribute container holds.
// Each attribute has a name, a fixed kind and a value; the virtual operations
// convert the value to and from every value type the container knows. Where a
// class does not answer a conversion, the base's answer below applies: a
// neutral value for getters, nothing for setters.
#pragma once

#include "core/CMatrix4.h"
#include "core/IReferenceCounted.h"
#include "core/aabbox3d.h"
#include "core/array.h"
#include "core/dimension2d.h"
#include "core/line2d.h"
#include "core/line3d.h"
#include "core/plane3d.h"
#include "core/position2d.h"
#include "core/quaternion.h"
#include "core/rect.h"
#include "core/string.h"
#include "core/triangle3d.h"
#include "core/vector2d.h"
#include "core/vector3d.h"
#include "io/EAttributes.h"
#include "video/SColor.h"

namespace duz
{
namespace video
{
class ITexture;
} // namespace video

namespace io
{

class IAttribute : public virtual IReferenceCounted
{
public:
    // The flag is the one of the container's add operations; it is kept but
    // nothing reads it.
    IAttribute(const c8* name, bool flag) : Name(name), Flag(flag) {}
    ~IAttribute() override {}

    virtual s32 getInt() { return 0; }
    virtual f32 getFloat() { return 0.0f; }
    virtual video::SColorf getColorf() { return video::SColorf(1.0f, 1.0f, 1.0f, 1.0f); }
    virtual video::SColor getColor() { return video::SColor(255, 255, 255, 255); }
    // The wide text narrowed to its low 8 bits per character.
    virtual core::stringc getString() { return core::stringc(getStringW()); }
    virtual core::stringw getStringW() { return core::stringw(); }
    virtual core::array<core::stringw> getArray() { return core::array<core::stringw>(); }
    virtual bool getBool() { return false; }
    virtual void getBinary(void* /*outData*/, s32 /*maxLength*/) {}
    virtual core::vector3df getVector() { return core::vector3df(0, 0, 0); }
    virtual core::position2di getPosition() { return core::position2di(0, 0); }
    virtual core::recti getRect() { return core::recti(0, 0, 0, 0); }
    virtual core::quaternion getQuaternion() { return core::quaternion(0, 0, 0, 1); }
    virtual core::matrix4 getMatrix() { return core::matrix4(); }
    virtual core::triangle3df getTriangle()
    {
        return core::triangle3df(core::vector3df(0, 0, 0), core::vector3df(0, 0, 0), core::vector3df(0, 0, 0));
    }
    virtual core::vector2df getVector2d() { return core::vector2df(0, 0); }
    virtual core::vector2di getVector2di() { return core::vector2di(0, 0); }
    virtual core::line2df getLine2d() { return core::line2df(0, 0, 1, 1); }
    virtual core::line2di getLine2di() { return core::line2di(0, 0, 1, 1); }
    virtual core::line3df getLine3d() { return core::line3df(0, 0, 0, 1, 1, 1); }
    virtual core::line3di getLine3di() { return core::line3di(0, 0, 0, 1, 1, 1); }
    virtual core::dimension2di getDimension2d() { return core::dimension2di(0, 0); }
    virtual core::aabbox3df getBBox() { return core::aabbox3df(-1, -1, -1, 1, 1, 1); }
    // Normal (0, 1, 0), distance -0.0: the default plane through the origin.
    virtual core::plane3df getPlane() { return core::plane3df(); }
    virtual video::ITexture* getTexture() { return nullptr; }
    virtual const c8* getEnum() { return nullptr; }
    virtual void* getUserPointer() { return nullptr; }

    virtual void setInt(s32 /*intValue*/) {}
    virtual void setFloat(f32 /*floatValue*/) {}
    virtual void setString(const c8* /*text*/) {}
    // Narrowed to 8 bits per character and handed to the narrow setter.
    virtual void setString(const wchar_t* text) { setString(core::stringc(text).c_str()); }
    virtual void setArray(const core::array<core::stringw>& /*arr*/) {}
    virtual void setColor(video::SColorf /*color*/) {}
    virtual void setColor(video::SColor /*color*/) {}
    virtual void setBool(bool /*boolValue*/) {}
    virtual void setBinary(const void* /*data*/, s32 /*size*/) {}
    virtual void setVector(const core::vector3df& /*v*/) {}
    virtual void setPosition(const core::position2di& /*v*/) {}
    virtual void setRect(const core::recti& /*v*/) {}
    virtual void setQuaternion(const core::quaternion& /*v*/) {}
    virtual void setMatrix(const core::matrix4& /*v*/) {}
    virtual void setTriangle(const core::triangle3df& /*v*/) {}
    virtual void setVector2d(const core::vector2df& /*v*/) {}
    virtual void setVector2d(const core::vector2di& /*v*/) {}
    virtual void setLine2d(const core::line2df& /*v*/) {}
    virtual void setLine2d(const core::line2di& /*v*/) {}
    virtual void setLine3d(const core::line3df& /*v*/) {}
    virtual void setLine3d(const core::line3di& /*v*/) {}
    virtual void setDimension2d(const core::dimension2di& /*v*/) {}
    virtual void setBBox(const core::aabbox3df& /*v*/) {}
    virtual void setPlane(const core::plane3df& /*v*/) {}
    virtual void setUserPointer(void* /*v*/) {}
    virtual void setEnum(const c8* /*enumValue*/, const c8* const* /*enumerationLiterals*/) {}
    virtual void setTexture(video::ITexture* /*texture*/) {}

    virtual E_ATTRIBUTE_KIND getType() const = 0;
    virtual const wchar_t* getTypeString() const = 0;

    const core::stringc& getName() const { return Name; }

protected:
    core::stringc Name;
    bool Flag;
};

} // namespace io
} // namespace duz
