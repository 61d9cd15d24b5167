/*
 * Keeps events flowing on the calling thread while it waits for a worker to finish or for time to
 * pass. runToEnd and pause both loop around yield(); pause also calls idle() between looks at the
 * clock.
 */
#include "event_loop.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace glintmark {

void QtEventLoop::yield()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void QtEventLoop::runToEnd(const std::function<void()>& work)
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread worker([&] {
        work();
        const std::lock_guard<std::mutex> lock(mutex);
        done = true;
        finished.notify_one();
    });
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            // The flag is tested under the mutex before any waiting, so a worker that finished
            // early is still noticed. Otherwise the wait gives up after about 5 ms and events get
            // their turn, with the mutex already released.
            if (finished.wait_for(lock, std::chrono::milliseconds(5), [&] { return done; }))
                break;
        }
        yield();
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

MonotonicClock::MonotonicClock() : startNanoseconds_(nowNanoseconds()) { }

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
