#include "Core/Application.h"

#include "Core/EventManager.h"
#include "Core/FileSystemWin32.h"
#include "device/VedidozeDevice.h"

#include <algorithm>

namespace
{
Application* s_applicationInstance = nullptr;
} // namespace

Application* Application::GetInstance()
{
    if (!s_applicationInstance)
        s_applicationInstance = new Application();
    return s_applicationInstance;
}

void Application::ResetInstance()
{
    delete s_applicationInstance;
    s_applicationInstance = nullptr;
}

Application::~Application()
{
    delete m_fileSystem;
    delete m_eventManager;
    if (m_device)
        m_device->drop();
}

void Application::setDevice(duz::VedidozeDevice* device)
{
    if (device == m_device)
        return;
    if (m_device)
        m_device->drop();
    m_device = device;
}

void Application::setFileSystem(FileSystemWin32* files)
{
    if (files == m_fileSystem)
        return;
    delete m_fileSystem;
    m_fileSystem = files;
}

void Application::setEventManager(EventManager* events)
{
    if (events == m_eventManager)
        return;
    delete m_eventManager;
    m_eventManager = events;
}

bool Application::OnEvent(const duz::SEvent& event)
{
    bool absorbed = false;
    // Every receiver sees the event, even after one absorbed it.
    for (duz::IEventReceiver* r : std::vector<duz::IEventReceiver*>(m_engineReceivers))
        absorbed = r->OnEvent(event) || absorbed;
    return absorbed;
}

void Application::RegisterForVedidozeEvents(duz::IEventReceiver* receiver)
{
    if (receiver)
        m_engineReceivers.push_back(receiver);
}

void Application::UnRegisterForVedidozeEvents(duz::IEventReceiver* receiver)
{
    if (!receiver)
        return;
    m_engineReceivers.erase(std::remove(m_engineReceivers.begin(), m_engineReceivers.end(), receiver),
                            m_engineReceivers.end());
}
