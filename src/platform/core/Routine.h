// Routines: work that spans frames, written as C++20 coroutines that hand control back to the
// engine at explicit waits. One coroutine type; the scheduler resumes them in frame step 6.
#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

#include "platform/core/Ref.h"

namespace engine {

class Component;

struct RoutineHandle {
    uint64_t id = 0;
    bool IsValid() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

// What a suspended routine waits for. Durations become absolute when the routine suspends.
struct WaitSpec {
    enum class Kind { NextFrame, GameSeconds, RealSeconds, Until, Routine };
    Kind kind = Kind::NextFrame;
    double seconds = 0.0;
    std::function<bool()> predicate;
    uint64_t routineId = 0;
};

namespace Wait {
inline WaitSpec NextFrame() {
    return WaitSpec{};
}
inline WaitSpec Seconds(double s) {
    return WaitSpec{WaitSpec::Kind::GameSeconds, s, {}, 0};
}
inline WaitSpec SecondsRealtime(double s) {
    return WaitSpec{WaitSpec::Kind::RealSeconds, s, {}, 0};
}
inline WaitSpec Until(std::function<bool()> pred) {
    return WaitSpec{WaitSpec::Kind::Until, 0.0, std::move(pred), 0};
}
inline WaitSpec While(std::function<bool()> pred) {
    return Until([p = std::move(pred)] { return !p(); });
}
}  // namespace Wait

class Routine {
  public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct WaitAwaiter {
        promise_type* promise;
        WaitSpec spec;
        bool await_ready() const noexcept { return false; }
        void await_suspend(Handle) noexcept;
        void await_resume() const noexcept {}
    };
    struct ChildAwaiter {
        promise_type* promise;
        uint64_t childId;
        bool await_ready() const noexcept;
        void await_suspend(Handle) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        WaitSpec wait;
        double wakeAt = 0.0;     // absolute time for timed waits
        int suspendedFrame = 0;  // never resumed in the frame it suspended in
        Ref<Component> owner;
        uint64_t id = 0;  // the scheduler's id, so routines it awaits can be tied to it

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() { std::terminate(); }

        WaitAwaiter await_transform(WaitSpec spec) { return WaitAwaiter{this, std::move(spec)}; }
        // Awaiting a routine starts it on the same owner and waits for it to end; stopping the
        // awaiting routine stops it too.
        ChildAwaiter await_transform(Routine child);
        // Awaiting an already started routine waits for it to end.
        ChildAwaiter await_transform(RoutineHandle started) { return ChildAwaiter{this, started.id}; }
    };

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Routine() { Reset(); }

    Handle Release() { return std::exchange(handle_, {}); }
    bool IsValid() const { return static_cast<bool>(handle_); }

  private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

class RoutineScheduler {
  public:
    // Runs the routine's first step at once; it belongs to `owner` and ends with it.
    static RoutineHandle Start(Component* owner, Routine routine);
    static void Stop(RoutineHandle h);
    static void StopAll(const Component* owner);
    // Ends the routines of every component whose object is no longer active in the hierarchy.
    static void StopInactive();
    static bool IsRunning(RoutineHandle h);
    static size_t RunningCount();
    static void Tick();  // frame step 6
    static void Reset();
};

}  // namespace engine
