/*
 * Runs a subclass's Run on its own std::thread and keeps the two flags in step with it: Start
 * raises the running flag, BaseRun lowers both once Run returns. Start and the destructors go
 * through Join, because assigning to or destroying a joinable std::thread ends the program.
 */
#include "Core/Thread.h"

#include "Core/SoundManager.h"

#include <pthread.h>
#include <sched.h>

#include <cerrno>
#include <chrono>
#include <system_error>

Thread::~Thread()
{
    if (m_running)
        m_cancelRequested = true;
    Join();
}

int Thread::Start()
{
    // A thread that ended by itself is still to be joined before another
    // one takes its place.
    Join();
    // Raised before the thread exists: set afterwards, it could overwrite the false that a very
    // short Run has already stored.
    m_running = true;
    try
    {
        m_handle = std::thread(ThreadRun, this);
    }
    catch (const std::system_error& failure)
    {
        m_running = false;
        // A failure whose code is 0 would read as success, so EAGAIN stands in for it.
        return failure.code().value() ? failure.code().value() : EAGAIN;
    }
    return 0;
}

void* Thread::ThreadRun(void* object)
{
    if (Thread* thread = static_cast<Thread*>(object))
        thread->BaseRun();
    return nullptr;
}

void Thread::BaseRun()
{
    Run();
    m_cancelRequested = false;
    m_running = false;
}

void Thread::TryToCancel()
{
    if (m_running)
        m_cancelRequested = true;
}

void Thread::SleepThread(int ms)
{
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(ms) * 1000));
}

void Thread::YieldThread()
{
    std::this_thread::yield();
}

int Thread::SetPriority(float p)
{
    // 0.5 gives 15.5, stored as 15; the value is kept even when the request is then refused.
    m_requestedPriority = static_cast<int>(p * 31.0f);
    if (!m_handle.joinable())
        return ESRCH;
    sched_param parameters{};
    parameters.sched_priority = m_requestedPriority;
    return pthread_setschedparam(m_handle.native_handle(), SCHED_RR, &parameters);
}

void Thread::Join()
{
    // A thread that reaches this for itself is let through, since it cannot wait for its own end.
    if (m_handle.joinable() && m_handle.get_id() != std::this_thread::get_id())
        m_handle.join();
}

SoundThread::~SoundThread()
{
    // The base destructor joins too, but by then m_soundId and this class's Run are gone.
    Join();
}

void SoundThread::Run()
{
    SoundManager* manager = SoundManager::getInstance();
    if (m_soundId == SoundManager::ID_AMBIENT_A || m_soundId == SoundManager::ID_AMBIENT_B)
        manager->playDirectSound(m_soundId);
    else
        manager->playRadioTrack(m_soundId);
    m_running = false;
}
