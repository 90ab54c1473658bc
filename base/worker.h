#pragma once

#include <QThread>

#include <memory>

// A worker thread that can be told to end early (the program is quitting).
class Worker : public QThread
{
    Q_OBJECT

public:
    using QThread::QThread;
    // Asks run() to return soon; safe from any thread.
    virtual void stop() = 0;
};

// The window's single worker slot. A worker whose thread still runs is never
// destroyed: replacing it is refused by the caller, and dropping the slot
// stops the worker and waits for it.
class WorkerSlot
{
public:
    WorkerSlot() = default;
    WorkerSlot(const WorkerSlot &) = delete;
    WorkerSlot &operator=(const WorkerSlot &) = delete;
    ~WorkerSlot() { stop(); }

    Worker *get() const { return m_worker.get(); }
    bool isRunning() const { return m_worker && m_worker->isRunning(); }

    // The previous worker must have finished.
    void reset(Worker *worker)
    {
        Q_ASSERT(!isRunning());
        m_worker.reset(worker);
    }

    void stop()
    {
        if (!m_worker)
            return;
        m_worker->stop();
        m_worker->wait();
    }

private:
    std::unique_ptr<Worker> m_worker;
};
