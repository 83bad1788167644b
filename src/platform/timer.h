// Clocks and timers. A Timer reads seconds from a Clock: the real steady clock while the show
// plays, or a virtual clock that the offline modes (capture, bench) and tests advance.
#pragma once

class Clock {
  public:
    virtual ~Clock() = default;
    virtual double Now() const = 0;  // seconds, monotonic
};

class SteadyClock final : public Clock {
  public:
    double Now() const override;
};

class VirtualClock final : public Clock {
  public:
    double Now() const override { return now_; }
    void Advance(double seconds) { now_ += seconds; }
    void Set(double seconds) { now_ = seconds; }

  private:
    double now_ = 0.0;
};

class Timer {
  public:
    explicit Timer(const Clock& clock);

    void Start();
    void Stop();
    void Set(double seconds);
    double Time() const;  // advances in clock time while started
    bool Running() const { return running_; }

  private:
    const Clock* clock_;
    bool running_ = false;
    double base_ = 0.0;  // reading when stopped, or reading at startedAt_
    double startedAt_ = 0.0;
};
