#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/FileSystemWin32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

std::vector<std::string> g_engineEventTrace;

class EngineReceiverProbe : public duz::IEventReceiver
{
public:
    EngineReceiverProbe(std::string name, bool absorbs) : Name(std::move(name)), Absorbs(absorbs) {}
    bool OnEvent(const duz::SEvent&) override
    {
        g_engineEventTrace.push_back(Name);
        return Absorbs;
    }
    std::string Name;
    bool Absorbs;
};

class ApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Application::ResetInstance();
        g_engineEventTrace.clear();
    }
    void TearDown() override { Application::ResetInstance(); }
};

duz::SEvent applicationLogEvent()
{
    duz::SEvent e;
    e.EventType = duz::EET_LOG_TEXT_EVENT;
    e.LogEvent.Text = "x";
    e.LogEvent.Level = duz::ELL_INFORMATION;
    return e;
}

} // namespace

// Every receiver sees every event, in registration order, even after one
// absorbed it; the result says whether any did.
TEST_F(ApplicationTest, EngineEventsReachEveryReceiver)
{
    Application* app = Application::GetInstance();
    EngineReceiverProbe a("a", false), b("b", true), c("c", false);
    app->RegisterForVedidozeEvents(&a);
    app->RegisterForVedidozeEvents(&b);
    app->RegisterForVedidozeEvents(nullptr);
    app->RegisterForVedidozeEvents(&c);
    app->RegisterForVedidozeEvents(&a); // twice: offered twice
    EXPECT_TRUE(app->OnEvent(applicationLogEvent()));
    EXPECT_EQ(g_engineEventTrace, (std::vector<std::string>{"a", "b", "c", "a"}));

    // One removal takes every entry of the receiver.
    g_engineEventTrace.clear();
    app->UnRegisterForVedidozeEvents(&a);
    app->UnRegisterForVedidozeEvents(&b);
    app->UnRegisterForVedidozeEvents(nullptr);
    EXPECT_FALSE(app->OnEvent(applicationLogEvent()));
    EXPECT_EQ(g_engineEventTrace, (std::vector<std::string>{"c"}));
}

TEST_F(ApplicationTest, OwnsWhatItIsHandedAndStartsAfresh)
{
    Application* app = Application::GetInstance();
    EXPECT_EQ(Application::GetInstance(), app);
    EXPECT_EQ(app->getFileSystem(), nullptr);
    EXPECT_EQ(app->getEventManager(), nullptr);
    EXPECT_EQ(app->getDevice(), nullptr);
    // Replacing deletes the old ones (the sanitizer sees a leak otherwise).
    app->setFileSystem(new FileSystemWin32());
    app->setFileSystem(new FileSystemWin32());
    app->setEventManager(new EventManager());
    EventManager* events = new EventManager();
    app->setEventManager(events);
    EXPECT_EQ(app->getEventManager(), events);
    Application::ResetInstance();
    EXPECT_EQ(Application::GetInstance()->getEventManager(), nullptr);
}
