#include "collada/CResFileManager.h"

namespace duz
{
namespace collada
{

CResFileManager* CResFileManager::s_Inst = nullptr;

CResFileManager::CResFileManager(VedidozeDevice* device) : Device(device), AutoUnload(true)
{
    s_Inst = this;
}

CResFileManager::~CResFileManager()
{
    // Nothing may reach a manager that is gone; a newer manager stays
    // registered.
    if (s_Inst == this)
        s_Inst = nullptr;
}

} // namespace collada
} // namespace duz
