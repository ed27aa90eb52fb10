// Byte source over an engine read file, for the reference-counted readers.
#pragma once

#include "io/IDuzXMLReader.h"
#include "io/IReadFile.h"

namespace duz
{
namespace io
{

// Holds a reference to the file for as long as it lives; the factories
// delete it once the reader has loaded its text.
class CDuzXMLFileReadCallBack : public IFileReadCallBack
{
public:
    explicit CDuzXMLFileReadCallBack(IReadFile* file);
    ~CDuzXMLFileReadCallBack() override;

    s32 read(void* buffer, s32 sizeToRead) override;
    s32 getSize() override;

private:
    IReadFile* ReadFile;
};

} // namespace io
} // namespace duz
