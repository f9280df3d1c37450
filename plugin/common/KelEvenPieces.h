#pragma once

// Plain C++ without the framework: the VST3 wrapper's copy includes it too.

/** How a block too long for one go is cut: into the fewest pieces of at most
    maxPiece samples, k = ceil (n / maxPiece), as even as they can be, the
    first n mod k of them one sample longer. 513 samples at most 512 are
    257 + 256, not 512 + 1: a piece of one sample would measure the level of
    a single sample, and what follows the level would jump to it. A block of
    maxPiece or fewer is one piece.
*/
struct KelEvenPieces
{
    /** How many pieces; none for an empty block or a maxPiece below 1. */
    static constexpr int count (int numSamples, int maxPiece) noexcept
    {
        if (numSamples <= 0 || maxPiece < 1)
            return 0;

        // Not (n + max - 1) / max, which overflows near the int's limit.
        return numSamples / maxPiece + (numSamples % maxPiece != 0 ? 1 : 0);
    }

    /** Calls piece (int start, int length) for each piece, in order. */
    template <typename Piece>
    static constexpr void forEach (int numSamples, int maxPiece, Piece&& piece)
    {
        // The usual block, on the audio thread: no divisions.
        if (numSamples <= maxPiece)
        {
            if (numSamples > 0)
                piece (0, numSamples);

            return;
        }

        const auto numPieces = count (numSamples, maxPiece);

        if (numPieces == 0)
            return;

        const auto shortLength = numSamples / numPieces;
        const auto numLonger = numSamples % numPieces;
        auto start = 0;

        for (int index = 0; index < numPieces; ++index)
        {
            const auto length = shortLength + (index < numLonger ? 1 : 0);
            piece (start, length);
            start += length;
        }
    }
};
