#include "Core/Platform.h"

int ExecCommand(const char*)
{
    return -1;
}

char* _DUZ_REAL_RES_PATH_ = nullptr;
int _DUZ_REAL_RES_SIZE_ = 0;
