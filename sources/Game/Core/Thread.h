// A small worker-thread wrapper: a subclass supplies Run, Start launches it,
// and the wrapper records whether it runs and whether it was asked to stop.
// Both flags are written by both threads, so they are atomic; every started
// thread is joined (by Join, a later Start or the destructor), also one that
// ended by itself.
#pragma once

#include <atomic>
#include <thread>

class Thread
{
public:
    Thread() = default;
    //! Asks a running thread to stop and waits for it.
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    virtual void Run() = 0;

    //! 0 when the thread was created, else the error code of the failure.
    int Start();
    //! The thread entry: Run, then the flags cleared.
    static void* ThreadRun(void* object);
    //! The same on the caller's thread.
    void BaseRun();
    //! Sets the cancel request of a running thread; Run decides whether to
    //! look at it.
    void TryToCancel();
    static void SleepThread(int ms);
    static void YieldThread();
    //! Round-robin scheduling at trunc(p × 31) of the priorities 0 .. 31;
    //! 0 or the refusal's error code (an unstarted thread: ESRCH).
    int SetPriority(float p);
    //! Waits for a started thread not yet joined.
    void Join();

    bool IsRunning() const { return m_running; }
    bool IsCancelRequested() const { return m_cancelRequested; }
    //! The priority the last SetPriority asked for (-1 before).
    int GetRequestedPriority() const { return m_requestedPriority; }

protected:
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_cancelRequested{false};
    std::thread m_handle;
    int m_requestedPriority = -1;
};

//! A one-shot worker that starts one sound: the ambient sounds 73 and 74
//! directly, any other id as a radio track. It calls the sound manager,
//! which takes no lock, from its own thread: nothing else may use the
//! manager from start until the thread is joined. Nothing in the game
//! starts one.
class SoundThread : public Thread
{
public:
    explicit SoundThread(int soundId) : m_soundId(soundId) {}
    //! Joins first: Run must not outlive this object.
    ~SoundThread() override;

    void Run() override;

    int GetSoundId() const { return m_soundId; }

private:
    int m_soundId;
};
