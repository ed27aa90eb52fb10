// COLLADA resource images (".bcol"): the image is loaded both ways the
// engine loads it, relocated in the memory file's own block and copied
// through the file, and whatever loads is walked record by record. The copy
// (the way the file manager loads a file by name) is then fixed up and
// built into runtime objects and a scene; building them from the in-place
// load as well doubled each input's time for records the walk had already
// read.
#include "FuzzInput.h"
#include "FuzzTargets.h"

#include "collada/CResFile.h"
#include "support/BcolWalk.h"

#include <initializer_list>

namespace rookfuzz
{

int fuzzColladaImage(const std::uint8_t* data, std::size_t size)
{
    for (const bool inPlace : {true, false})
    {
        FuzzMemoryFile file(data, size, "fuzz.bcol");
        duz::collada::CResFile* image = new duz::collada::CResFile("fuzz.bcol", file.get(), inPlace);
        if (image->Image.Ok)
        {
            testsupport::walkColladaImage(&image->Image);
            // Then what the engine does with a loaded file: the post-load
            // pass and every object the database builds.
            if (!inPlace)
                testsupport::buildColladaObjects(image);
        }
        image->drop();
    }
    return 0;
}

} // namespace rookfuzz
