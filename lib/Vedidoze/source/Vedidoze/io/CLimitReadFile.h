// A window onto a part of another read file; archives hand out their
// uncompressed members this way.
#pragma once

#include "core/string.h"
#include "io/IReadFile.h"

namespace duz
{
namespace io
{

class CLimitReadFile : public IReadFile
{
public:
    CLimitReadFile(IReadFile* alreadyOpenedFile, s32 areaSize, const c8* name);
    ~CLimitReadFile() override;

    s32 read(void* buffer, u32 sizeToRead) override;
    bool seek(s32 finalPos, bool relativeMovement = false) override;
    s32 getSize() const override;
    s32 getPos() const override;
    const c8* getFileName() const override;

    // Starts the window again at the inner file's current position.
    void init();

private:
    core::stringc Filename;
    s32 AreaSize = 0;
    s32 AreaStart = 0;
    s32 AreaEnd = 0;
    IReadFile* File = nullptr;
    // Several windows, and the archive reader itself, share one inner file.
    // Each window therefore keeps its own position and moves the inner file
    // there before every read.
    s32 Pos = 0;
};

} // namespace io
} // namespace duz
