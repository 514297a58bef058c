/*
 * Post queues jobs under the mutex; Run, on the worker thread, takes them off the front and calls
 * them unlocked. One condition variable serves every wait, so each change wakes all waiters to
 * test their own condition again.
 */
#include "capture/JobThread.h"

#include <utility>

// A limit of 0 would leave Post waiting forever, so it becomes 1.
CJobThread::CJobThread(std::size_t nMaxWaiting)
    : m_nMaxWaiting(nMaxWaiting == 0 ? 1 : nMaxWaiting), m_thread([this] { Run(); }) {}

CJobThread::~CJobThread() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_bEnding = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void CJobThread::Post(std::function<void()> job) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_jobs.size() < m_nMaxWaiting; });
    m_jobs.push_back(std::move(job));
    lock.unlock();
    m_changed.notify_all();
}

void CJobThread::Settle() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_jobs.empty() && !m_bRunning; });
}

void CJobThread::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_jobs.empty() || m_bEnding; });
        // Tests the queue, not m_bEnding, so jobs still waiting at destruction run first.
        if (m_jobs.empty()) {
            return;
        }
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Set under the lock that covers the pop, or Settle could see an empty queue before the
        // job has run.
        m_bRunning = true;
        lock.unlock();
        m_changed.notify_all();  // room for a waiting Post
        job();
        job = nullptr;  // what it held goes before Settle returns
        lock.lock();
        m_bRunning = false;
        m_changed.notify_all();
    }
}
