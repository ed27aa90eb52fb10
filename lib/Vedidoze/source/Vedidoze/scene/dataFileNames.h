// File names read from files (a model's textures and material libraries, a
// level's scripts, a scene's meshes and height maps) reach the file system
// only when they stay at or below the folder they are resolved against, so
// that a file cannot make the program open any other file on the machine.
#pragma once

#include "core/string.h"

namespace duz
{
namespace io
{
class IFileSystem;
} // namespace io
namespace video
{
class ITexture;
class IVideoDriver;
} // namespace video
namespace scene
{

//! Whether a name read from a file stays at or below the folder it is
//! resolved against: not empty, not absolute (no leading slash or backslash,
//! no drive letter) and without a ".." part.
bool dataNameStaysInFolder(const core::stringc& name);

//! The same test; a name that leaves its folder is logged as an error ("what
//! leaves its folder", with the name) and refused. An empty name is refused
//! without a word.
bool acceptDataName(const core::stringc& name, const c8* what);

//! The last part of a name after its last slash or backslash: the file a
//! name from another machine's folders means beside the model. Empty when
//! that part is ".." (which names no file).
core::stringc dataBaseName(const core::stringc& name);

//! The texture a model's file names, resolved against the model's folder:
//! the folder, a slash and the name when the file system has that file,
//! else the name as given when it has that (a name below the working
//! folder); null when it has neither. A name that leaves its folder is
//! refused: logged with `what` as acceptDataName does, or quietly when
//! `what` is null (for callers that go on to look for its base name).
video::ITexture* getDataTexture(video::IVideoDriver* driver, io::IFileSystem* fileSystem,
                                const core::stringc& folder, const core::stringc& name, const c8* what);

} // namespace scene
} // namespace duz
