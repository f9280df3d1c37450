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
        consecutive stretches of at most this length, as even as they can be
        (KelEvenPieces), so that the 0.25 s cutoff glide moves in small steps
        whatever the host's block size: in one step per host block it would
        click at large blocks (at 65536 samples a parameter jump would step a
        0.5 sine by 0.14). A block up to this length is one stretch.
    */
    static constexpr int maxControlBlockSize = 512;
};
