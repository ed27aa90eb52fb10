// A player and a clip for benchmarks that run long script loops.
#pragma once

#include "as/action_buffer.h"
#include "as/as_environment.h"
#include "as/as_value.h"
#include "display/character.h"
#include "display/player.h"

#include <memory>

namespace content
{
class ActionAssembler;
}

namespace testsupport
{

using content::ActionAssembler;

//! A player, a clip that is the scripts' target and an environment on it,
//! with the standard methods registered and the action limit lifted (a loop
//! of a million turns carries out more actions than a script may by
//! default). The destructor puts the limits, methods and log back.
struct ScriptBenchFixture
{
    ScriptBenchFixture();
    ~ScriptBenchFixture();
    ScriptBenchFixture(const ScriptBenchFixture&) = delete;
    ScriptBenchFixture& operator=(const ScriptBenchFixture&) = delete;

    //! Reads the DoAction body and runs it on the clip, which so gains the
    //! functions it defines.
    void define(const ActionAssembler& definitions);

    //! The clip's member called name.
    swf::as_value member(const char* name);

    swf::smart_ptr<swf::player> p;
    swf::smart_ptr<swf::character> clip;
    std::unique_ptr<swf::as_environment> env;
    swf::action_buffer buffer;
};

} // namespace testsupport
