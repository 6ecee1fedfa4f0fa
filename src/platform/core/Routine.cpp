// The routine scheduler: resumes suspended routines whose wait is over, in start order, and
// ends those whose owner is gone or inactive. Frames are destroyed only when not executing.
#include "platform/core/Routine.h"

#include <map>
#include <unordered_set>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

namespace engine {
namespace {

struct Entry {
    Routine::Handle handle;
    uint64_t parent = 0;  // the routine that started this one by awaiting it, if any
    bool cancelled = false;
    bool finished = false;
    bool executing = false;
};

// Ordered by id, which is start order: resumption order is deterministic.
std::map<uint64_t, Entry> entries;
std::unordered_set<uint64_t> running;  // lookups only, never iterated
uint64_t nextId = 1;
bool ticking = false;
constexpr double kTimeSlack = 1e-7;  // float frame times must not push a wait a frame late

bool IsReady(Routine::promise_type& p) {
    if (Time::frameCount <= p.suspendedFrame) return false;
    switch (p.wait.kind) {
        case WaitSpec::Kind::NextFrame:
            return true;
        case WaitSpec::Kind::GameSeconds:
            return Time::timeExact + kTimeSlack >= p.wakeAt;
        case WaitSpec::Kind::RealSeconds:
            return Time::realtimeExact + kTimeSlack >= p.wakeAt;
        case WaitSpec::Kind::Until:
            return !p.wait.predicate || p.wait.predicate();
        case WaitSpec::Kind::Routine:
            return running.count(p.wait.routineId) == 0;
    }
    return true;
}

bool ObjectActive(const Component* owner) {
    return owner && owner->gameObject() && owner->gameObject()->activeInHierarchy() &&
           !owner->gameObject()->isDestroying();
}

bool OwnerActive(Routine::promise_type& p) {
    return ObjectActive(p.owner.Get());
}

void Finish(uint64_t id, Entry& e, bool cancelled) {
    if (cancelled)
        e.cancelled = true;
    else
        e.finished = true;
    running.erase(id);
    if (!cancelled) return;
    // A routine being awaited inline is part of the one awaiting it.
    for (auto& [childId, child] : entries)
        if (child.parent == id && !child.cancelled && !child.finished) Finish(childId, child, true);
}

void Resume(uint64_t id);

// Routines waiting for `id` go on in the frame it ended in, whichever of them started first.
void ResumeWaiters(uint64_t id) {
    std::vector<uint64_t> waiters;
    for (auto& [wid, w] : entries) {
        if (w.cancelled || w.finished || w.executing) continue;
        Routine::promise_type& p = w.handle.promise();
        if (p.wait.kind == WaitSpec::Kind::Routine && p.wait.routineId == id &&
            p.suspendedFrame < Time::frameCount)
            waiters.push_back(wid);
    }
    for (uint64_t wid : waiters) {
        auto it = entries.find(wid);
        if (it == entries.end() || it->second.cancelled || it->second.finished) continue;
        if (!OwnerActive(it->second.handle.promise())) {
            Finish(wid, it->second, true);
            continue;
        }
        Resume(wid);
    }
}

void Resume(uint64_t id) {
    auto it = entries.find(id);
    if (it == entries.end()) return;
    Entry& e = it->second;
    e.executing = true;
    e.handle.resume();
    // std::map nodes are stable, so `e` survives routines started during the resume.
    e.executing = false;
    if (e.handle.done() && !e.cancelled) {
        Finish(id, e, false);
        if (ticking) ResumeWaiters(id);
    }
}

RoutineHandle StartEntry(Component* owner, Routine routine, uint64_t parent) {
    Routine::Handle h = routine.Release();
    if (!h || !ObjectActive(owner)) {
        if (h) h.destroy();
        return {};
    }
    h.promise().owner = owner;
    uint64_t id = nextId++;
    h.promise().id = id;
    entries.emplace(id, Entry{h, parent});
    running.insert(id);
    Resume(id);
    return RoutineHandle{id};
}

void Cleanup() {
    for (auto it = entries.begin(); it != entries.end();) {
        Entry& e = it->second;
        if ((e.cancelled || e.finished) && !e.executing) {
            Routine::Handle h = e.handle;
            it = entries.erase(it);
            h.destroy();
        } else {
            ++it;
        }
    }
}

}  // namespace

void Routine::WaitAwaiter::await_suspend(Handle) noexcept {
    promise->wait = std::move(spec);
    promise->suspendedFrame = Time::frameCount;
    if (promise->wait.kind == WaitSpec::Kind::GameSeconds)
        promise->wakeAt = Time::timeExact + promise->wait.seconds;
    else if (promise->wait.kind == WaitSpec::Kind::RealSeconds)
        promise->wakeAt = Time::realtimeExact + promise->wait.seconds;
}

Routine::ChildAwaiter Routine::promise_type::await_transform(Routine child) {
    // A routine stopped (or whose owner went) during this step starts nothing more.
    if (running.count(id) == 0) return ChildAwaiter{this, 0};
    RoutineHandle h = StartEntry(owner.Get(), std::move(child), id);
    return ChildAwaiter{this, h.id};
}

// A stopped routine suspends at its next wait of any kind and is never resumed.
bool Routine::ChildAwaiter::await_ready() const noexcept {
    return running.count(childId) == 0 && running.count(promise->id) != 0;
}

void Routine::ChildAwaiter::await_suspend(Handle) noexcept {
    promise->wait = WaitSpec{WaitSpec::Kind::Routine, 0.0, {}, childId};
    promise->suspendedFrame = Time::frameCount;
}

RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine) {
    return StartEntry(owner, std::move(routine), 0);
}

void RoutineScheduler::Stop(RoutineHandle h) {
    auto it = entries.find(h.id);
    if (it == entries.end() || it->second.finished || it->second.cancelled) return;
    Finish(h.id, it->second, true);
}

void RoutineScheduler::StopAll(const Component* owner) {
    if (entries.empty()) return;
    for (auto& [id, e] : entries)
        if (!e.cancelled && !e.finished && e.handle.promise().owner.Get() == owner) Finish(id, e, true);
}

void RoutineScheduler::StopInactive() {
    for (auto& [id, e] : entries)
        if (!e.cancelled && !e.finished && !OwnerActive(e.handle.promise())) Finish(id, e, true);
}

bool RoutineScheduler::IsRunning(RoutineHandle h) {
    return running.count(h.id) > 0;
}

size_t RoutineScheduler::RunningCount() {
    return running.size();
}

void RoutineScheduler::Tick() {
    ticking = true;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const uint64_t id = it->first;
        Entry& e = it->second;
        if (e.cancelled || e.finished || e.executing) continue;
        Routine::promise_type& p = e.handle.promise();
        if (!OwnerActive(p)) {
            Finish(id, e, true);
            continue;
        }
        if (IsReady(p)) Resume(id);
    }
    ticking = false;
    Cleanup();
}

void RoutineScheduler::Reset() {
    for (auto& [id, e] : entries) {
        e.cancelled = true;
        e.executing = false;
    }
    running.clear();
    Cleanup();
    nextId = 1;
}

}  // namespace engine
