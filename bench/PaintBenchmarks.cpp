#include "BenchRegistry.h"

#include "gui/KelMotorPanel.h"
#include "gui/KelVerticalMeter.h"
#include "gui/MurelAudioProcessorEditor.h"
#include "MurelAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
template <typename ComponentType>
void findAll (juce::Component& root, juce::Array<ComponentType*>& found)
{
    for (auto* child : root.getChildren())
    {
        if (auto* match = dynamic_cast<ComponentType*> (child))
            found.add (match);

        findAll (*child, found);
    }
}

/** An editor of the given width, as a host would open it, with meters that
    show a bar and a closing overlay so that every layer has something to draw.
*/
struct OpenEditor
{
    OpenEditor (int width, DesignMode design)
    {
        processor.setDesignMode (design);
        processor.setWindowWidth (width);
        editor.reset (processor.createEditor());
        editor->setSize (width, 3 * width);
        image =
            juce::Image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());

        juce::Array<KelMotorPanel*> panels;
        findAll (*editor, panels);
        panel = panels.getFirst();

        if (panel != nullptr)
        {
            // Nothing runs the message loop here, so the panel's timer never overwrites these.
            panel->stopTimer();
            findAll (*panel, meters);
        }

        for (auto* meter : meters)
        {
            meter->level = -12.0f;
            meter->cutoffFrequency = 700.0f;
        }
    }

    bool isComplete() const { return panel != nullptr && meters.size() == 2; }

    /** The rectangles that the panel's timer invalidates, in editor coordinates. */
    juce::RectangleList<int> meterTickRegion() const
    {
        juce::RectangleList<int> region;

        for (auto* meter : meters)
            region.add (editor->getLocalArea (meter, meter->getLocalBounds()));

        return region;
    }

    juce::RectangleList<int> motorPageRegion() const
    {
        return juce::RectangleList<int> (editor->getLocalArea (panel, panel->getLocalBounds()));
    }

    /** What the Linux peer does for a repaint of `region`: clear those rectangles
        of its (reused) backing image, make a software context clipped to them
        and paint the whole editor through it, children and all.
    */
    void paintRegion (const juce::RectangleList<int>& region)
    {
        const auto area = region.getBounds();
        juce::RectangleList<int> clip (region);
        clip.offsetAll (-area.getX(), -area.getY());

        for (const auto& rectangle : region)
            image.clear (rectangle - area.getPosition());

        auto context = editor->getLookAndFeel().createGraphicsContext (image, -area.getPosition(), clip);
        juce::Graphics g (*context);
        editor->paintEntireComponent (g, true);
    }

    MurelAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    KelMotorPanel* panel = nullptr;
    juce::Array<KelVerticalMeter*> meters;
    juce::Image image;
};

enum class Paint
{
    meterTick,
    meterTickSeeThrough,
    motorPage
};

void paint (benchmark::State& state, Paint what, int width, DesignMode design)
{
    OpenEditor open (width, design);

    if (! open.isComplete())
    {
        state.SkipWithError ("the editor has no motor panel with two meters");
        return;
    }

    // For comparison only: meters that do not declare themselves opaque make the
    // framework redraw everything beneath them as well.
    if (what == Paint::meterTickSeeThrough)
        for (auto* meter : open.meters)
            meter->setOpaque (false);

    const auto region = what == Paint::motorPage ? open.motorPageRegion() : open.meterTickRegion();

    for (auto _ : state)
    {
        open.paintRegion (region);
        benchmark::DoNotOptimize (open.image.getPixelAt (region.getBounds().getX(), region.getBounds().getY()));
    }
}
} // namespace

void BenchRegistry::registerPaintBenchmarks()
{
    struct Case
    {
        const char* name;
        Paint what;
        DesignMode design;
    };

    const Case cases[] = {{"meter-tick", Paint::meterTick, DesignMode::Light},
                          {"meter-tick-see-through", Paint::meterTickSeeThrough, DesignMode::Light},
                          {"motor-page", Paint::motorPage, DesignMode::Light},
                          {"motor-page-dark", Paint::motorPage, DesignMode::Dark}};

    for (const auto& c : cases)
    {
        for (const int width : editorWidths)
        {
            const auto name =
                std::string ("paint/") + c.name + "/" + std::to_string (width) + "x" + std::to_string (3 * width);
            benchmark::RegisterBenchmark (name.c_str(),
                                          [c, width] (benchmark::State& state)
                                          { paint (state, c.what, width, c.design); })
                ->Unit (benchmark::kMillisecond);
        }
    }
}
