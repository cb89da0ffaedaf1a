#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

namespace encoder {

// Hands items from one pipeline stage to the next. Its bound is what keeps the stages in
// step (and memory flat): a stage that runs ahead waits for the one behind it.
//  - Close(): the producer is done; the consumer still gets what is queued, then end.
//  - Abort(): the consumer wants no more; queued items are dropped and Push() fails, so a
//    producer that would wait forever is released.
template <typename T>
class BoundedQueue
{
public:
    explicit BoundedQueue(size_t capacity) : m_capacity(capacity) {}

    bool Push(T item)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_notFull.wait(lock, [this] { return m_aborted || m_closed || m_items.size() < m_capacity; });
        if (m_aborted || m_closed) return false;
        m_items.push_back(std::move(item));
        m_notEmpty.notify_one();
        return true;
    }

    // false at the end: closed and drained, or aborted.
    bool Pop(T& item)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_notEmpty.wait(lock, [this] { return m_aborted || m_closed || !m_items.empty(); });
        if (m_aborted || m_items.empty()) return false;
        item = std::move(m_items.front());
        m_items.pop_front();
        m_notFull.notify_one();
        return true;
    }

    void Close()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        m_notEmpty.notify_all();
        m_notFull.notify_all();
    }

    // Ends the input and drops what is still queued (used when the user stops the run).
    void CloseAndDiscard()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        m_items.clear();
        m_notEmpty.notify_all();
        m_notFull.notify_all();
    }

    void Abort()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_aborted = true;
        m_items.clear();
        m_notEmpty.notify_all();
        m_notFull.notify_all();
    }

    bool Aborted() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_aborted;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_notEmpty;
    std::condition_variable m_notFull;
    std::deque<T> m_items;
    size_t m_capacity;
    bool m_closed = false;
    bool m_aborted = false;
};

} // namespace encoder
