#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "common/KelGateScale.h"
#include "gui/KelColours.h"

#include <cmath>
#include <memory>

/** One channel's followed input level as a bar growing from the bottom, with
    an overlay hanging from the bar's top that shows how far the gate is
    closed. The owner writes the two values and repaints; the meter keeps no
    history and has no timer of its own.
*/
class KelVerticalMeter : public juce::Component
{
public:
    explicit KelVerticalMeter (const DesignMode& mode) : designMode (mode)
    {
        // Every pixel is painted, so a meter tick need not redraw the panel beneath.
        setOpaque (true);
    }

    /** The level as assistive technology reads it, e.g. "-12.0 dB". */
    juce::String getLevelText() const { return juce::String (juce::jmax (KelGateScale::floorDb, level), 1) + " dB"; }

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return std::make_unique<juce::AccessibilityHandler> (
            *this,
            juce::AccessibilityRole::progressBar,
            juce::AccessibilityActions{},
            juce::AccessibilityHandler::Interfaces{std::make_unique<LevelText> (*this)});
    }

    ~KelVerticalMeter() override = default;

    void paint (juce::Graphics& g) override
    {
        const auto width = static_cast<float> (getWidth());
        const auto height = static_cast<float> (getHeight());

        g.setColour (KelColours::blank (designMode));
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, width, height));

        auto barHeight = heightForLevel (level, height);

        if (height < barHeight)
            barHeight = height;

        g.setColour (KelColours::meterBar (designMode));
        fillIfVisible (g, height - barHeight, width, barHeight);

        // Hangs from the bar's top: nothing at the open filter's cutoff, the
        // whole bar at the closed one's, in equal steps per decade between.
        auto closedHeight = (std::log10 (cutoffFrequency) - openLog10) * barHeight / -KelGateScale::cutoffDecades;

        if (barHeight < closedHeight)
            closedHeight = barHeight;

        g.setColour (KelColours::ink (designMode));
        fillIfVisible (g, height - barHeight, width, closedHeight);
    }

    /** The meter's scale: how high a bar of `levelDb` reaches in a meter
        `meterHeight` tall. The threshold marker beside the meters uses it too,
        in double, as it places itself on the scale's exact height.
    */
    template <typename Value>
    static Value heightForLevel (Value levelDb, Value meterHeight)
    {
        return juce::jmap (levelDb,
                           static_cast<Value> (KelGateScale::floorDb),
                           static_cast<Value> (KelGateScale::topDb),
                           Value{},
                           meterHeight);
    }

    float level = KelGateScale::floorDb;
    float cutoffFrequency = KelGateScale::maxCutoff;

private:
    /** Where the overlay starts: worked out once, not at every paint. */
    static inline const float openLog10 = std::log10 (KelGateScale::maxCutoff);

    /** Read-only: the level is the input's, not something to set. */
    class LevelText : public juce::AccessibilityTextValueInterface
    {
    public:
        explicit LevelText (const KelVerticalMeter& m) : meter (m) {}

        bool isReadOnly() const override { return true; }
        juce::String getCurrentValueAsString() const override { return meter.getLevelText(); }
        void setValueAsString (const juce::String&) override {}

    private:
        const KelVerticalMeter& meter;
    };

    // A negative height (a level below the floor, or a cutoff above the open
    // filter's) draws nothing.
    static void fillIfVisible (juce::Graphics& g, float top, float width, float height)
    {
        if (height > 0.0f)
            g.fillRect (juce::Rectangle<float> (0.0f, top, width, height));
    }

    const DesignMode& designMode;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelVerticalMeter)
};
