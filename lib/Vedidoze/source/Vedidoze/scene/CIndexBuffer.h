// The index buffer of the dynamic mesh buffer: one typed list at a time,
// replaced (and its values converted) when the index width changes.
#pragma once

#include "core/array.h"
#include "scene/IIndexBuffer.h"

namespace duz
{
namespace scene
{

class CIndexBuffer : public IIndexBuffer
{
public:
    //! The typed storage behind the buffer; owned by it, not counted.
    class IIndexList
    {
    public:
        virtual ~IIndexList() = default;
        virtual u32 stride() const = 0;
        virtual u32 size() const = 0;
        virtual void push_back(const u32& element) = 0;
        virtual u32 operator[](u32 index) const = 0;
        virtual u32 getLast() = 0;
        virtual void setValue(u32 index, u32 value) = 0;
        virtual void set_used(u32 usedNow) = 0;
        virtual void reallocate(u32 new_size) = 0;
        virtual u32 allocated_size() const = 0;
        virtual void* pointer() = 0;
        virtual video::E_INDEX_TYPE getType() const = 0;
    };

    //! T is unsigned short or unsigned int; values are stored in its width
    //! (a 16-bit list keeps the low 16 bits) and read back widened.
    template <class T>
    class CSpecificIndexList : public IIndexList
    {
    public:
        u32 stride() const override { return sizeof(T); }
        u32 size() const override { return Indices.size(); }
        void push_back(const u32& element) override { Indices.push_back(static_cast<T>(element)); }
        u32 operator[](u32 index) const override { return Indices[index]; }
        u32 getLast() override { return Indices.getLast(); }
        void setValue(u32 index, u32 value) override { Indices[index] = static_cast<T>(value); }
        void set_used(u32 usedNow) override { Indices.set_used(usedNow); }
        void reallocate(u32 new_size) override { Indices.reallocate(new_size); }
        u32 allocated_size() const override { return Indices.allocated_size(); }
        void* pointer() override { return Indices.pointer(); }
        video::E_INDEX_TYPE getType() const override
        {
            return sizeof(T) == sizeof(u16) ? video::EIT_16BIT : video::EIT_32BIT;
        }

        core::array<T> Indices;
    };

    explicit CIndexBuffer(video::E_INDEX_TYPE indexType);
    ~CIndexBuffer() override;

    void* getData() override { return Indices->pointer(); }
    video::E_INDEX_TYPE getType() const override { return Indices->getType(); }
    //! Converts the held indices: widening keeps them, narrowing keeps their
    //! low 16 bits. A type other than 0-1 leaves the buffer as it is.
    void setType(video::E_INDEX_TYPE indexType) override;
    u32 stride() const override { return Indices->stride(); }
    u32 size() const override { return Indices->size(); }
    void push_back(const u32& element) override { Indices->push_back(element); }
    u32 operator[](u32 index) const override { return (*Indices)[index]; }
    u32 getLast() override { return Indices->getLast(); }
    void setValue(u32 index, u32 value) override { Indices->setValue(index, value); }
    void set_used(u32 usedNow) override { Indices->set_used(usedNow); }
    void reallocate(u32 new_size) override { Indices->reallocate(new_size); }
    u32 allocated_size() const override { return Indices->allocated_size(); }
    void* pointer() override { return Indices->pointer(); }
    E_HARDWARE_MAPPING getHardwareMappingHint() const override { return MappingHint; }
    void setHardwareMappingHint(E_HARDWARE_MAPPING newMappingHint) override { MappingHint = newMappingHint; }
    void setDirty() override { ++ChangedID; }
    u32 getChangedID() const override { return ChangedID; }

private:
    IIndexList* Indices = nullptr;
    E_HARDWARE_MAPPING MappingHint = EHM_NEVER;
    u32 ChangedID = 1;
};

} // namespace scene
} // namespace duz
