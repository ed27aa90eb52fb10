// ActionScript 3 blocks: the bytes are an ABC block as a DoABC record
// carries it after its flags and name. The block is read into a fresh
// player; every class is looked up by its name, and every method is run
// once on a fresh clip and once more with arguments on a plain object.
#include "FuzzTargets.h"

#include "as/abc_def.h"
#include "as/action_buffer.h"
#include "as/as_environment.h"
#include "as/swf_avm2.h"
#include "display/character.h"
#include "display/player.h"
#include "movie/log.h"

namespace rookfuzz
{

namespace
{

void quietSwfAbcLog(bool, const char* text)
{
    // The line may be built from the block's texts; reading it checks it ends.
    while (text && *text)
        ++text;
}

} // namespace

int fuzzSwfAbc(const std::uint8_t* data, std::size_t size)
{
    static const bool prepared = [] {
        swf::register_log_callback(quietSwfAbcLog);
        swf::standard_method_map_init();
        return true;
    }();
    (void)prepared;
    if (size > 0x7FFFFFF0u)
        return 0;

    swf::script_limits limits;
    limits.max_actions = 5000;
    limits.max_call_depth = 64;
    swf::set_script_limits(limits);

    swf::smart_ptr<swf::player> p = new swf::player(nullptr);
    {
        swf::smart_ptr<swf::abc_def> abc = new swf::abc_def(p.get_ptr());
        if (abc->read(data, static_cast<int>(size), p.get_ptr()))
        {
            for (int i = 0; i < abc->m_instance.size(); ++i)
            {
                const swf::ev_string name = abc->get_qualified_name(abc->m_instance[i]->m_name);
                abc->find_instance(name);
                abc->get_class_constructor(name);
            }
            for (int i = 0; i < abc->m_method.size(); ++i)
            {
                swf::smart_ptr<swf::as_3_function> method = abc->get_method(i);
                if (!method)
                    continue;
                method->get_abc();
                const char* name = abc->get_method_name(i);
                (void)name;
                swf::smart_ptr<swf::character> clip = new swf::character(p.get_ptr(), nullptr, 1);
                // The clip's members call the block's methods through
                // callpropvoid.
                for (int j = 0; j < abc->m_method.size() && j < 8; ++j)
                {
                    const char* member = abc->get_method_name(j);
                    if (member && *member)
                        clip->set_member(member, swf::as_value(abc->get_method(j)));
                }
                swf::as_environment env(p.get_ptr());
                env.set_target(clip.get_ptr());
                swf::as_value result;
                swf::call_method(swf::as_value(method.get_ptr()), &env, swf::as_value(clip.get_ptr()), 0, 0);
                swf::smart_ptr<swf::as_object> plain = new swf::as_object(p.get_ptr());
                env.push(swf::as_value(1));
                env.push(swf::as_value("argument"));
                result = swf::call_method(swf::as_value(method.get_ptr()), &env, swf::as_value(plain.get_ptr()), 2,
                                          env.get_top_index());
                (void)result.to_string();
            }
        }
        abc = nullptr;
        p->set_as_garbage();
        p->clear_garbage();
    }
    p = nullptr;
    swf::set_script_limits(swf::script_limits());
    return 0;
}

} // namespace rookfuzz
