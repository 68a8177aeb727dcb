#pragma once
// What a quick look at one decoded picture tells about it: how bright and
// how contrasted it is, how much it changed from the picture before, and
// how sharp it is. The shot finder and the still picker work from these
// alone, so a title is decoded once, small, and never converted to RGB.
#include "disc/framereader.h"

#include <QtGlobal>

#include <array>
#include <vector>

namespace framelift {

struct FrameMeasure {
    qint64 frame = -1;
    float brightness = 0;      // mean luma, 0-255 (video black is 16)
    float contrast = 0;        // standard deviation of luma
    float change = 0;          // mean absolute luma difference to the picture compared with; 0 when none
    float histogramChange = 0; // half the L1 distance of the luma histograms to it, 0-1
    float sharpness = 0;       // variance of the Laplacian of the luma
    bool follows = false;      // change and histogramChange are against the frame just before
    // How many frames back the picture compared with lies: 1 when it
    // follows, more between the pictures a title scan samples, 0 for none.
    qint64 step = 0;
};

// Measures pictures one after another, each against the one before.
class FrameMeasurer {
public:
    static constexpr int kBins = 32;

    FrameMeasure Measure(const LumaView& luma, qint64 frame);
    // Frames were lost: the next picture is not compared with the last one.
    void Forget() { hasPrevious_ = false; }

private:
    std::vector<unsigned char> previous_;
    int width_ = 0, height_ = 0;
    std::array<float, kBins> histogram_{};
    bool hasPrevious_ = false;
};

} // namespace framelift
