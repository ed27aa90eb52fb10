// What the menu layer's tests share: the player layer started over a fake
// video driver, movies written by TimelineBuilder and served from memory,
// a listener that keeps every event, and the player's log as lines.
#pragma once

#include "as/event_id.h"
#include "display/player.h"
#include "display/root.h"
#include "display/sprite_instance.h"
#include "fx/ZevezeRO.h"
#include "movie/definition_loaders.h"
#include "movie/log.h"
#include "movie/tag_loader.h"
#include "render/render_handler.h"
#include "support/ActionAssembler.h"
#include "support/FakeVideoDriver.h"
#include "support/TimelineBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace fxtest
{

inline std::vector<std::string>& fxLog()
{
    static std::vector<std::string> lines;
    return lines;
}

inline void recordFxLog(bool error, const char* text)
{
    fxLog().push_back(std::string(error ? "E:" : "M:") + text);
}

// The "t:" traces so far, without the prefix and line end, forgotten.
inline std::vector<std::string> takeTraces()
{
    std::vector<std::string> out, rest;
    for (const std::string& line : fxLog())
    {
        if (line.rfind("M:t:", 0) == 0)
            out.push_back(line.substr(4, line.size() - 5));
        else
            rest.push_back(line);
    }
    fxLog() = rest;
    return out;
}

inline std::vector<std::uint8_t> stopCode()
{
    testsupport::ActionAssembler a;
    a.op(testsupport::act::Stop).end();
    return a.bytes();
}

inline std::vector<std::uint8_t> traceCode(const std::string& text)
{
    testsupport::ActionAssembler a;
    a.push({"t:" + text}).op(testsupport::act::Trace).end();
    return a.bytes();
}

// Keeps every event as "type name" (and FS commands as "fs command args");
// may refuse focus-ins and releases, and mark events of a type handled.
class RecordingListener : public ZevezeRO::EventListener
{
public:
    void OnEvent(ZevezeRO::Event& e) override
    {
        events.push_back(std::to_string(e.type) + " " + e.name);
        last = e;
        if (e.type == handleType)
            e.handled = true;
        if (onEvent)
            onEvent(e);
    }
    void OnFSCommand(const char* command, const char* arguments) override
    {
        events.push_back(std::string("fs ") + command + " " + arguments);
    }
    bool CanHandleEvent(ZevezeRO::Event& e) override
    {
        asked.push_back(e.type);
        return e.type != refuseType;
    }
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(events);
        return out;
    }

    std::vector<std::string> events;
    std::vector<int> asked;
    ZevezeRO::Event last;
    int refuseType = -1;
    int handleType = -1;
    std::function<void(ZevezeRO::Event&)> onEvent;
};

// The player layer started over a fake driver; movies come from memory.
class FxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        swf::reset_log();
        fxLog().clear();
        ZevezeRO::InitializationParameters p;
        p.videoDriver = &m_driver;
        ZevezeRO::Initialize(p);
        swf::register_log_callback(recordFxLog);
        testsupport::MemoryMovieFiles::clear();
        swf::register_file_opener_callback(testsupport::MemoryMovieFiles::open);
    }

    void TearDown() override
    {
        // Players die before the context they were made on.
        for (ZevezeRO* z : m_instances)
            z->Unload();
        ZevezeRO::Finalize();
        swf::register_file_opener_callback(nullptr);
        swf::register_fscommand_callback(nullptr);
        swf::register_texture_loader_callback(nullptr);
        testsupport::MemoryMovieFiles::clear();
        swf::reset_log();
    }

    // Loads the bytes into z under a name of their own, on a 1:1 viewport.
    void load(ZevezeRO& z, const std::vector<std::uint8_t>& bytes, int width = 550, int height = 400)
    {
        const std::string name = "movie" + std::to_string(++m_loads) + ".swf";
        testsupport::MemoryMovieFiles::add(name, bytes);
        watch(z);
        z.Load(name.c_str());
        ASSERT_NE(nullptr, z.GetRoot());
        z.SetViewport(0, 0, width, height);
    }

    // Unloaded before the layer stops.
    void watch(ZevezeRO& z) { m_instances.push_back(&z); }
    // Unloads an instance that dies before the test ends.
    void forget(ZevezeRO& z)
    {
        z.Unload();
        m_instances.erase(std::remove(m_instances.begin(), m_instances.end(), &z), m_instances.end());
    }

    static swf::sprite_instance* sprite(swf::character* ch)
    {
        return ch && ch->is(2) ? static_cast<swf::sprite_instance*>(ch) : nullptr;
    }

    testsupport::FakeVideoDriver m_driver;
    int m_loads = 0;
    std::vector<ZevezeRO*> m_instances;
};

} // namespace fxtest
