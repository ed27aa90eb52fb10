// Runs assembled actions: a buffer read from a DoAction record as the
// loader reads it, an environment of the fixture's player whose target is a
// character (a clip's stand-in), the stack as texts and the trace lines.
#pragma once

#include "ScriptTestSupport.h"

#include "as/action_buffer.h"
#include "base/ev_file.h"
#include "display/character.h"
#include "movie/stream.h"
#include "support/ActionAssembler.h"
#include "support/SwfWriter.h"

#include <memory>
#include <string>
#include <vector>

namespace astest
{

// A buffer read from a DoAction record holding the bytes.
inline std::unique_ptr<swf::action_buffer> readActions(const std::vector<std::uint8_t>& actions)
{
    std::vector<std::uint8_t> record = testsupport::SwfWriter().doAction(actions).bytes();
    swf::ev_file file(swf::ev_file::memory_buffer, static_cast<int>(record.size()), record.data());
    swf::stream in(&file);
    in.open_tag();
    std::unique_ptr<swf::action_buffer> buffer(new swf::action_buffer());
    buffer->read(&in);
    in.close_tag();
    return buffer;
}

class ActionTest : public ScriptTest
{
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        swf::set_script_limits(swf::script_limits());
        m_clip = new swf::character(m_player.get_ptr(), nullptr, 1);
        m_env.reset(new swf::as_environment(m_player.get_ptr()));
        m_env->set_target(m_clip.get_ptr());
    }

    void TearDown() override
    {
        m_buffers.clear();
        m_env.reset();
        m_clip = nullptr;
        swf::set_script_limits(swf::script_limits());
        ScriptTest::TearDown();
    }

    // Reads the assembled actions (an End is added) and runs them whole.
    swf::action_buffer& run(const testsupport::ActionAssembler& a)
    {
        std::vector<std::uint8_t> bytes = a.bytes();
        bytes.push_back(0);
        return runBytes(bytes);
    }

    swf::action_buffer& runBytes(const std::vector<std::uint8_t>& bytes)
    {
        m_buffers.push_back(readActions(bytes));
        m_buffers.back()->execute(m_env.get());
        return *m_buffers.back();
    }

    // The stack's values as texts, bottom first.
    std::vector<std::string> stack()
    {
        std::vector<std::string> texts;
        for (int i = 0; i < m_env->get_stack_size(); ++i)
            texts.push_back(m_env->bottom(i).to_string());
        return texts;
    }

    // The lines traced (log messages), without their line ends.
    std::vector<std::string> traces()
    {
        std::vector<std::string> lines;
        for (const std::string& line : scriptLog())
        {
            if (line.compare(0, 2, "M:") != 0)
                continue;
            std::string text = line.substr(2);
            if (!text.empty() && text.back() == '\n')
                text.pop_back();
            lines.push_back(text);
        }
        return lines;
    }

    int errorCount()
    {
        int n = 0;
        for (const std::string& line : scriptLog())
            if (line.compare(0, 2, "E:") == 0)
                ++n;
        return n;
    }

    swf::smart_ptr<swf::character> m_clip;
    std::unique_ptr<swf::as_environment> m_env;
    std::vector<std::unique_ptr<swf::action_buffer>> m_buffers;
};

} // namespace astest
