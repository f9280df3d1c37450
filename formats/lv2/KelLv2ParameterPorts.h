#pragma once

// Compiled into the framework's LV2 wrapper (formats/lv2/edits.cmake calls
// it from the instance, its run, its UI and the writer of dsp.ttl).
//
// The wrapper offered the parameters as patch properties, whose values
// Ardour 7.3 and jalv 1.6.6 never show (they showed 0). Here each parameter
// is an input control port instead, after every port of the wrapper's own
// so those keep their indices: the host writes a port in the parameter's
// own units, and the editor's changes go to the host through the UI, which
// writes them to the ports (LV2's own way, which every host shows).
//
// The ports' description (symbol, name, range, default, unit) is written
// here from the one parameter table, KelParameters, and nowhere else.

#include "common/KelHostValue.h"
#include "state/KelParameters.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

class KelLv2ParameterPorts
{
public:
    /** firstIndex: the port index of the first parameter's port. */
    KelLv2ParameterPorts (juce::AudioProcessor& processor, int firstIndexIn)
        : firstIndex (firstIndexIn),
          ports ((size_t) processor.getParameters().size(), nullptr),
          lastValues (currentPlainValues (processor))
    {
    }

    /** Takes the port if it is a parameter's; false leaves it to the wrapper. */
    bool connect (std::uint32_t port, void* data) noexcept
    {
        const auto index = (std::int64_t) port - firstIndex;

        if (index < 0 || index >= (std::int64_t) ports.size())
            return false;

        ports[(size_t) index] = static_cast<const float*> (data);
        return true;
    }

    /** Called at the start of each run: a parameter takes its port's value
        whenever the host has written a new one since the last block;
        otherwise it keeps its own, so a restored state or the editor's
        change stands until the host moves the port. A value that is not a
        number is ignored, and the parameter keeps the last good one; an
        unconnected port (NULL) is absent. parameters is the wrapper's
        storage: setValueFromHost (urid, plain value), getUridAt (index).
    */
    template <typename Parameters>
    void read (Parameters& parameters) noexcept
    {
        for (size_t i = 0; i < ports.size(); ++i)
        {
            if (ports[i] == nullptr)
                continue;

            const auto value = *ports[i];

            // Exactly what it was, bit for bit: not written.
            if (std::memcmp (&value, &lastValues[i], sizeof (value)) == 0)
                continue;

            lastValues[i] = value;

            if (KelHostValue::isTaken (value))
                parameters.setValueFromHost (parameters.getUridAt (i), value);
        }
    }

    /** A callback for the wrapper's forEachChangedParameter that hands
        callback (port index, value in the port's units, options) on.
    */
    template <typename Callback>
    auto reporting (Callback& callback) const
    {
        return [this, &callback] (const juce::AudioProcessorParameter& param, auto, const auto& options)
        {
            callback ((std::uint32_t) (firstIndex + param.getParameterIndex()), plainValue (param, param.getValue()), options);
        };
    }

    /** In the UI's idle call: tells the host, through the parameters' ports,
        what the editor (or a restored state) changed, with the editor's
        gestures where the host can take them (touch may be null). plugin's
        forEachChangedParameter calls back as reporting's callback is called;
        write (port index, value) writes a port.
    */
    template <typename Instance, typename Touch, typename Write>
    static void reportChanges (Instance& plugin, const Touch* touch, Write&& write)
    {
        const auto touchPort = [touch] (std::uint32_t portIndex, bool grabbed)
        {
            if (touch != nullptr && touch->touch != nullptr)
                touch->touch (touch->handle, portIndex, grabbed);
        };

        plugin.forEachChangedParameter ([&] (std::uint32_t portIndex, float value, const auto& options)
        {
            if (options.gestureBegin)
                touchPort (portIndex, true);

            if (options.parameterValue)
                write (portIndex, value);

            if (options.gestureEnd)
                touchPort (portIndex, false);
        });
    }

    static float plainValue (const juce::AudioProcessorParameter& param, float normalised) noexcept
    {
        if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&param))
            return ranged->convertFrom0to1 (normalised);

        return normalised;
    }

    /** Whether the processor's parameters are the table's, in its order and
        with its ranges: the description below is written from the table,
        the ports are read into the processor's parameters.
    */
    static juce::Result matchesTable (juce::AudioProcessor& processor)
    {
        const auto& params = processor.getParameters();

        if ((size_t) params.size() != std::size (KelParameters::all))
            return juce::Result::fail ("the processor has " + juce::String (params.size()) + " parameters, the table "
                                       + juce::String ((int) std::size (KelParameters::all)));

        for (size_t i = 0; i < std::size (KelParameters::all); ++i)
        {
            const auto& spec = KelParameters::all[i];
            const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (params[(int) i]);

            if (ranged == nullptr || ranged->getParameterID() != spec.id
                || ranged->getNormalisableRange().start != spec.start || ranged->getNormalisableRange().end != spec.end
                || ! juce::approximatelyEqual (ranged->convertFrom0to1 (ranged->getDefaultValue()), spec.defaultValue))
                return juce::Result::fail (juce::String ("parameter ") + juce::String ((int) i) + " is not the table's '" + spec.id + "'");
        }

        return juce::Result::ok();
    }

    /** The ports' description, to follow the last port of the wrapper's own
        in dsp.ttl's port list (each begins by closing the port before it).
    */
    static juce::String describe (int firstIndex)
    {
        std::string ttl;

        for (size_t i = 0; i < std::size (KelParameters::all); ++i)
        {
            const auto& spec = KelParameters::all[i];
            ttl += "\t] , [\n"
                   "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
                   "\t\tlv2:index " + std::to_string (firstIndex + (int) i) + " ;\n"
                   "\t\tlv2:symbol \"" + spec.id + "\" ;\n"
                   "\t\tlv2:name \"" + spec.name + "\" ;\n"
                   "\t\tlv2:default " + decimal (spec.defaultValue) + " ;\n"
                   "\t\tlv2:minimum " + decimal (spec.start) + " ;\n"
                   "\t\tlv2:maximum " + decimal (spec.end) + " ;\n";

            if (const auto* unit = unitOf (spec.label); unit != nullptr && *unit != '\0')
                ttl += std::string ("\t\tunits:unit ") + unit + " ;\n";
        }

        return juce::String (ttl);
    }

    /** The LV2 unit of a table's label: "" for none, null for a label LV2
        has no unit for (which stops the build below).
    */
    static constexpr const char* unitOf (std::string_view label)
    {
        if (label.empty())
            return "";

        if (label == "dB")
            return "units:db";

        if (label == "s")
            return "units:s";

        return nullptr;
    }

    /** Whether id can be a port's symbol as it stands (C identifier rules). */
    static constexpr bool isSymbol (std::string_view id)
    {
        if (id.empty() || (id.front() >= '0' && id.front() <= '9'))
            return false;

        for (const auto c : id)
            if (! ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
                return false;

        return true;
    }

    static constexpr bool tableFitsPorts()
    {
        for (const auto& spec : KelParameters::all)
            if (unitOf (spec.label) == nullptr || ! isSymbol (spec.id))
                return false;

        return true;
    }

private:
    /** The shortest text that reads back as the same float, always with a
        point, so Turtle reads a decimal and not an integer.
    */
    static std::string decimal (float value)
    {
        char text[64] {};
        const auto result = std::to_chars (std::begin (text), std::end (text) - 1, value, std::chars_format::fixed);
        std::string number (text, result.ptr);

        if (number.find ('.') == std::string::npos)
            number += ".0";

        return number;
    }

    static std::vector<float> currentPlainValues (juce::AudioProcessor& processor)
    {
        std::vector<float> values;

        for (const auto* param : processor.getParameters())
            values.push_back (plainValue (*param, param->getValue()));

        return values;
    }

    const int firstIndex;
    std::vector<const float*> ports;
    // The ports' values as of the last block; the defaults the bundle
    // declares (the parameters' values) until then.
    std::vector<float> lastValues;
};

static_assert (KelLv2ParameterPorts::tableFitsPorts(), "every parameter needs an ID that is a port symbol and a label LV2 has a unit for");
