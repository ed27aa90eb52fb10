// A null driver that lends temporary process buffers from the scratch heap
// as the GL driver does, so computed meshes (skins, morphs) really write
// their vertices without a GL context.
#pragma once

#include "video/CNullDriver.h"

namespace testsupport
{

class ScratchLendingDriver : public duz::video::CNullDriver
{
public:
    ScratchLendingDriver();
    duz::s32 getProcessBuffer(duz::u32 start, duz::u32 end, duz::u32 components,
                              duz::video::E_PROCESS_BUFFER_TYPE type, duz::video::S3DVertexComponentArrays& arrays,
                              duz::video::IDriverBinding**, bool) override;
    void releaseProcessBuffer(duz::video::E_PROCESS_BUFFER_TYPE type, void* buffer, duz::u32 start,
                              duz::u32 record) override;
};

} // namespace testsupport
