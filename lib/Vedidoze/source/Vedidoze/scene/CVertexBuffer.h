// The vertex buffer of the dynamic mesh buffer: one typed list at a time,
// replaced (and its vertices converted) when the type changes.
#pragma once

#include "core/array.h"
#include "scene/IVertexBuffer.h"

namespace duz
{
namespace scene
{

class CVertexBuffer : public IVertexBuffer
{
public:
    //! The typed storage behind the buffer; owned by it, not counted.
    class IVertexList
    {
    public:
        virtual ~IVertexList() = default;
        virtual u32 stride() const = 0;
        virtual u32 size() const = 0;
        //! Appends one whole element of the list's own layout read from the
        //! address of the given standard part.
        virtual void push_back(const video::S3DVertex& element) = 0;
        virtual video::S3DVertex& operator[](const u32 index) const = 0;
        virtual video::S3DVertex& getLast() = 0;
        virtual void set_used(u32 usedNow) = 0;
        virtual void reallocate(u32 new_size) = 0;
        virtual u32 allocated_size() const = 0;
        virtual video::S3DVertex* pointer() = 0;
        virtual video::E_VERTEX_TYPE getType() const = 0;
    };

    template <class T>
    class CSpecificVertexList : public IVertexList
    {
    public:
        u32 stride() const override { return sizeof(T); }
        u32 size() const override { return Vertices.size(); }
        void push_back(const video::S3DVertex& element) override
        {
            Vertices.push_back(static_cast<const T&>(element));
        }
        video::S3DVertex& operator[](const u32 index) const override
        {
            return const_cast<T&>(Vertices[index]);
        }
        video::S3DVertex& getLast() override { return Vertices.getLast(); }
        void set_used(u32 usedNow) override { Vertices.set_used(usedNow); }
        void reallocate(u32 new_size) override { Vertices.reallocate(new_size); }
        u32 allocated_size() const override { return Vertices.allocated_size(); }
        video::S3DVertex* pointer() override { return Vertices.pointer(); }
        video::E_VERTEX_TYPE getType() const override { return T().getType(); }

        core::array<T> Vertices;
    };

    explicit CVertexBuffer(video::E_VERTEX_TYPE vertexType);
    ~CVertexBuffer() override;

    void* getData() override { return Vertices->pointer(); }
    video::E_VERTEX_TYPE getType() const override { return Vertices->getType(); }
    //! Converts the held vertices, keeping each one's standard part (the
    //! fields only the new layout has start at zero). A type other than 0-2
    //! leaves the buffer as it is.
    void setType(video::E_VERTEX_TYPE vertexType) override;
    u32 stride() const override { return Vertices->stride(); }
    u32 size() const override { return Vertices->size(); }
    void push_back(const video::S3DVertex& element) override { Vertices->push_back(element); }
    video::S3DVertex& operator[](const u32 index) const override { return (*Vertices)[index]; }
    video::S3DVertex& getLast() override { return Vertices->getLast(); }
    void set_used(u32 usedNow) override { Vertices->set_used(usedNow); }
    void reallocate(u32 new_size) override { Vertices->reallocate(new_size); }
    u32 allocated_size() const override { return Vertices->allocated_size(); }
    video::S3DVertex* pointer() override { return Vertices->pointer(); }
    E_HARDWARE_MAPPING getHardwareMappingHint() const override { return MappingHint; }
    void setHardwareMappingHint(E_HARDWARE_MAPPING newMappingHint) override { MappingHint = newMappingHint; }
    void setDirty() override { ++ChangedID; }
    u32 getChangedID() const override { return ChangedID; }

private:
    IVertexList* Vertices = nullptr;
    E_HARDWARE_MAPPING MappingHint = EHM_NEVER;
    u32 ChangedID = 1;
};

} // namespace scene
} // namespace duz
