/*
 * Fills a descriptor from a big-endian stream; the constructors that read differ only in the
 * stream they hand to read, and the destructor frees the four texts.
 */
#include "Core/WorldDescriptor.h"

#include "Core/BufferStream.h"
#include "Core/DataStream.h"
#include "core/DuzAlloc.h"

WorldDescriptor::WorldDescriptor(const char* path)
{
    ResStream file(path, 1);
    DataStream data(file, DataStream::BIG);
    read(data);
}

WorldDescriptor::WorldDescriptor(Stream& file)
{
    DataStream data(file, DataStream::BIG);
    read(data);
}

WorldDescriptor::WorldDescriptor(int id)
{
    ResStream empty(id);
    DataStream data(empty, DataStream::BIG);
    read(data);
}

WorldDescriptor::WorldDescriptor() = default;

WorldDescriptor::~WorldDescriptor()
{
    CustomFree(objectsFile);
    CustomFree(sceneFile);
    CustomFree(lowDetailSceneFile);
    CustomFree(extraFile);
}

void WorldDescriptor::read(DataStream& data)
{
    // The order of these reads is the file's layout: one moved or added would shift the fields
    // after it.
    flags = data.ReadInt();
    objectsFile = data.ReadAndAllocateString();
    sceneFile = data.ReadAndAllocateString();
    lowDetailSceneFile = data.ReadAndAllocateString();
    value = data.ReadInt();
    extraFile = data.ReadAndAllocateString();
}
