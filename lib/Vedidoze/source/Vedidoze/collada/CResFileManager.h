// The one registry of loaded binary resource files. The device makes it when
// it is created and keeps it for its whole life; everything else reaches it
// through s_Inst.
#pragma once

#include "core/IReferenceCounted.h"

namespace duz
{
class VedidozeDevice;

namespace collada
{

class CResFileManager : public IReferenceCounted
{
public:
    // Keeps the device (not grabbed) to reach its file system and driver
    // later, and registers itself as the process-wide manager.
    explicit CResFileManager(VedidozeDevice* device);
    ~CResFileManager() override;

    VedidozeDevice* getDevice() const { return Device; }

    static CResFileManager* s_Inst;

private:
    VedidozeDevice* Device;
    // While set, the last database handle of a file unloads it.
    bool AutoUnload;
};

} // namespace collada
} // namespace duz
