// Card time: events in order, the input signal, scheduled faults and stepping.
#include "card.h"

#include "velm_regs.h"

namespace velm::sim {

// Call with event_mutex_ held, which guards the timeline, and without mutex_, which the handlers
// take themselves and which is not recursive. The event is returned so that the stepping loops can
// decide whether it counts.
Event Card::process_next_event() {
    Event e = timeline_.next();
    timeline_.consume(e);
    switch (e.kind) {
    case Event::scheduled:
        apply(e.action);
        break;
    case Event::video:
        run_video_transfer(e.part);
        break;
    case Event::audio:
        run_audio_transfer(e.audio_block);
        break;
    case Event::second: {
        std::lock_guard lock(mutex_);
        for (auto& c : channels_) {
            c.dma.latch_second();
        }
        break;
    }
    }
    return e;
}

void Card::apply(const ScheduledAction& action) {
    switch (action.kind) {
    case ScheduledAction::signal_off:
        set_input(false, nullptr);
        break;
    case ScheduledAction::signal_on:
        // Without a standard of its own, the action brings the signal back in the one the timeline
        // already runs on.
        set_input(true, action.standard != nullptr ? action.standard : &timeline_.standard());
        break;
    case ScheduledAction::removal:
        remove();
        break;
    case ScheduledAction::arrival:
        arrive();
        break;
    case ScheduledAction::one_shot:
        inject(action.fault, action.channel);
        break;
    }
}

// Under event_mutex_.
void Card::set_input(bool locked, const VideoStandard* standard) {
    {
        std::lock_guard lock(mutex_);
        bool was_locked = locked_;
        // Losing the signal passes null, which keeps standard_ as the last one seen and leaves the
        // timeline running at its rate.
        if (standard != nullptr) {
            standard_ = standard;
            if (standard != &timeline_.standard()) {
                timeline_.set_standard(*standard);
            }
        }
        // A lock without a standard is refused, so code that finds locked_ set may dereference
        // standard_.
        locked_ = locked && standard_ != nullptr;
        update_receiver_input();
        // Only a real change of lock latches the event; switching the signal on twice reports it
        // once. The line is updated afterwards so that it sees the new event.
        if (was_locked != locked_) {
            raise(0, VELM_IRQ_SDI_LOCKED_CHANGE);
        }
        update_line(false);
    }
    notify();
}

void Card::schedule_faults() {
    std::lock_guard events(event_mutex_);
    for (const auto& f : config_.faults) {
        // Both times are fixed when the card is built, so a later format change does not move
        // them. At 25 frames per second, frame 100 with a gap of 50 goes off at 4 s and returns at
        // 6 s.
        uint64_t at = timeline_.frames_to_ns(f.frame);
        uint64_t back = at + timeline_.frames_to_ns(f.gap.value_or(config_.gap_frames));
        ScheduledAction action;
        switch (f.kind) {
        case ScheduledKind::signal_loss:
        case ScheduledKind::format_change:
            action.kind = ScheduledAction::signal_off;
            timeline_.schedule(at, action);
            action.kind = ScheduledAction::signal_on;
            // A name that find_standard does not know gives null, which makes the return keep the
            // timeline's standard.
            action.standard = find_standard(f.standard);
            timeline_.schedule(back, action);
            break;
        case ScheduledKind::removal:
            action.kind = ScheduledAction::removal;
            timeline_.schedule(at, action);
            // The board's default gap serves signal faults only: a removal without its own gap
            // schedules no arrival.
            if (f.gap) {
                action.kind = ScheduledAction::arrival;
                timeline_.schedule(back, action);
            }
            break;
        case ScheduledKind::one_shot:
            action.kind = ScheduledAction::one_shot;
            action.fault = f.one_shot;
            action.channel = f.channel;
            timeline_.schedule(at, action);
            break;
        }
    }
}

void Card::set_signal(bool present) {
    std::lock_guard events(event_mutex_);
    set_input(present, present ? &timeline_.standard() : nullptr);
}

bool Card::change_standard(std::string_view name, uint64_t gap_frames) {
    const VideoStandard* standard = find_standard(name);
    if (standard == nullptr) {
        return false;
    }
    {
        std::lock_guard events(event_mutex_);
        // Dropping the lock first makes the change visible as a lock event even with a gap of 0;
        // going straight to the new standard would leave locked_ unchanged and raise nothing.
        set_input(false, nullptr);
        if (gap_frames == 0) {
            set_input(true, standard);
        } else {
            ScheduledAction action;
            action.kind = ScheduledAction::signal_on;
            action.standard = standard;
            timeline_.schedule(timeline_.now() + timeline_.frames_to_ns(gap_frames), action);
        }
    }
    // The new action may be due before whatever the runner is waiting for.
    wake_runner();
    return true;
}

bool Card::step_until(unsigned count, bool (*counts)(const Event&)) {
    if (!config_.stepped) {
        return false;
    }
    std::lock_guard events(event_mutex_);
    for (unsigned done = 0; done < count;) {
        // Events that do not count are still processed in order, so stepping audio blocks also
        // runs the video transfers and faults that fall between them. A count of 0 processes
        // nothing and returns true.
        done += counts(process_next_event());
    }
    return true;
}

bool Card::step(unsigned frames) {
    return step_until(frames, [](const Event& e) { return e.kind == Event::video && e.frame_end; });
}

bool Card::step_audio_blocks(unsigned blocks) {
    return step_until(blocks, [](const Event& e) { return e.kind == Event::audio; });
}

bool Card::step_to_signal_event() {
    if (!config_.stepped) {
        return false;
    }
    std::lock_guard events(event_mutex_);
    // Without this test the loop would run on through video and audio events when no signal change
    // is left. Other scheduled actions, such as a removal, are carried out on the way.
    while (timeline_.has_scheduled()) {
        Event e = process_next_event();
        if (e.kind == Event::scheduled && (e.action.kind == ScheduledAction::signal_off ||
                                           e.action.kind == ScheduledAction::signal_on)) {
            return true;
        }
    }
    return false;
}

} // namespace velm::sim
