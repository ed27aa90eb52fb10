#include "States/GSLoading.h"

bool GSLoading::s_bGameLoaded = false;
