/*
 * Keeps the newest state and a version number under one mutex; a subscription finds news by
 * comparing that number with the one it saw last. Publish and Close change the shared data before
 * they run the callback, so a loop woken by it finds the change through Next. Subscriptions co-own
 * the data and may outlive the hub.
 */
#include "auswertung/live/event_hub.hpp"

namespace rundomat::auswertung::live {

EventHub::EventHub() : shared_(std::make_shared<Shared>()) { shared_->state = std::make_shared<const std::string>(); }

void EventHub::Publish(std::string state) {
  auto next = std::make_shared<const std::string>(std::move(state));
  {
    std::lock_guard lock(shared_->mutex);
    shared_->state = std::move(next);
    ++shared_->version;
  }
  Changed();
}

void EventHub::Close() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->closed = true;
  }
  Changed();
}

void EventHub::OnChange(std::function<void()> changed) {
  std::lock_guard lock(shared_->mutex);
  shared_->changed = std::move(changed);
}

void EventHub::Changed() const {
  std::function<void()> changed;
  {
    std::lock_guard lock(shared_->mutex);
    changed = shared_->changed;
  }
  // Runs a copy with the mutex released, so the callback can call back into the hub without
  // deadlock.
  if (changed) changed();
}

std::size_t EventHub::ClientCount() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->clients;
}

std::shared_ptr<const std::string> EventHub::Current() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->state;
}

std::unique_ptr<EventHub::Subscription> EventHub::Subscribe(std::size_t maxClients) {
  std::lock_guard lock(shared_->mutex);
  // Checked and counted under one lock, so simultaneous subscribers cannot exceed the limit.
  if (shared_->closed || shared_->clients >= maxClients) return nullptr;
  ++shared_->clients;
  // seen_ 0 is below every version from the first Publish on.
  return std::unique_ptr<Subscription>(new Subscription(shared_));
}

EventHub::Subscription::~Subscription() {
  std::lock_guard lock(shared_->mutex);
  --shared_->clients;
}

EventHub::Subscription::Outcome EventHub::Subscription::Next(std::shared_ptr<const std::string>& state) {
  std::lock_guard lock(shared_->mutex);
  if (shared_->closed) return Outcome::kClosed;
  if (shared_->version == seen_) return Outcome::kQuiet;
  // Jumps to the newest version: after 3, with 6 published, states 4 and 5 are skipped.
  seen_ = shared_->version;
  state = shared_->state;
  return Outcome::kNews;
}

}  // namespace rundomat::auswertung::live
