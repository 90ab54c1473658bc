#pragma once

#include "apply/applytarget.h"
#include "base/worker.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

// Paces a batch: hands out one target, waits, hands out the next, at most
// `limit` in all.
class ApplyProduct : public Worker
{
    Q_OBJECT

public:
    static constexpr int limit = 50;
    static constexpr std::chrono::milliseconds defaultPause{10000};

    explicit ApplyProduct(const ApplyTargets &choose_list,
                          std::chrono::milliseconds pause = defaultPause,
                          QObject *parent = nullptr);

    void stop() override;

Q_SIGNALS:
    void singal_state(const QString &text);
    void singal_product(const ApplyTarget &target);

protected:
    void run() override;

private:
    // Waits for the pause; false when stopped meanwhile.
    bool pause();

    const ApplyTargets choose_list;
    const std::chrono::milliseconds m_pauseLength;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopRequested = false;
};
