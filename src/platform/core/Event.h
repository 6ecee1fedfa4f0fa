// Multicast event: handlers by (object, member function) identity or by lambda with a token.
// Invocation runs over a snapshot in subscription order, so handlers may add or remove
// handlers while it runs; a handler removed during an invocation is not called afterwards
// (its object may be about to go away), and one added during it waits for the next one.
// Destroying the event counts as removing every handler. Copies have their own handler lists.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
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
    Event(Event&& o) noexcept
        : handlers_(std::move(o.handlers_)),
          byIdentity_(std::move(o.byIdentity_)),
          byToken_(std::move(o.byToken_)),
          liveCount_(std::exchange(o.liveCount_, 0)) {
        o.handlers_.clear();
    }
    Event& operator=(Event&& o) noexcept {
        if (this != &o) {
            Clear();
            handlers_ = std::move(o.handlers_);
            byIdentity_ = std::move(o.byIdentity_);
            byToken_ = std::move(o.byToken_);
            liveCount_ = std::exchange(o.liveCount_, 0);
            o.handlers_.clear();
        }
        return *this;
    }
    ~Event() { Clear(); }

    template <class T, class U>
    void Add(T* object, void (U::*method)(Args...)) {
        static_assert(std::is_base_of_v<U, T>, "method must belong to the object's class");
        Identity key = MakeIdentity(object, method);
        if (byIdentity_.count(key)) return;
        auto h = std::make_shared<Handler>();
        h->identity = key;
        h->fn = [object, method](Args... args) { (static_cast<U*>(object)->*method)(args...); };
        Append(std::move(h));
    }

    template <class T, class U>
    void Remove(T* object, void (U::*method)(Args...)) {
        auto it = byIdentity_.find(MakeIdentity(object, method));
        if (it != byIdentity_.end()) Drop(it->second);
    }

    EventConnection Connect(Fn fn) {
        auto h = std::make_shared<Handler>();
        h->token = ++nextToken_;
        h->fn = std::move(fn);
        uint64_t token = h->token;
        Append(std::move(h));
        return EventConnection(token);
    }

    void Disconnect(EventConnection c) {
        auto it = byToken_.find(c.id());
        if (it != byToken_.end()) Drop(it->second);
    }

    void Invoke(Args... args) {
        if (liveCount_ == 0) return;
        auto snapshot = handlers_;
        for (const auto& h : snapshot)
            if (h->live) h->fn(args...);
    }

    bool HasHandlers() const { return liveCount_ > 0; }
    size_t HandlerCount() const { return liveCount_; }
    void Clear() {
        for (auto& h : handlers_) h->live = false;
        handlers_.clear();
        byIdentity_.clear();
        byToken_.clear();
        liveCount_ = 0;
    }

  private:
    struct Identity {
        const void* object = nullptr;
        unsigned char method[sizeof(void(Identity::*)())] = {};
        size_t methodSize = 0;
        bool operator==(const Identity& o) const {
            return object == o.object && methodSize == o.methodSize &&
                   std::memcmp(method, o.method, methodSize) == 0;
        }
    };
    struct IdentityHash {
        size_t operator()(const Identity& id) const {
            size_t h = std::hash<const void*>()(id.object);
            for (size_t i = 0; i < id.methodSize; ++i) h = h * 131 + id.method[i];
            return h;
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
            if (!h->live) continue;
            auto c = std::make_shared<Handler>();
            c->identity = h->identity;
            c->token = h->token;
            c->fn = h->fn;
            Append(std::move(c));
        }
    }

    void Append(std::shared_ptr<Handler> h) {
        if (h->token != 0)
            byToken_[h->token] = h.get();
        else
            byIdentity_[h->identity] = h.get();
        handlers_.push_back(std::move(h));
        ++liveCount_;
    }

    // Removal only marks the handler; the list is compacted once dead entries dominate, so that
    // thousands of per-object subscribers can come and go in linear total time.
    void Drop(Handler* h) {
        h->live = false;
        if (h->token != 0)
            byToken_.erase(h->token);
        else
            byIdentity_.erase(h->identity);
        --liveCount_;
        size_t dead = handlers_.size() - liveCount_;
        if (dead > 16 && dead > liveCount_)
            handlers_.erase(
                std::remove_if(handlers_.begin(), handlers_.end(), [](const auto& x) { return !x->live; }),
                handlers_.end());
    }

    std::vector<std::shared_ptr<Handler>> handlers_;
    std::unordered_map<Identity, Handler*, IdentityHash> byIdentity_;  // lookups only, never iterated
    std::unordered_map<uint64_t, Handler*> byToken_;
    size_t liveCount_ = 0;
    static inline uint64_t nextToken_ = 0;
};

}  // namespace engine
