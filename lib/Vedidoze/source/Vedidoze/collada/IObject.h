// The common part of the runtime objects built from a COLLADA resource file:
// the record's id and a copy of the database handle, which keeps the file
// loaded while the object lives.
#pragma once

#include "collada/CColladaDatabase.h"

namespace duz
{
namespace collada
{

class IObject
{
public:
    explicit IObject(const CColladaDatabase& database) : Id(""), Database(database) {}
    virtual ~IObject() = default;

    //! The record's id; the empty string until one is set.
    const c8* getId() const { return Id; }
    void setId(const c8* id) { Id = id ? id : ""; }
    const CColladaDatabase& getDatabase() const { return Database; }

protected:
    // Points into the loaded image, which Database keeps alive.
    const c8* Id;
    CColladaDatabase Database;
};

} // namespace collada
} // namespace duz
