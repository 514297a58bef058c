// What a poor serial line does to camsim's traffic: lost end markers, lost requests, lost bytes.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

struct LineFaultSettings {
    std::int64_t nLoseEoiEvery = 0;      // every Nth image loses its FF D9; 0 never
    std::int64_t nLoseRequestEvery = 0;  // every Nth request byte is ignored; 0 never
    double dDropRate = 0.0;              // chance of each sent byte being lost, 0 to below 1
    std::uint32_t nSeed = 1;             // the same seed loses the same bytes
};

// Decides per image, per request and per byte. The drops draw from the engine directly, never
// through a standard distribution, so a seed loses the same bytes with any library. One thread
// at a time.
class CLineFaults {
public:
    explicit CLineFaults(const LineFaultSettings& settings);

    // Cuts the final FF D9 off image nImage (counted from 1) when it is one of every Nth.
    // Returns whether it did; an image that does not end in FF D9 is left alone.
    bool CutEndMarker(std::vector<std::uint8_t>& image, std::int64_t nImage) const;

    // Whether request nRequest (counted from 1, in order of arrival) goes unanswered.
    bool IgnoresRequest(std::int64_t nRequest) const;

    // Takes out each byte with the drop rate. Returns how many were taken out.
    std::size_t DropBytes(std::vector<std::uint8_t>& bytes);

private:
    LineFaultSettings m_settings;
    std::mt19937 m_engine;
    std::uint64_t m_nDropBelow;  // engine outputs below this lose their byte
};
