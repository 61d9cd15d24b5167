#pragma once

#include <functional>
// Yielding to the event loop and telling time: long work on the window's
// thread calls yield() so the window stays live.

namespace glintmark {

class EventLoop {
public:
    virtual ~EventLoop() = default;
    virtual void yield() = 0;
    // Called while waiting for time to pass: may sleep briefly.
    virtual void idle() { }
    // Runs a long piece of work to its end. The window's loop runs it on a
    // worker thread and keeps turning meanwhile; elsewhere it simply runs.
    virtual void runToEnd(const std::function<void()>& work) { work(); }
};

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds on a monotonic clock: never jumps back, also not at midnight.
    virtual double seconds() = 0;
};

class QtEventLoop final : public EventLoop {
public:
    void yield() override;
    void idle() override;
    void runToEnd(const std::function<void()>& work) override;
};

class MonotonicClock final : public Clock {
public:
    MonotonicClock();
    double seconds() override;

private:
    long long startNanoseconds_ = 0;
};

// Waits for the given time while yielding, so the window keeps painting.
void pause(Clock& clock, EventLoop& loop, double seconds);

} // namespace glintmark
