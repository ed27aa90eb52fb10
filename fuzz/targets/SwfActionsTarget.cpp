// ActionScript 1/2 byte code: the bytes are the body of a DoAction record,
// read into an action buffer as the loader reads it and run twice (the
// second run finds its definitions and constant pool in place) in a fresh
// player, with a clip as the target. The first four script functions the
// runs leave on the clip are then called once from native code, the
// player's collector runs, and the player goes. The script limits are
// lowered so that a loop or a recursion ends within the fuzzer's time for
// one input.
#include "FuzzTargets.h"

#include "as/action_buffer.h"
#include "as/as_environment.h"
#include "as/as_function.h"
#include "base/ev_file.h"
#include "display/character.h"
#include "display/player.h"
#include "movie/log.h"
#include "movie/stream.h"

#include <cstring>
#include <vector>

namespace rookfuzz
{

namespace
{

void quietSwfActionsLog(bool, const char* text)
{
    // The line may be built from script texts; reading it checks it ends.
    while (text && *text)
        ++text;
}

// A DoAction record in the long form around the bytes.
std::vector<std::uint8_t> doActionRecord(const std::uint8_t* data, std::size_t size)
{
    const std::uint32_t length = static_cast<std::uint32_t>(size);
    std::vector<std::uint8_t> record = {static_cast<std::uint8_t>((12 << 6 | 0x3F) & 0xFF),
                                        static_cast<std::uint8_t>((12 << 6 | 0x3F) >> 8),
                                        static_cast<std::uint8_t>(length & 0xFF),
                                        static_cast<std::uint8_t>((length >> 8) & 0xFF),
                                        static_cast<std::uint8_t>((length >> 16) & 0xFF),
                                        static_cast<std::uint8_t>(length >> 24)};
    record.insert(record.end(), data, data + size);
    return record;
}

} // namespace

int fuzzSwfActions(const std::uint8_t* data, std::size_t size)
{
    static const bool prepared = [] {
        swf::register_log_callback(quietSwfActionsLog);
        swf::standard_method_map_init();
        return true;
    }();
    (void)prepared;
    if (size > 0x7FFFFFF0u)
        return 0;

    swf::script_limits limits;
    limits.max_actions = 5000;
    limits.max_call_depth = 64;
    limits.max_array_length = 4096;
    limits.max_text_length = 4096;
    limits.max_stack_depth = 1024;
    swf::set_script_limits(limits);

    std::vector<std::uint8_t> record = doActionRecord(data, size);
    swf::action_buffer actions;
    {
        swf::ev_file file(swf::ev_file::memory_buffer, static_cast<int>(record.size()), record.data());
        swf::stream in(&file);
        in.open_tag();
        actions.read(&in);
        in.close_tag();
    }

    swf::smart_ptr<swf::player> p = new swf::player(nullptr);
    {
        swf::smart_ptr<swf::character> clip = new swf::character(p.get_ptr(), nullptr, 1);
        swf::as_environment env(p.get_ptr());
        env.set_target(clip.get_ptr());
        actions.execute(&env);
        actions.execute(&env);
        // Every value the runs left, as text.
        unsigned sum = 0;
        for (int i = 0; i < env.get_stack_size(); ++i)
            sum += static_cast<unsigned>(std::strlen(env.bottom(i).to_string()));
        (void)sum;
        env.set_stack_size(0);

        swf::array<swf::ev_stringi> names;
        clip->get_enumerable_member_names(&names);
        for (int i = 0; i < names.size() && i < 4; ++i)
        {
            swf::as_value member;
            clip->get_own_member(names[i], &member);
            if (!member.is_function())
                continue;
            env.push(swf::as_value(1));
            env.push(swf::as_value("argument"));
            swf::call_method(member, &env, swf::as_value(clip.get_ptr()), 2, env.get_top_index());
            env.set_stack_size(0);
        }
        p->set_as_garbage();
        p->clear_garbage();
    }
    p = nullptr;
    swf::clear_shared_libs();
    swf::set_script_limits(swf::script_limits());
    return 0;
}

} // namespace rookfuzz
