/*
 * Replays timed events to the policy and records what it does in return. Events wait in a queue
 * sorted by time until TakeEvents finds them due, and RestUntil moves the clock on, stopping early
 * for an event or a refresh. FrameDue and Show share the time of the last frame and the flag that
 * lets a refresh end a rest.
 */
#include "hosts/script/scripted_host.h"

#include <algorithm>

namespace quorvin {

ScriptedHost& ScriptedHost::KeyAt(std::uint64_t at_us, const KeyEvent& event, bool repeat) {
  Add({at_us, event, std::string(event.text), repeat, false});
  return *this;
}

ScriptedHost& ScriptedHost::PictureLostAt(std::uint64_t at_us) {
  Add({at_us, {}, {}, false, true});
  return *this;
}

void ScriptedHost::Add(Event event) {
  // After every event of the same time or earlier.
  const auto later = std::find_if(events_.begin(), events_.end(),
                                  [&](const Event& e) { return e.at_us > event.at_us; });
  events_.insert(later, std::move(event));
}

bool ScriptedHost::Open() {
  open_ = !open_fails_;
  return open_;
}

bool ScriptedHost::Show(const ScreenArea& area, bool whole) {
  frames_.push_back({clock_.NowUs(), area, whole});
  last_frame_us_ = clock_.NowUs();
  shown_any_ = true;
  wake_at_refresh_ = false;
  return true;
}

bool ScriptedHost::FrameDue() {
  // The first frame is due at once. With a refresh of 16000 and a frame shown at 1000, the next is
  // due from 17000 on.
  if (refresh_us_ == 0 || !shown_any_ || clock_.NowUs() - last_frame_us_ >= refresh_us_)
    return true;
  wake_at_refresh_ = true;
  return false;
}

void ScriptedHost::TakeEvents(HostEvents& events) {
  takes_.push_back(clock_.NowUs());
  while (!events_.empty() && events_.front().at_us <= clock_.NowUs()) {
    // Copied and popped before it is handed on, so it is delivered once even if the call does not
    // return here.
    Event event = events_.front();
    events_.pop_front();
    if (event.picture_lost) {
      events.PictureLost();
    } else {
      event.key.text = event.text;
      events.TakeKey(event.key, event.repeat);
    }
  }
}

void ScriptedHost::RestUntil(std::uint64_t until_us) {
  const std::uint64_t from_us = clock_.NowUs();
  // A time already past gives a rest of no length.
  std::uint64_t end_us = std::max(until_us, from_us);
  if (longest_rest_us_ > 0) end_us = std::min(end_us, from_us + longest_rest_us_);
  if (woken_by_events_) {
    if (!events_.empty()) end_us = std::min(end_us, std::max(events_.front().at_us, from_us));
    // The refresh asked for wakes the rest it comes in; one that came while
    // the program was busy wakes nothing.
    const std::uint64_t refresh_at_us = last_frame_us_ + refresh_us_;
    if (wake_at_refresh_ && refresh_at_us <= from_us) wake_at_refresh_ = false;
    // If an event ends the rest before the refresh, the flag stays set for the next rest.
    if (wake_at_refresh_ && refresh_at_us <= end_us) {
      end_us = refresh_at_us;
      wake_at_refresh_ = false;
    }
  }
  clock_.AdvanceTo(end_us);
  rests_.push_back({from_us, until_us, clock_.NowUs()});
}

std::uint64_t ScriptedHost::ClockUs() {
  // Counts reads through the host interface only; the methods here read clock_ directly.
  ++clock_reads_;
  return clock_.NowUs();
}

}  // namespace quorvin
