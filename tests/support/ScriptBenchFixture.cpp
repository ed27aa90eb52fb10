/*
 * Runs action records on a clip and reads back the members they leave there. The constructor
 * changes settings shared by the whole process and the destructor resets them, so the lives of two
 * fixtures must not overlap: the first to go would clear the method map under the other.
 */
#include "support/ScriptBenchFixture.h"

#include "as/as_function.h"
#include "base/ev_file.h"
#include "movie/log.h"
#include "movie/stream.h"
#include "support/ActionAssembler.h"
#include "support/SwfWriter.h"

#include <climits>
#include <cstdint>
#include <vector>

namespace testsupport
{

ScriptBenchFixture::ScriptBenchFixture()
{
    swf::register_log_callback(nullptr);
    swf::standard_method_map_init();
    swf::script_limits limits;
    limits.max_actions = INT_MAX;
    swf::set_script_limits(limits);
    p = new swf::player(nullptr);
    clip = new swf::character(p.get_ptr(), nullptr, 1);
    env.reset(new swf::as_environment(p.get_ptr()));
    env->set_target(clip.get_ptr());
}

ScriptBenchFixture::~ScriptBenchFixture()
{
    // The environment was built on the player and targets the clip, so it goes before the
    // references to both are dropped.
    env.reset();
    clip = nullptr;
    p = nullptr;
    swf::clear_standard_method_map();
    swf::set_script_limits(swf::script_limits());
    swf::reset_log();
}

void ScriptBenchFixture::define(const ActionAssembler& definitions)
{
    // The stream opens a tag before the buffer reads, so the bare actions are first wrapped as a
    // DoAction record.
    std::vector<std::uint8_t> record = SwfWriter().doAction(definitions.bytes()).bytes();
    swf::ev_file file(swf::ev_file::memory_buffer, static_cast<int>(record.size()), record.data());
    swf::stream in(&file);
    in.open_tag();
    buffer.read(&in);
    buffer.execute(env.get());
}

swf::as_value ScriptBenchFixture::member(const char* name)
{
    swf::as_value f;
    clip->get_member(name, &f);
    return f;
}

} // namespace testsupport
