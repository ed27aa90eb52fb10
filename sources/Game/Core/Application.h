// The game's one top-level object: it owns the managers that live for the
// whole run, and every other part finds them through GetInstance().
#pragma once

#include "device/IEventReceiver.h"

#include <vector>

namespace duz
{
class VedidozeDevice;
}

class EventManager;
class FileSystemWin32;

class Application : public duz::IEventReceiver
{
public:
    static Application* GetInstance();
    //! Deletes the one application and everything it owns, so that the next
    //! GetInstance() starts afresh (test fixtures).
    static void ResetInstance();

    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    //! Offers the event to every engine receiver in list order; true when
    //! any of them absorbed it.
    bool OnEvent(const duz::SEvent& event) override;
    void RegisterForVedidozeEvents(duz::IEventReceiver* receiver);
    void UnRegisterForVedidozeEvents(duz::IEventReceiver* receiver);

    //! The game's file layer; null before start-up.
    FileSystemWin32* getFileSystem() const { return m_fileSystem; }
    //! Hands the application a file layer (start-up, or a test's own),
    //! deleting the one it had.
    void setFileSystem(FileSystemWin32* files);
    //! The device the entry point made; null before start-up.
    duz::VedidozeDevice* getDevice() const { return m_device; }
    //! Takes over the caller's reference to the device, dropping the one it
    //! had.
    void setDevice(duz::VedidozeDevice* device);
    //! The event manager; null before start-up.
    EventManager* getEventManager() const { return m_eventManager; }
    //! Hands the application an event manager, deleting the one it had.
    void setEventManager(EventManager* events);

private:
    Application() = default;

    std::vector<duz::IEventReceiver*> m_engineReceivers;
    duz::VedidozeDevice* m_device = nullptr;
    FileSystemWin32* m_fileSystem = nullptr;
    EventManager* m_eventManager = nullptr;
};
