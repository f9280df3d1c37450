#include "Interruption.h"
#include "Renderer.h"
#include "ToolMain.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <unistd.h>

namespace
{
/** A one-line bar on stderr, shown only on a terminal and only once a render
    has run long enough for someone to wonder how far it got.
*/
class ProgressBar
{
public:
    explicit ProgressBar (bool enabled) : active (enabled) {}

    ~ProgressBar()
    {
        if (shown)
            std::cerr << "\r" << std::string (width + 12, ' ') << "\r" << std::flush;
    }

    void update (double fraction)
    {
        if (! active)
            return;

        const auto now = juce::Time::getMillisecondCounterHiRes();

        if (now - started < 400.0 || now - lastDrawn < 100.0)
            return;

        lastDrawn = now;
        shown = true;

        const auto filled = juce::jlimit (0, width, static_cast<int> (fraction * width));
        std::cerr << "\r[" << std::string (static_cast<size_t> (filled), '#')
                  << std::string (static_cast<size_t> (width - filled), '.') << "] "
                  << juce::roundToInt (fraction * 100.0) << "%" << std::flush;
    }

private:
    static constexpr int width = 40;
    bool active;
    bool shown = false;
    double started = juce::Time::getMillisecondCounterHiRes();
    double lastDrawn = 0.0;
};

int run (const juce::StringArray& arguments)
{
    const auto parsed = MurelRender::parseArguments (arguments);

    if (! parsed.ok())
    {
        std::cerr << "murel-render: error: " << parsed.error << " (see murel-render --help)" << std::endl;
        return MurelRender::Outcome::badUsage;
    }

    auto options = parsed.options;

    if (options.help)
    {
        std::cout << MurelRender::usageText();
        return MurelRender::Outcome::success;
    }

    if (options.listPresets)
    {
        std::cout << MurelRender::presetListText();
        return MurelRender::Outcome::success;
    }

    // Chosen here rather than in the render so that it is known before the work starts.
    if (! options.seed.has_value())
        options.seed = MurelRender::randomSeed();

    if (options.verbose)
        std::cout << "murel-render: seed " << *options.seed << std::endl;

    MurelRender::Outcome outcome;
    {
        const MurelRender::Interruption interruption;
        ProgressBar bar (! options.quiet && isatty (STDERR_FILENO) != 0);
        outcome = MurelRender::render (options, [&bar] (double fraction) { bar.update (fraction); });
    }

    // Shown even with --quiet: each one means the output may not be what was wanted.
    for (const auto& warning : outcome.warnings)
        std::cerr << "murel-render: warning: " << warning << std::endl;

    if (outcome.code != MurelRender::Outcome::success)
    {
        std::cerr << "murel-render: error: " << outcome.message << std::endl;
        return outcome.code + outcome.signal;
    }

    if (! options.quiet)
        std::cout << "murel-render: " << outcome.message << std::endl;

    return MurelRender::Outcome::success;
}
} // namespace

int main (int argc, char** argv)
{
    return ToolMain::run ("murel-render",
                          argc,
                          argv,
                          MurelRender::Outcome::failure,
                          [] (const juce::StringArray& arguments)
                          {
                              // Parameters and fonts expect a message thread; no window is ever opened.
                              juce::ScopedJuceInitialiser_GUI juce;
                              return run (arguments);
                          });
}
