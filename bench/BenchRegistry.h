#pragma once

namespace BenchRegistry
{
/** Block sizes at which processBlock and its biquad floor are compared. */
constexpr int blockSizes[] = {32, 64, 256, 512, 4096};

/** Editor widths; the editor is always three times as high as it is wide. */
constexpr int editorWidths[] = {200, 600};

void registerDspBenchmarks();
void registerPaintBenchmarks();
} // namespace BenchRegistry
