#pragma once

/** What every DSP unit is prepared with: the stream it will run on. Knob
    values are not part of it; they come with each block.
*/
struct KelDspSpec
{
    double sampleRate = 44100.0;
    int maximumBlockSize = 0; // the host's announcement; blocks may be longer
    int numChannels = 2;

    /** The longest stretch the gate runs on one set of control values
        (level, cutoff, coefficients). A longer host block is processed as
        consecutive stretches of this length: with one control step per host
        block, the 0.25 s cutoff glide advanced in a few big steps at large
        blocks and clicked (at 65536 samples a parameter jump gave a step of
        0.14 on a 0.5 sine). Up to this length a block sounds as it always did.
    */
    static constexpr int maxControlBlockSize = 512;
};
