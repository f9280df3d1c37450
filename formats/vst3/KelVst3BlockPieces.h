#pragma once

// Compiled into the framework's VST3 wrapper (formats/vst3/edits.cmake calls
// it from processAudio; it needs the VST3 SDK's types included first).
//
// The wrapper's buffer remapping believes every count and pointer of the host's
// bus description (a channel count of -1 sends it walking through memory), so
// each block's description is checked here first, one rule for every path:
// a block it does not fit is answered with silence (refuse).
//
// The wrapper copies each host block into scratch buffers sized by the maximum
// the host announced in setupProcessing. Hosts that send longer blocks (or
// announce nothing, or 0) would overrun them, so such a block is handed on as
// consecutive pieces no longer than the scratch buffers, as even as they can be
// (KelEvenPieces: a 513-sample block at 512 is 257 + 256, not 512 + 1, which
// would hand the plug-in a block of one sample): views of the host's own
// buffers, moved along the block, built in fixed room without allocating.
#include "common/KelEvenPieces.h"

#include <algorithm>
#include <array>
#include <type_traits>

class KelVst3BlockPieces
{
public:
    /** Whether the buses of data can be read as they say: bus and channel
        counts not negative and within the room here, and a bus list wherever
        a count says there are buses.
    */
    static bool fits (const Steinberg::Vst::ProcessData& data)
    {
        return fitsRoom (data.inputs, data.numInputs) && fitsRoom (data.outputs, data.numOutputs);
    }

    /** A block that does not fit is answered here, with silence on the
        outputs that can be written, and true is returned; otherwise false.
    */
    template <typename FloatType>
    static bool refuse (Steinberg::Vst::ProcessData& data)
    {
        if (fits (data))
            return false;

        silenceOutputs<FloatType> (data);
        return true;
    }

    /** What the wrapper's processAudio does first, before it reads the block:
        a block that does not fit is answered with silence, and one the
        scratch buffers (preparedBlockSize samples; 0 before initialize)
        cannot hold goes on in pieces through processPiece (see process).
        Returns whether the block was taken care of here; false leaves it to
        the wrapper as the host sent it.
    */
    template <typename FloatType, typename ProcessPiece>
    bool takeCareOf (Steinberg::Vst::ProcessData& data, int preparedBlockSize, ProcessPiece&& processPiece)
    {
        if (refuse<FloatType> (data))
            return true;

        if (data.numSamples >= 0 && data.numSamples <= preparedBlockSize)
            return false;

        process<FloatType> (data, preparedBlockSize, processPiece);
        return true;
    }

    /** Calls processPiece (Steinberg::Vst::ProcessData&) for each piece of data,
        pieces of at most maxPiece samples, as even as they can be. A block
        whose buses do not fit the room here, or a maxPiece below 1, is
        answered with silence instead.
    */
    template <typename FloatType, typename ProcessPiece>
    void process (Steinberg::Vst::ProcessData& data, int maxPiece, ProcessPiece&& processPiece)
    {
        if (data.numSamples <= 0)
            return;

        if (maxPiece < 1 || ! fits (data))
        {
            silenceOutputs<FloatType> (data);
            return;
        }

        auto piece = data;
        piece.inputs = data.inputs != nullptr ? inputs.data() : nullptr;
        piece.outputs = data.outputs != nullptr ? outputs.data() : nullptr;

        KelEvenPieces::forEach (data.numSamples,
                                maxPiece,
                                [&] (int start, int length)
                                {
                                    piece.numSamples = length;
                                    pointAt (data.inputs, data.numInputs, inputs, roomFor<FloatType> (true), start);
                                    pointAt (data.outputs, data.numOutputs, outputs, roomFor<FloatType> (false), start);
                                    processPiece (piece);
                                });
    }

private:
    static constexpr int maxBuses = 16;
    static constexpr int maxChannels = 64;

    template <typename FloatType>
    static FloatType**& channelsOf (Steinberg::Vst::AudioBusBuffers& bus)
    {
        if constexpr (std::is_same_v<FloatType, float>)
            return bus.channelBuffers32;
        else
            return bus.channelBuffers64;
    }

    static bool fitsRoom (const Steinberg::Vst::AudioBusBuffers* buses, Steinberg::int32 numBuses)
    {
        if (numBuses < 0 || numBuses > maxBuses)
            return false;

        if (buses == nullptr)
            return numBuses == 0;

        int channels = 0;

        for (Steinberg::int32 i = 0; i < numBuses; ++i)
        {
            if (buses[i].numChannels < 0 || buses[i].numChannels > maxChannels - channels)
                return false;

            channels += buses[i].numChannels;
        }

        return true;
    }

    /** The host's buses as they are, each channel pointer moved on by start;
        a missing channel or channel list stays missing, so the wrapper's own
        layout checks see what the host sent.
    */
    template <typename FloatType>
    static void pointAt (Steinberg::Vst::AudioBusBuffers* hostBuses,
                         Steinberg::int32 numBuses,
                         std::array<Steinberg::Vst::AudioBusBuffers, maxBuses>& buses,
                         std::array<FloatType*, maxChannels>& channels,
                         Steinberg::int32 start)
    {
        if (hostBuses == nullptr)
            return;

        auto* room = channels.data();

        for (Steinberg::int32 i = 0; i < numBuses; ++i)
        {
            buses[(size_t) i] = hostBuses[i];
            auto* hostChannels = channelsOf<FloatType> (hostBuses[i]);

            if (hostChannels == nullptr)
                continue;

            for (Steinberg::int32 c = 0; c < hostBuses[i].numChannels; ++c)
                room[c] = hostChannels[c] != nullptr ? hostChannels[c] + start : nullptr;

            channelsOf<FloatType> (buses[(size_t) i]) = room;
            room += hostBuses[i].numChannels;
        }
    }

    template <typename FloatType>
    auto& roomFor (bool input)
    {
        if constexpr (std::is_same_v<FloatType, float>)
            return input ? inputs32 : outputs32;
        else
            return input ? inputs64 : outputs64;
    }

    /** Silence on every output whose description can be read: the others
        (a negative count, more than the room here) are left alone.
    */
    template <typename FloatType>
    static void silenceOutputs (Steinberg::Vst::ProcessData& data)
    {
        if (data.outputs == nullptr || data.numSamples <= 0 || data.numOutputs < 0 || data.numOutputs > maxBuses)
            return;

        for (Steinberg::int32 i = 0; i < data.numOutputs; ++i)
        {
            const auto numChannels = data.outputs[i].numChannels;

            if (numChannels < 0 || numChannels > maxChannels)
                continue;

            if (auto* channels = channelsOf<FloatType> (data.outputs[i]))
                for (Steinberg::int32 c = 0; c < numChannels; ++c)
                    if (channels[c] != nullptr)
                        std::fill (channels[c], channels[c] + data.numSamples, FloatType());
        }
    }

    std::array<Steinberg::Vst::AudioBusBuffers, maxBuses> inputs {};
    std::array<Steinberg::Vst::AudioBusBuffers, maxBuses> outputs {};
    std::array<float*, maxChannels> inputs32 {}, outputs32 {};
    std::array<double*, maxChannels> inputs64 {}, outputs64 {};
};
