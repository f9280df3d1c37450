#include "RenderPlot.h"

#include "RenderOptions.h"
#include "common/JuceCompat.h"
#include "gui/KelColours.h"

#include <cmath>
#include <vector>

namespace MurelRender
{
namespace
{
constexpr int imageWidth = 1600;
constexpr int leftMargin = 96;
constexpr int rightMargin = 28;
constexpr int headerHeight = 78;
constexpr int waveHeight = 150;
constexpr int traceHeight = 200;
constexpr int panelGap = 40;
constexpr int footerHeight = 56;

constexpr float levelFloorDb = -60.0f;
constexpr float levelTopDb = 6.0f;
constexpr float lowestHz = 20.0f;
constexpr float highestHz = 20000.0f;

struct Palette
{
    juce::Colour page, panel, ink, faint, grid, input, channel[2];
};

// The plug-in's own page colours, with one accent per channel.
Palette paletteFor (DesignMode design)
{
    if (design == DesignMode::Dark)
        return {KelColours::night,
                juce::Colour (0xff1b1b1b),
                juce::Colours::white,
                juce::Colour (0xff9a9a9a),
                juce::Colour (0x1fffffff),
                juce::Colour (0xff4c4c4c),
                {juce::Colour (0xff62b0e0), juce::Colour (0xfff08a5d)}};

    return {KelColours::paper,
            juce::Colour (0xfff8f6f0),
            juce::Colours::black,
            juce::Colour (0xff6b675e),
            juce::Colour (0x1a000000),
            juce::Colour (0xffc4bfb2),
            {juce::Colour (0xff1d5f8c), juce::Colour (0xffc4502f)}};
}

juce::Font font (float height, bool bold = false)
{
    auto f = Compat::defaultFontWithHeight (height);
    return bold ? f.boldened() : f;
}

juce::String channelName (int channel, int numChannels)
{
    if (numChannels == 1)
        return "mono";

    return channel == 0 ? "left" : "right";
}

/** A tick step that puts roughly six to twelve ticks on the time axis. */
double timeStep (double seconds)
{
    for (auto step :
         {0.1, 0.2, 0.25, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 900.0, 1800.0, 3600.0})
        if (seconds / step <= 12.0)
            return step;

    return 7200.0;
}

juce::String timeLabel (double seconds, double step)
{
    if (step >= 60.0)
    {
        const auto whole = juce::roundToInt (seconds);
        return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
    }

    const auto decimals = step >= 1.0 ? 0 : 2;
    auto text = juce::String (seconds, decimals);

    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

    return text;
}

juce::String hertzLabel (float hz)
{
    return hz >= 1000.0f ? juce::String (hz / 1000.0f) + "k" : juce::String (juce::roundToInt (hz));
}

class Painter
{
public:
    Painter (juce::Graphics& graphics, const RunTrace& runTrace, const Palette& colours) :
        g (graphics), trace (runTrace), palette (colours)
    {
    }

    float xFor (int column) const { return static_cast<float> (leftMargin + column) + 0.5f; }

    void panelFrame (juce::Rectangle<int> area, const juce::String& title)
    {
        g.setColour (palette.panel);
        g.fillRect (area);
        g.setColour (palette.ink);
        g.setFont (font (14.0f, true));
        g.drawText (title, area.getX(), area.getY() - 20, area.getWidth(), 18, juce::Justification::bottomLeft, false);
    }

    void horizontalGrid (juce::Rectangle<int> area, float y, const juce::String& label, bool strong = false)
    {
        g.setColour (strong ? palette.grid.withMultipliedAlpha (2.5f) : palette.grid);
        g.drawHorizontalLine (juce::roundToInt (y),
                              static_cast<float> (area.getX()),
                              static_cast<float> (area.getRight()));
        g.setColour (palette.faint);
        g.setFont (font (12.0f));
        g.drawText (label, 0, juce::roundToInt (y) - 8, leftMargin - 8, 16, juce::Justification::centredRight, false);
    }

    void timeGrid (juce::Rectangle<int> area)
    {
        const auto length = trace.getLengthSeconds();
        const auto step = timeStep (length);
        g.setColour (palette.grid);

        for (double t = step; t < length; t += step)
        {
            const auto x = area.getX() + static_cast<float> (t / length) * static_cast<float> (area.getWidth());
            g.drawVerticalLine (juce::roundToInt (x),
                                static_cast<float> (area.getY()),
                                static_cast<float> (area.getBottom()));
        }
    }

    void waveform (juce::Rectangle<int> area, int channel)
    {
        panelFrame (area, "Waveform, " + channelName (channel, trace.getNumChannels()) + ": input and output");
        timeGrid (area);

        const auto mid = static_cast<float> (area.getCentreY());
        const auto half = static_cast<float> (area.getHeight()) * 0.5f - 4.0f;
        auto yFor = [&] (float sample) { return mid - juce::jlimit (-1.0f, 1.0f, sample) * half; };

        horizontalGrid (area, yFor (1.0f), "+1");
        horizontalGrid (area, yFor (0.5f), "+0.5");
        horizontalGrid (area, mid, "0", true);
        horizontalGrid (area, yFor (-0.5f), "-0.5");
        horizontalGrid (area, yFor (-1.0f), "-1");

        auto bars = [&] (bool output, juce::Colour colour)
        {
            g.setColour (colour);

            for (int column = 0; column < trace.getNumColumns(); ++column)
            {
                const auto& range = output ? trace.output (channel, column) : trace.input (channel, column);

                if (range.isEmpty())
                    continue;

                const auto top = yFor (range.high);
                const auto bottom = juce::jmax (yFor (range.low), top + 1.0f);
                g.fillRect (juce::Rectangle<float> (static_cast<float> (leftMargin + column), top, 1.0f, bottom - top));
            }
        };

        bars (false, palette.input);
        bars (true, palette.channel[channel].withAlpha (0.85f));

        legend (area, {{"input", palette.input, Swatch::block}, {"output", palette.channel[channel], Swatch::block}});
    }

    /** One line per channel through each column's range, so that fast
        movement inside a column shows as a filled band rather than vanishing.
        Where the channels run together the right one, thin and dashed on top
        of the wide left one, still shows both.
    */
    void traceLines (juce::Rectangle<int> area, bool levels, const std::function<float (float)>& yFor)
    {
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (area.expanded (0, 1));

        for (int channel = 0; channel < trace.getNumChannels(); ++channel)
        {
            juce::Path path;
            auto started = false;
            auto lastY = 0.0f;

            for (int column = 0; column < trace.getNumColumns(); ++column)
            {
                const auto& range = levels ? trace.level (channel, column) : trace.cutoff (channel, column);

                if (range.isEmpty())
                    continue;

                auto a = yFor (range.low);
                auto b = yFor (range.high);

                if (started && std::abs (b - lastY) < std::abs (a - lastY))
                    std::swap (a, b);

                if (started)
                    path.lineTo (xFor (column), a);
                else
                    path.startNewSubPath (xFor (column), a);

                if (! Compat::approximatelyEqual (a, b))
                    path.lineTo (xFor (column), b);

                started = true;
                lastY = b;
            }

            g.setColour (palette.channel[channel]);
            strokeChannel (path, channel);
        }
    }

    /** The left (or only) channel wide and solid, the right one thin and dashed. */
    void strokeChannel (const juce::Path& path, int channel)
    {
        if (channel == 0)
        {
            g.strokePath (
                path,
                juce::PathStrokeType (wideStroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            return;
        }

        const juce::PathStrokeType stroke (thinStroke, juce::PathStrokeType::curved, juce::PathStrokeType::butt);
        juce::Path dashed;
        stroke.createDashedStroke (dashed, path, channelDashes, 2);
        g.fillPath (dashed);
    }

    void levelPanel (juce::Rectangle<int> area, float frontier)
    {
        panelFrame (area, "Followed level (dB)");
        timeGrid (area);

        const auto top = static_cast<float> (area.getY()) + 4.0f;
        const auto height = static_cast<float> (area.getHeight()) - 8.0f;
        auto yFor = [=] (float db) {
            return top
                   + (levelTopDb - juce::jlimit (levelFloorDb, levelTopDb, db)) / (levelTopDb - levelFloorDb) * height;
        };

        for (float db = 0.0f; db >= levelFloorDb; db -= 12.0f)
            horizontalGrid (area,
                            yFor (db),
                            juce::String (juce::roundToInt (db)) + " dB",
                            Compat::approximatelyEqual (db, 0.0f));

        traceLines (area, true, yFor);

        // The threshold: at or above it the gate is fully open.
        const auto y = yFor (frontier);
        const float dashes[] = {6.0f, 4.0f};
        g.setColour (palette.ink.withAlpha (0.6f));
        g.drawDashedLine ({static_cast<float> (area.getX()), y, static_cast<float> (area.getRight()), y},
                          dashes,
                          2,
                          1.2f);

        // Named in the legend above the panel, where no trace can run over the words.
        auto entries = channelEntries();
        entries.push_back (
            {settingText (KelParameters::frontier, frontier), palette.ink.withAlpha (0.6f), Swatch::rule});
        legend (area, entries);
    }

    void cutoffPanel (juce::Rectangle<int> area)
    {
        panelFrame (area, "Cutoff (Hz, log scale)");
        timeGrid (area);

        const auto top = static_cast<float> (area.getY()) + 4.0f;
        const auto height = static_cast<float> (area.getHeight()) - 8.0f;
        const auto span = std::log (highestHz / lowestHz);
        auto yFor = [=] (float hz)
        {
            const auto clamped = juce::jlimit (lowestHz, highestHz, hz);
            return top + (1.0f - std::log (clamped / lowestHz) / span) * height;
        };

        for (auto hz : {20.0f, 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f, 20000.0f})
            horizontalGrid (area, yFor (hz), hertzLabel (hz) + " Hz");

        traceLines (area, false, yFor);
        legend (area, channelEntries());
    }

    void timeAxis (juce::Rectangle<int> area, int y)
    {
        const auto length = trace.getLengthSeconds();
        const auto step = timeStep (length);
        g.setFont (font (12.0f));

        for (double t = 0.0; t <= length + step * 1.0e-6; t += step)
        {
            const auto x = area.getX() + juce::roundToInt (t / length * area.getWidth());
            g.setColour (palette.faint);
            g.drawVerticalLine (x, static_cast<float> (y), static_cast<float> (y + 5));
            g.drawText (timeLabel (t, step), x - 40, y + 6, 80, 16, juce::Justification::centredTop, false);
        }

        g.setColour (palette.ink);
        g.setFont (font (13.0f));
        g.drawText (step >= 60.0 ? "time (min:s)" : "time (s)",
                    area.getX(),
                    y + 26,
                    area.getWidth(),
                    18,
                    juce::Justification::centredTop,
                    false);
    }

private:
    enum class Swatch
    {
        block,    // a filled patch, for waveform bars
        channel0, // the left (or only) channel's line
        channel1, // the right channel's line
        rule      // the dashed frontier line
    };

    struct LegendEntry
    {
        juce::String text;
        juce::Colour colour;
        Swatch swatch;
    };

    /** A row of entries above the panel's top right corner, outside the plot. */
    void legend (juce::Rectangle<int> area, const std::vector<LegendEntry>& entries)
    {
        const auto textFont = font (12.0f);
        g.setFont (textFont);
        auto x = static_cast<float> (area.getRight());
        const auto middle = static_cast<float> (area.getY()) - 10.5f;

        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        {
            const auto textWidth = std::ceil (Compat::stringWidth (textFont, it->text));
            x -= textWidth;
            g.setColour (palette.ink);
            g.drawText (it->text,
                        juce::Rectangle<float> (x, middle - 8.0f, textWidth + 2.0f, 16.0f),
                        juce::Justification::centredLeft,
                        false);

            const auto swatchWidth = it->swatch == Swatch::block ? 12.0f : 24.0f;
            x -= swatchWidth + 5.0f;
            g.setColour (it->colour);

            if (it->swatch == Swatch::block)
            {
                g.fillRoundedRectangle ({x, middle - 4.5f, swatchWidth, 9.0f}, 2.0f);
            }
            else if (it->swatch == Swatch::rule)
            {
                const float dashes[] = {6.0f, 4.0f};
                g.drawDashedLine ({x, middle, x + swatchWidth, middle}, dashes, 2, 1.2f);
            }
            else
            {
                juce::Path line;
                line.startNewSubPath (x, middle);
                line.lineTo (x + swatchWidth, middle);
                strokeChannel (line, it->swatch == Swatch::channel0 ? 0 : 1);
            }

            x -= 16.0f;
        }
    }

    std::vector<LegendEntry> channelEntries() const
    {
        if (trace.getNumChannels() == 1)
            return {{"mono", palette.channel[0], Swatch::channel0}};

        return {{"left", palette.channel[0], Swatch::channel0}, {"right", palette.channel[1], Swatch::channel1}};
    }

    static constexpr float wideStroke = 3.0f;
    static constexpr float thinStroke = 1.3f;
    static constexpr float channelDashes[] = {5.0f, 3.0f};

    juce::Graphics& g;
    const RunTrace& trace;
    const Palette& palette;
};
} // namespace

int plotColumns() { return imageWidth - leftMargin - rightMargin; }

juce::Image drawPlot (const RunTrace& trace, const PlotCaption& caption)
{
    const auto channels = trace.getNumChannels();
    const auto height =
        headerHeight + channels * (waveHeight + panelGap) + 2 * (traceHeight + panelGap) + footerHeight - panelGap + 20;

    juce::Image image (juce::Image::ARGB, imageWidth, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    const auto palette = paletteFor (caption.design);

    g.fillAll (palette.page);
    g.setColour (palette.ink);
    g.setFont (font (22.0f, true));
    g.drawText (caption.title,
                leftMargin,
                14,
                imageWidth - leftMargin - rightMargin,
                28,
                juce::Justification::centredLeft,
                true);
    g.setColour (palette.faint);
    g.setFont (font (14.0f));
    g.drawText (caption.details,
                leftMargin,
                44,
                imageWidth - leftMargin - rightMargin,
                20,
                juce::Justification::centredLeft,
                true);

    Painter painter (g, trace, palette);
    const auto plotWidth = trace.getNumColumns();
    auto y = headerHeight + 20;

    for (int channel = 0; channel < channels; ++channel)
    {
        painter.waveform ({leftMargin, y, plotWidth, waveHeight}, channel);
        y += waveHeight + panelGap;
    }

    painter.levelPanel ({leftMargin, y, plotWidth, traceHeight}, caption.frontier);
    y += traceHeight + panelGap;

    const juce::Rectangle<int> cutoffArea{leftMargin, y, plotWidth, traceHeight};
    painter.cutoffPanel (cutoffArea);
    painter.timeAxis (cutoffArea, cutoffArea.getBottom() + 2);

    return image;
}

juce::Result writePng (const juce::Image& image, const juce::File& file)
{
    juce::FileOutputStream stream (file);

    if (stream.failedToOpen())
        return juce::Result::fail (stream.getStatus().getErrorMessage());

    stream.setPosition (0);
    stream.truncate();

    juce::PNGImageFormat png;

    if (! png.writeImageToStream (image, stream))
        return juce::Result::fail ("could not encode the plot as PNG");

    stream.flush();

    if (stream.getStatus().failed())
        return juce::Result::fail (stream.getStatus().getErrorMessage());

    return juce::Result::ok();
}
} // namespace MurelRender
