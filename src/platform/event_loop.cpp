#include "event_loop.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <thread>

namespace glintmark {

void QtEventLoop::yield()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void QtEventLoop::runToEnd(const std::function<void()>& work)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done.store(true, std::memory_order_release);
    });
    while (!done.load(std::memory_order_acquire)) {
        yield();
        QThread::usleep(500);
    }
    worker.join();
}

void QtEventLoop::idle()
{
    QThread::usleep(1000); // do not spin a core while waiting
}

static long long nowNanoseconds()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

MonotonicClock::MonotonicClock() : startNanoseconds_(nowNanoseconds()) {}

double MonotonicClock::seconds()
{
    return static_cast<double>(nowNanoseconds() - startNanoseconds_) / 1e9;
}

void pause(Clock& clock, EventLoop& loop, double seconds)
{
    const double start = clock.seconds();
    while (clock.seconds() - start < seconds) {
        loop.yield();
        loop.idle();
    }
}

} // namespace glintmark
