#include "BenchRegistry.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
/** Google Benchmark's console table, plus a note of every run's time so that
    the summary lines can be worked out from this same run.
*/
class CollectingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
        {
            if (run.error_occurred)
                continue;

            const auto seconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier (run.time_unit);

            if (run.run_type == Run::RT_Aggregate)
            {
                if (run.aggregate_name == "median")
                    medians[run.run_name.str()] = seconds;
            }
            else
            {
                samples[run.run_name.str()].push_back (seconds);
            }
        }

        ConsoleReporter::ReportRuns (runs);
    }

    /** The median time of one case in seconds, or a negative number if it did not run. */
    double secondsFor (const std::string& name) const
    {
        if (const auto median = medians.find (name); median != medians.end())
            return median->second;

        if (const auto found = samples.find (name); found != samples.end() && ! found->second.empty())
        {
            auto sorted = found->second;
            std::sort (sorted.begin(), sorted.end());
            return sorted[sorted.size() / 2];
        }

        return -1.0;
    }

private:
    std::map<std::string, double> medians;
    std::map<std::string, std::vector<double>> samples;
};

bool hasFlag (const std::vector<char*>& arguments, const char* flag)
{
    return std::any_of (arguments.begin(),
                        arguments.end(),
                        [flag] (const char* a) { return std::strncmp (a, flag, std::strlen (flag)) == 0; });
}

void printSummary (const CollectingReporter& reporter)
{
    std::printf ("\n");

    for (const auto* design : {"light", "dark"})
    {
        for (const int blockSize : BenchRegistry::blockSizes)
        {
            const auto size = std::to_string (blockSize);
            const auto processed = reporter.secondsFor (std::string (design) + "/" + size);
            const auto floor = reporter.secondsFor ("biquad/" + size);

            if (processed > 0.0 && floor > 0.0)
                std::printf ("ratio %s/%s = %.2f\n", design, size.c_str(), processed / floor);
        }
    }

    // The gate on a mono bus, measured against the same stereo floor. Then,
    // not targets: the stereo filtering alone, how the dark design's extra
    // cost splits between its two stages, and what tanh would cost through
    // the C library per sample.
    for (const auto* part : {"light-mono", "stereo-kernel", "noise", "saturator", "tanhf"})
    {
        const auto seconds = reporter.secondsFor (std::string (part) + "/512");
        const auto floor = reporter.secondsFor ("biquad/512");

        if (seconds > 0.0 && floor > 0.0)
            std::printf ("ratio %s/512 = %.2f\n", part, seconds / floor);
    }

    for (const auto* what : {"meter-tick", "meter-tick-see-through", "motor-page", "motor-page-dark"})
    {
        for (const int width : BenchRegistry::editorWidths)
        {
            const auto size = std::to_string (width) + "x" + std::to_string (3 * width);
            const auto seconds = reporter.secondsFor (std::string ("paint/") + what + "/" + size);

            if (seconds > 0.0)
                std::printf ("paint %s/%s = %.2f ms\n", what, size.c_str(), seconds * 1000.0);
        }
    }

    std::fflush (stdout);
}
} // namespace

int main (int argc, char** argv)
{
    // Components, fonts and the processor's settings file need the framework up.
    juce::ScopedJuceInitialiser_GUI framework;

    // Unless told otherwise, repeat every case and shuffle the repetitions, so a
    // ratio compares medians taken under the same background load.
    std::vector<char*> arguments (argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string aggregatesOnly = "--benchmark_display_aggregates_only=true";

    if (! hasFlag (arguments, "--benchmark_repetitions"))
    {
        arguments.push_back (repetitions.data());

        if (! hasFlag (arguments, "--benchmark_enable_random_interleaving"))
            arguments.push_back (interleave.data());

        if (! hasFlag (arguments, "--benchmark_display_aggregates_only")
            && ! hasFlag (arguments, "--benchmark_report_aggregates_only"))
            arguments.push_back (aggregatesOnly.data());
    }

    auto count = static_cast<int> (arguments.size());
    benchmark::Initialize (&count, arguments.data());

    if (benchmark::ReportUnrecognizedArguments (count, arguments.data()))
        return 1;

    BenchRegistry::registerDspBenchmarks();
    BenchRegistry::registerPaintBenchmarks();

    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();

    printSummary (reporter);
    return 0;
}
