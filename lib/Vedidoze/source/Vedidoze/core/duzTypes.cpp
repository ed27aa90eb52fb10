#include "core/duzTypes.h"
