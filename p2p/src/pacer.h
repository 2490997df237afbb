// Paces a loop of fixed steps on the steady clock: step t ends at start + (t + 1) × step, so a
// late wake-up shortens the next wait instead of stretching the loop, and a loop of n steps lasts
// n steps of real time however loaded the machine is.
#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

class KORD_Pacer {
public:
    explicit KORD_Pacer(uint32_t stepMs) : start_(std::chrono::steady_clock::now()), step_(stepMs) {}
    // Waits for the end of step t (counted from 0).
    void EndOfStep(uint32_t t) const { std::this_thread::sleep_until(start_ + step_ * (uint64_t(t) + 1)); }
    // Whole steps that have passed since the start.

private:
    std::chrono::steady_clock::time_point start_;
    std::chrono::milliseconds step_;
};
