/*
 * Emits targets from the worker thread with a pause after each one handed out, the last included;
 * stop() wakes that pause, and run() then returns.
 */
#include "apply/applyproduct.h"

#include "apply/messages.h"

ApplyProduct::ApplyProduct(const ApplyTargets &targets, std::chrono::milliseconds pause,
                           QObject *parent)
    : Worker(parent)
    , choose_list(targets)
    , m_pauseLength(pause)
{
    // Queued signals between threads need the type registered to copy their argument.
    qRegisterMetaType<ApplyTarget>("ApplyTarget");
}

void ApplyProduct::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopRequested = true;
    }
    m_wake.notify_all();
}

bool ApplyProduct::pause()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate also catches a stop requested before the wait began.
    return !m_wake.wait_for(lock, m_pauseLength, [this] { return m_stopRequested; });
}

void ApplyProduct::run()
{
    int counter = 0;
    for (const ApplyTarget &target : choose_list) {
        if (counter < limit) {
            Q_EMIT singal_product(target);
            if (!pause())
                return;
            ++counter;
        }
        if (counter == limit)
            Q_EMIT singal_state(ApplyMessages::limitReached());
    }
}
