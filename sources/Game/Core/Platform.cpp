#include "Core/Platform.h"

int ExecCommand(const char*)
{
    return -1;
}
