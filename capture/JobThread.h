// Runs jobs one after another on a thread of its own.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// For work that must not hold up the front end's thread (a film's writes and syncs on a slow
// disk) but must keep its order. Jobs run in the order posted; a job reports back through what
// it captured. Post, Settle and the destructor: one owner's thread.
class CJobThread {
public:
    // At most nMaxWaiting jobs wait: Post then waits for room, so a disk slower than the camera
    // holds the camera's pictures up instead of piling them into memory without end.
    explicit CJobThread(std::size_t nMaxWaiting);
    // Runs what waits, then ends the thread.
    ~CJobThread();

    CJobThread(const CJobThread&) = delete;
    CJobThread& operator=(const CJobThread&) = delete;

    void Post(std::function<void()> job);
    // Returns once every job posted before has run.
    void Settle();

private:
    void Run();

    const std::size_t m_nMaxWaiting;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_jobs;
    bool m_bRunning = false;  // a job taken off the queue runs
    bool m_bEnding = false;
    std::thread m_thread;  // last: starts once the rest is ready
};
