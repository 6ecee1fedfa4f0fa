// Multicast event: handlers by (object, member function) identity or by lambda with a token.
// Invocation runs over a snapshot in subscription order, so handlers may add or remove
// handlers while it runs; a handler removed during an invocation is not called afterwards
// (its object may be about to go away), and one added during it waits for the next one.
// Destroying the event counts as removing every handler. Copies have their own handler lists.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace engine {

class EventConnection {
public:
    EventConnection() = default;
    explicit EventConnection(uint64_t id) : id_(id) {}
    uint64_t id() const { return id_; }
    bool IsValid() const { return id_ != 0; }

private:
    uint64_t id_ = 0;
};

template <class... Args>
class Event {
public:
    using Fn = std::function<void(Args...)>;

    Event() = default;
    // Handlers carry their own liveness flag, so a copy must not share them with the original.
    Event(const Event& o) { CopyFrom(o); }
    Event& operator=(const Event& o) {
        if (this != &o) {
            Clear();
            CopyFrom(o);
        }
        return *this;
    }
    Event(Event&& o) noexcept : handlers_(std::move(o.handlers_)) { o.handlers_.clear(); }
    Event& operator=(Event&& o) noexcept {
        if (this != &o) {
            Clear();
            handlers_ = std::move(o.handlers_);
            o.handlers_.clear();
        }
        return *this;
    }
    ~Event() { Clear(); }

    template <class T, class U>
    void Add(T* object, void (U::*method)(Args...)) {
        static_assert(std::is_base_of_v<U, T>, "method must belong to the object's class");
        Identity key = MakeIdentity(object, method);
        for (const auto& h : handlers_)
            if (h->identity == key) return;
        auto h = std::make_shared<Handler>();
        h->identity = key;
        h->fn = [object, method](Args... args) { (static_cast<U*>(object)->*method)(args...); };
        handlers_.push_back(std::move(h));
    }

    template <class T, class U>
    void Remove(T* object, void (U::*method)(Args...)) {
        Identity key = MakeIdentity(object, method);
        for (size_t i = 0; i < handlers_.size(); ++i) {
            if (handlers_[i]->identity == key) {
                Drop(i);
                return;
            }
        }
    }

    EventConnection Connect(Fn fn) {
        auto h = std::make_shared<Handler>();
        h->token = ++nextToken_;
        h->fn = std::move(fn);
        handlers_.push_back(std::move(h));
        return EventConnection(handlers_.back()->token);
    }

    void Disconnect(EventConnection c) {
        for (size_t i = 0; i < handlers_.size(); ++i) {
            if (handlers_[i]->token != 0 && handlers_[i]->token == c.id()) {
                Drop(i);
                return;
            }
        }
    }

    void Invoke(Args... args) {
        if (handlers_.empty()) return;
        auto snapshot = handlers_;
        for (const auto& h : snapshot)
            if (h->live) h->fn(args...);
    }

    bool HasHandlers() const { return !handlers_.empty(); }
    size_t HandlerCount() const { return handlers_.size(); }
    void Clear() {
        for (auto& h : handlers_) h->live = false;
        handlers_.clear();
    }

private:
    struct Identity {
        const void* object = nullptr;
        unsigned char method[sizeof(void (Identity::*)())] = {};
        size_t methodSize = 0;
        bool operator==(const Identity& o) const {
            return object == o.object && methodSize == o.methodSize &&
                   std::memcmp(method, o.method, methodSize) == 0;
        }
    };
    struct Handler {
        Identity identity;
        uint64_t token = 0;
        Fn fn;
        bool live = true;
    };

    // The object is taken as the method's class: a derived pointer and a base pointer to the same
    // listener differ in value when that base is not the first one.
    template <class T, class U>
    static Identity MakeIdentity(T* object, void (U::*method)(Args...)) {
        using M = void (U::*)(Args...);
        static_assert(sizeof(M) <= sizeof(Identity::method), "member pointer too large");
        Identity id;
        id.object = static_cast<const void*>(static_cast<U*>(object));
        id.methodSize = sizeof(M);
        std::memcpy(id.method, &method, sizeof(M));
        return id;
    }

    void CopyFrom(const Event& o) {
        for (const auto& h : o.handlers_) {
            auto c = std::make_shared<Handler>();
            c->identity = h->identity;
            c->token = h->token;
            c->fn = h->fn;
            handlers_.push_back(std::move(c));
        }
    }

    void Drop(size_t i) {
        handlers_[i]->live = false;
        handlers_.erase(handlers_.begin() + static_cast<std::ptrdiff_t>(i));
    }

    std::vector<std::shared_ptr<Handler>> handlers_;
    static inline uint64_t nextToken_ = 0;
};

}  // namespace engine
