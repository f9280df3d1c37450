#include "DemoSignal.h"

#include <cmath>

namespace MurelRender
{
namespace
{
constexpr double demoSeconds = 6.0;

struct Event
{
    enum Kind
    {
        pluck,
        noise
    };

    Kind kind;
    double start;    // seconds
    double pitch;    // Hz; plucks only
    float gainDb;    // peak level
    float pan;       // -1 left .. 1 right
    double duration; // seconds the event is written for
};

// Loud plucks with gaps between them, a noise burst, quiet plucks the gate
// should keep dark, two short bursts hard left and right, and a loud chord
// left to ring out before the end.
const Event events[] = {
    {Event::pluck, 0.10, 110.0, -4.0f, -0.2f, 0.55},
    {Event::pluck, 0.85, 164.8, -6.0f, 0.5f, 0.55},
    {Event::pluck, 1.15, 220.0, -10.0f, -0.5f, 0.45},
    {Event::noise, 1.75, 0.0, -6.0f, 0.0f, 0.35},
    {Event::pluck, 2.60, 329.6, -34.0f, -0.3f, 0.25},
    {Event::pluck, 2.85, 246.9, -36.0f, 0.3f, 0.25},
    {Event::pluck, 3.10, 293.7, -32.0f, 0.0f, 0.30},
    {Event::noise, 3.90, 0.0, -4.0f, -0.9f, 0.22},
    {Event::noise, 4.20, 0.0, -4.0f, 0.9f, 0.22},
    {Event::pluck, 4.60, 82.4, -8.0f, -0.2f, 1.2},
    {Event::pluck, 4.60, 123.5, -10.0f, 0.2f, 1.2},
    {Event::pluck, 4.61, 164.8, -12.0f, 0.0f, 1.2},
};

/** A bright attack that darkens as it dies: upper harmonics fade faster. */
float pluckSample (double pitch, double t)
{
    double sum = 0.0;

    for (int harmonic = 1; harmonic <= 24; ++harmonic)
    {
        const auto frequency = pitch * harmonic;

        if (frequency > 18000.0)
            break;

        const auto decay = std::exp (-t * (5.0 + 1.5 * harmonic));
        sum += std::sin (juce::MathConstants<double>::twoPi * frequency * t) * decay / harmonic;
    }

    const auto attack = juce::jmin (1.0, t / 0.002);
    return static_cast<float> (0.6 * attack * sum);
}

float noiseEnvelope (double t) { return static_cast<float> (juce::jmin (1.0, t / 0.003) * std::exp (-t * 14.0)); }
} // namespace

juce::AudioBuffer<float> makeDemoSignal (double sampleRate)
{
    const auto length = static_cast<int> (std::lround (demoSeconds * sampleRate));
    juce::AudioBuffer<float> buffer (2, length);
    buffer.clear();

    juce::Random random (0x6d75726c); // fixed seed: the demo is the same every run

    for (const auto& event : events)
    {
        const auto first = static_cast<int> (std::lround (event.start * sampleRate));
        const auto count = juce::jmin (length - first, static_cast<int> (std::lround (event.duration * sampleRate)));
        const auto gain = juce::Decibels::decibelsToGain (event.gainDb);

        // Constant-power pan.
        const auto angle = (event.pan + 1.0f) * juce::MathConstants<float>::pi * 0.25f;
        const float channelGain[] = {gain * std::cos (angle) * juce::MathConstants<float>::sqrt2,
                                     gain * std::sin (angle) * juce::MathConstants<float>::sqrt2};

        for (int i = 0; i < count; ++i)
        {
            const auto t = i / sampleRate;
            const auto value = event.kind == Event::pluck ? pluckSample (event.pitch, t)
                                                          : (random.nextFloat() * 2.0f - 1.0f) * noiseEnvelope (t);

            // A short fade at the end of each event's window avoids a click.
            const auto fade =
                juce::jmin (1.0f, static_cast<float> (count - i) / static_cast<float> (sampleRate * 0.01));

            for (int channel = 0; channel < 2; ++channel)
                buffer.addSample (channel, first + i, value * channelGain[channel] * juce::jmin (1.0f, fade));
        }
    }

    // Keep clear of full scale whatever the events add up to.
    const auto peak = buffer.getMagnitude (0, length);

    if (peak > 0.9f)
        buffer.applyGain (0.9f / peak);

    return buffer;
}
} // namespace MurelRender
