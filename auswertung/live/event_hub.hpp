#pragma once
// Hands the newest board state to every event client. A client that is slow
// only ever misses states in between: it gets the newest one when it is ready,
// so no client can hold up the others or make memory grow. The number of
// clients is bounded by whoever lets them in.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace rundomat::auswertung::live {

class EventHub {
  struct Shared;

 public:
  EventHub();

  // A new state for everyone.
  void Publish(std::string state);
  // Ends every client's stream for good: the program ends.
  void Close();
  std::size_t ClientCount() const;
  // The newest state; empty before the first Publish.
  std::shared_ptr<const std::string> Current() const;
  // Called after each Publish and Close, on the thread that made it, so that
  // an event loop elsewhere can wake; none when empty.
  void OnChange(std::function<void()> changed);

  // One client's place; giving it up frees the slot.
  class Subscription {
   public:
    enum class Outcome { kNews, kQuiet, kClosed };
    // Does not wait: the newest state if the client has not had it yet.
    Outcome Next(std::shared_ptr<const std::string>& state);
    ~Subscription();
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

   private:
    friend class EventHub;
    explicit Subscription(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    std::shared_ptr<Shared> shared_;
    std::uint64_t seen_ = 0;
  };

  // A place for a new client, or none when `maxClients` hold one already.
  // Its first Next gives the newest state published so far.
  std::unique_ptr<Subscription> Subscribe(std::size_t maxClients);

 private:
  void Changed() const;

  struct Shared {
    mutable std::mutex mutex;
    std::shared_ptr<const std::string> state;
    std::uint64_t version = 0;
    bool closed = false;
    std::size_t clients = 0;
    std::function<void()> changed;
  };
  std::shared_ptr<Shared> shared_;
};

}  // namespace rundomat::auswertung::live
