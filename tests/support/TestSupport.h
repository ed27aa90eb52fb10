// Everything a test commonly needs from tests/support in one include:
// temporary folders and files, the byte writer under the fixture builders,
// the capturing logger and the recording GL. Format builders (archives,
// images, textures) have their own headers.
#pragma once

#include "support/ByteWriter.h"
#include "support/CapturingLogger.h"
#include "support/RecordingGL.h"
#include "support/TempDir.h"
