// One part of the city: the object records to load, the scenes to build for
// it and the flags the world keeps, read from a big-endian descriptor file.
#pragma once

class DataStream;
class Stream;

class WorldDescriptor
{
public:
    //! Reads the file; fields missing from it read as 0 and empty texts.
    explicit WorldDescriptor(const char* path);
    //! The same from the file's bytes in any stream.
    explicit WorldDescriptor(Stream& file);
    //! The fields of an empty stream: 0 and empty texts.
    explicit WorldDescriptor(int id);
    //! Texts null and numbers 0 until set.
    WorldDescriptor();
    ~WorldDescriptor();
    WorldDescriptor(const WorldDescriptor&) = delete;
    WorldDescriptor& operator=(const WorldDescriptor&) = delete;

    // Owned texts (CustomAlloc); null only where the file held a length it
    // could not back with bytes.
    int flags = 0;
    char* objectsFile = nullptr;
    char* sceneFile = nullptr;
    char* lowDetailSceneFile = nullptr;
    int value = 0;
    char* extraFile = nullptr;

private:
    void read(DataStream& data);
};
