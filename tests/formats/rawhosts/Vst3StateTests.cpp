// Component states through the built VST3 and the raw host: a state that
// today's build saved (parameters moved, the wrapper's bypass on) keeps its
// meaning, and damage to the wrapper's own trailer (its length field, the
// private data behind it) neither crashes nor reads outside the state.
#include "support/RawVst3Host.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>
#include <limits>
#include <string>

namespace
{
constexpr size_t tagSize = 15; // "JUCEPrivateData"

std::vector<char> savedState()
{
    std::ifstream file (MUREL_RAW_STATES_DIR "/saved-1.0.2-bypassed.vst3state", std::ios::binary);
    return { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };
}

// What the state above holds, normalised: Frontier -43.5 dB, Deviance 8.5,
// Dissolve 3.9 s (set to 0.75, kept on its 0.1 s step) and the bypass on.
const std::vector<double> savedValues { 0.25, 0.5, 0.75555557, 1.0 };

void expectValues (const std::vector<double>& values, const std::vector<double>& expected)
{
    ASSERT_EQ (values.size(), expected.size());
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR (values[i], expected[i], 1.0e-6) << "parameter " << i;
}

void expectInRange (const std::vector<double>& values)
{
    for (const auto value : values)
        EXPECT_TRUE (std::isfinite (value) && value >= 0.0 && value <= 1.0) << value;
}

TEST (Vst3State, SavedStateKeepsItsMeaning)
{
    const auto state = savedState();
    ASSERT_GT (state.size(), tagSize + 16);
    ASSERT_EQ (std::memcmp (state.data() + state.size() - tagSize, "JUCEPrivateData", tagSize), 0);

    RawVst3::Instance instance (RawVst3::modulePath());
    ASSERT_TRUE (instance.setup (48000.0, 512));
    ASSERT_EQ (instance.setState (state), Steinberg::kResultOk);
    expectValues (instance.parameterValues(), savedValues);

    // Saved again, it reads back the same.
    RawVst3::Instance again (RawVst3::modulePath());
    ASSERT_EQ (again.setState (instance.getState()), Steinberg::kResultOk);
    expectValues (again.parameterValues(), savedValues);
}

TEST (Vst3State, DamagedTrailerLengthRefusesTheState)
{
    const auto state = savedState();
    const auto lengthAt = state.size() - tagSize - 8;
    std::uint64_t length = 0;
    std::memcpy (&length, state.data() + lengthAt, sizeof (length));
    const auto limit = state.size() - tagSize - 16;

    RawVst3::Instance instance (RawVst3::modulePath());
    ASSERT_TRUE (instance.setup (48000.0, 512));

    // Every single-bit flip of the length field.
    for (size_t bit = 0; bit < 64; ++bit)
    {
        auto damaged = state;
        damaged[lengthAt + bit / 8] = (char) (damaged[lengthAt + bit / 8] ^ (1 << (bit % 8)));
        const auto damagedLength = length ^ (std::uint64_t { 1 } << bit);

        ASSERT_EQ (instance.setState (state), Steinberg::kResultOk);
        instance.setState (damaged);
        const auto values = instance.parameterValues();
        expectInRange (values);

        if (damagedLength > limit)
        {
            expectValues (values, savedValues); // refused: still what the intact state set
            EXPECT_EQ (instance.setState (damaged), Steinberg::kResultFalse) << "bit " << bit << " reported as loaded";
        }
    }
}

TEST (Vst3State, DamagedPrivateDataKeepsThePluginsOwnState)
{
    const auto state = savedState();
    std::uint64_t length = 0;
    std::memcpy (&length, state.data() + state.size() - tagSize - 8, sizeof (length));
    ASSERT_GT (length, 0u);
    const auto privateAt = state.size() - tagSize - 8 - (size_t) length;

    RawVst3::Instance instance (RawVst3::modulePath());
    ASSERT_TRUE (instance.setup (48000.0, 512));

    // Each byte of the wrapper's private data in turn set to a large count,
    // the kind that makes a tree reader ask for gigabytes or loop for minutes.
    for (size_t at = privateAt; at < privateAt + (size_t) length; ++at)
        for (const auto value : { '\x7f', '\xff', '\x00' })
        {
            auto damaged = state;
            damaged[at] = value;
            instance.setState (damaged);
            const auto values = instance.parameterValues();
            expectInRange (values);

            // The plug-in's own part is whole, so it is taken.
            for (size_t i = 0; i < 3; ++i)
                EXPECT_NEAR (values[i], savedValues[i], 1.0e-6) << "byte " << at << " parameter " << i;
        }
}

TEST (Vst3State, PrivateDataWithAHugeCountIsIgnoredAtOnce)
{
    // The saved trailer's property count (1) written as the largest count
    // there is, the length field made to match: a tree reader that trusts it
    // loops for minutes, and the host hangs opening the project.
    auto state = savedState();
    std::uint64_t length = 0;
    std::memcpy (&length, state.data() + state.size() - tagSize - 8, sizeof (length));
    const auto privateAt = state.size() - tagSize - 8 - (size_t) length;
    const std::string oneProperty ("JUCEPrivateData\0\x01\x01", 18);
    ASSERT_EQ (std::string (state.data() + privateAt, 18), oneProperty);

    std::vector<char> damaged (state.begin(), state.begin() + (long) privateAt + 16);
    damaged.insert (damaged.end(), { '\x04', '\xff', '\xff', '\xff', '\x7f' });
    damaged.insert (damaged.end(), state.begin() + (long) privateAt + 18, state.end() - (long) (tagSize + 8));
    const std::uint64_t newLength = length + 3;
    const auto* lengthBytes = reinterpret_cast<const char*> (&newLength);
    damaged.insert (damaged.end(), lengthBytes, lengthBytes + 8);
    damaged.insert (damaged.end(), state.end() - (long) tagSize, state.end());

    RawVst3::Instance instance (RawVst3::modulePath());
    ASSERT_TRUE (instance.setup (48000.0, 512));

    auto loading = std::async (std::launch::async, [&] { return instance.setState (damaged); });
    if (loading.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
    {
        ADD_FAILURE() << "setState still reading the damaged trailer after 10 s";
        std::_Exit (1); // the plug-in's thread cannot be stopped
    }

    const auto values = instance.parameterValues();
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR (values[i], savedValues[i], 1.0e-6) << "parameter " << i;
}
TEST (Vst3State, RefusedStatesAreReportedAndLeaveTheInstanceAsItWas)
{
    const auto state = savedState();
    const auto text = std::string (state.begin(), state.end());
    const auto xmlAt = text.find ("<murelparameters");
    ASSERT_NE (xmlAt, std::string::npos);

    RawVst3::Instance instance (RawVst3::modulePath());
    ASSERT_TRUE (instance.setup (48000.0, 512));
    ASSERT_EQ (instance.setState (state), Steinberg::kResultOk);

    // Moved on since: a refused state must not bring anything back, nor the defaults.
    instance.setParameter (0, 0.6);
    instance.setParameter (1, 0.1);
    instance.setParameter (3, 0.0); // the wrapper's bypass, which the saved state has on
    const auto values = instance.parameterValues();
    const auto before = instance.getState();
    ASSERT_NE (before, state);

    auto foreign = state; // the plug-in's blob of another root, its trailer intact
    foreign[xmlAt + 1] = 'X';
    auto noMagic = state;
    noMagic[0] = 'X';
    auto hugeTrailer = state; // the trailer's length field pointing before the state
    std::memset (hugeTrailer.data() + hugeTrailer.size() - tagSize - 8, 0xff, 8);
    const std::vector<char> onlyTrailer (state.end() - (long) (tagSize + 8 + 8), state.end());

    const std::pair<const char*, std::vector<char>> rows[] = {
        { "another plug-in's root", foreign },
        { "no envelope", noMagic },
        { "damaged trailer length", hugeTrailer },
        { "the trailer alone", onlyTrailer },
        { "text", std::vector<char> (10, 'x') },
    };

    for (const auto& [what, damaged] : rows)
    {
        SCOPED_TRACE (what);
        EXPECT_EQ (instance.setState (damaged), Steinberg::kResultFalse);
        expectValues (instance.parameterValues(), values); // the controller's values too
        EXPECT_EQ (instance.getState(), before);
    }

    ASSERT_EQ (instance.setState (state), Steinberg::kResultOk);
    expectValues (instance.parameterValues(), savedValues);
}

TEST (Vst3State, TheControllerRefusesNaNAndClampsTheInfinities)
{
    RawVst3::Instance instance (RawVst3::modulePath());
    ASSERT_TRUE (instance.setup (48000.0, 512));
    Steinberg::Vst::ParameterInfo info {};
    ASSERT_EQ (instance.controller->getParameterInfo (1, info), Steinberg::kResultOk);

    const auto text = [&] (double normalised)
    {
        Steinberg::Vst::String128 shown {};
        instance.controller->getParamStringByValue (info.id, normalised, shown);
        std::string narrow;
        for (const auto* c = shown; *c != 0; ++c)
            narrow += (char) *c;
        return narrow;
    };

    instance.setParameter (1, 0.5);
    const auto good = text (instance.controller->getParamNormalized (info.id));
    ASSERT_EQ (good.find ("nan"), std::string::npos) << good;

    // NaN keeps the last good value, as the processor keeps it.
    instance.controller->setParamNormalized (info.id, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (instance.controller->getParamNormalized (info.id), 0.5);
    EXPECT_EQ (text (instance.controller->getParamNormalized (info.id)), good);

    // The infinities are the range's ends, as every value beyond it is.
    instance.controller->setParamNormalized (info.id, std::numeric_limits<double>::infinity());
    EXPECT_EQ (instance.controller->getParamNormalized (info.id), 1.0);
    instance.controller->setParamNormalized (info.id, -std::numeric_limits<double>::infinity());
    EXPECT_EQ (instance.controller->getParamNormalized (info.id), 0.0);
}
} // namespace

// A host lists a unit's programs and chooses one through the parameter marked
// as that unit's program change: a list without one is a menu whose entries
// do nothing.
TEST (Vst3Programs, EveryProgramListListedCanBeChosen)
{
    using namespace Steinberg;
    RawVst3::Instance instance (RawVst3::modulePath());
    ASSERT_NE (instance.controller, nullptr);

    void* object = nullptr;
    ASSERT_EQ (instance.controller->queryInterface (Vst::IUnitInfo::iid, &object), kResultOk);
    auto* units = static_cast<Vst::IUnitInfo*> (object);

    for (int32 index = 0; index < units->getUnitCount(); ++index)
    {
        Vst::UnitInfo unit {};
        ASSERT_EQ (units->getUnitInfo (index, unit), kResultTrue);

        if (unit.programListId == Vst::kNoProgramListId)
            continue;

        auto chooser = false;
        for (int32 p = 0; p < instance.controller->getParameterCount(); ++p)
        {
            Vst::ParameterInfo info {};
            if (instance.controller->getParameterInfo (p, info) == kResultOk && info.unitId == unit.id
                && (info.flags & Vst::ParameterInfo::kIsProgramChange) != 0)
                chooser = true;
        }

        EXPECT_TRUE (chooser) << "unit " << unit.id << " lists program list " << unit.programListId
                              << " with no program-change parameter to choose from it";
    }

    units->release();
}
