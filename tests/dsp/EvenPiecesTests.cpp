#include "common/KelEvenPieces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace
{
/** The lengths of the pieces, in order; fails the test where a piece does
    not start where the one before it ended.
*/
std::vector<int> piecesOf (int numSamples, int maxPiece)
{
    std::vector<int> lengths;
    auto expectedStart = 0;

    KelEvenPieces::forEach (numSamples,
                            maxPiece,
                            [&] (int start, int length)
                            {
                                EXPECT_EQ (start, expectedStart) << "piece " << lengths.size();
                                expectedStart = start + length;
                                lengths.push_back (length);
                            });

    return lengths;
}
} // namespace

TEST (EvenPieces, TableOfBlocksAndTheirPieces)
{
    struct Row
    {
        int numSamples, maxPiece;
        std::vector<int> pieces;
    };

    const std::vector<int> eight512 (8, 512);
    const Row rows[] = {
        {1, 512, {1}},
        {511, 512, {511}},
        {512, 512, {512}},
        {513, 512, {257, 256}},
        {1000, 512, {500, 500}},
        {1024, 512, {512, 512}},
        {1025, 512, {342, 342, 341}},
        {4096, 512, eight512},
        {4097, 512, {456, 456, 455, 455, 455, 455, 455, 455, 455}},
        {5, 2, {2, 2, 1}},
        {3, 1, {1, 1, 1}},
        // Nothing to cut, or no room for a piece: no pieces at all.
        {0, 512, {}},
        {-1, 512, {}},
        {7, 0, {}},
        {7, -4, {}},
    };

    for (const auto& row : rows)
    {
        EXPECT_EQ (piecesOf (row.numSamples, row.maxPiece), row.pieces)
            << row.numSamples << " at most " << row.maxPiece;
        EXPECT_EQ (KelEvenPieces::count (row.numSamples, row.maxPiece), (int) row.pieces.size())
            << row.numSamples << " at most " << row.maxPiece;
    }
}

TEST (EvenPieces, FewestPiecesWithinOneSampleOfEachOtherCoveringTheBlock)
{
    const auto check = [] (int numSamples, int maxPiece)
    {
        const auto pieces = piecesOf (numSamples, maxPiece);
        ASSERT_FALSE (pieces.empty());

        long long total = 0;

        for (const auto length : pieces)
            total += length;

        const auto [shortest, longest] = std::minmax_element (pieces.begin(), pieces.end());
        const auto fewest = ((long long) numSamples + maxPiece - 1) / maxPiece;
        ASSERT_EQ (total, numSamples) << numSamples << " at most " << maxPiece;
        ASSERT_EQ ((long long) pieces.size(), fewest) << numSamples << " at most " << maxPiece;
        ASSERT_LE (*longest, maxPiece) << numSamples << " at most " << maxPiece;
        ASSERT_LE (*longest - *shortest, 1) << numSamples << " at most " << maxPiece;
        ASSERT_TRUE (std::is_sorted (pieces.rbegin(), pieces.rend())) << "the longer pieces come first";
    };

    for (const auto maxPiece : {1, 2, 3, 64, 511, 512, 1000})
        for (int numSamples = 1; numSamples <= 3000; ++numSamples)
            check (numSamples, maxPiece);

    // Near the int's limit the count must not overflow.
    check (INT_MAX, 512);
    check (INT_MAX, INT_MAX);
    check (INT_MAX, INT_MAX - 1);
    check (INT_MAX - 1, INT_MAX);
}
