#include "state/KelBase64Text.h"

#include <gtest/gtest.h>

#include <string>

// The framework's base64 text, "<count>.<characters>", as the LV2 saves its
// state: a count the text cannot hold is refused before anything is allocated.
namespace
{
/** The framework's own text for these bytes. */
std::string encode (const std::string& bytes)
{
    return juce::MemoryBlock (bytes.data(), bytes.size()).toBase64Encoding().toStdString();
}

juce::Result decode (const std::string& text, juce::MemoryBlock& blob)
{
    return KelBase64Text::decode (text.data(), text.size(), blob);
}

/** A real state's characters, behind the count given. */
std::string withCount (const std::string& count)
{
    const auto text = encode ("<?xml version=\"1.0\"?><murelparameters/>");
    return count + text.substr (text.find ('.'));
}
} // namespace

TEST (Base64Text, WhatTheFrameworkWritesDecodesToTheSameBytes)
{
    juce::Random random (7);

    for (const auto length : {0, 1, 2, 3, 4, 5, 6, 7, 63, 64, 65, 1000, 4097})
    {
        std::string bytes ((size_t) length, '\0');
        for (auto& byte : bytes)
            byte = (char) random.nextInt (256);

        const auto text = encode (bytes);
        juce::MemoryBlock blob;
        ASSERT_TRUE (decode (text, blob).wasOk()) << length << ": " << decode (text, blob).getErrorMessage();
        // Compared as strings: the framework's own comparison hands memcmp a
        // null pointer for two empty blocks, which UBSan reports.
        EXPECT_EQ (std::string (static_cast<const char*> (blob.getData()), blob.getSize()), bytes) << length;

        // As an LV2 host hands it over: the zero byte counted in the size.
        ASSERT_TRUE (KelBase64Text::decode (text.c_str(), text.size() + 1, blob).wasOk()) << length;
        EXPECT_EQ (blob.getSize(), (size_t) length);
    }

    // White space between the characters is skipped, as the framework's reader skips it.
    auto spaced = withCount ("39");
    spaced.insert (10, "\n  ");
    juce::MemoryBlock blob;
    EXPECT_TRUE (decode (spaced, blob).wasOk()) << decode (spaced, blob).getErrorMessage();
    EXPECT_EQ (blob.getSize(), 39u);
}

TEST (Base64Text, ACountTheTextCannotHoldIsRefusedWithTheReason)
{
    {
        juce::MemoryBlock blob;
        ASSERT_TRUE (decode (withCount ("39"), blob).wasOk()) << "the fixture's own count";
    }

    const struct
    {
        std::string text;
        const char* reason;
    } rows[] = {
        // One edited character in a preset or a session: the framework's
        // reader asked for every byte there is and the host ended.
        {withCount ("-1"), "is not a plain whole number"},
        {withCount ("-2147483648"), "is not a plain whole number"},
        {withCount ("4294967295"), "is far more than any state"},
        {withCount ("2147483647"), "says 2147483647 bytes, but its 52 characters hold 39"},
        {withCount ("18446744073709551616"), "is far more than any state"},
        {withCount ("99999999999999999999999999"), "is far more than any state"},
        {withCount ("+39"), "is not a plain whole number"},
        {withCount (" 39"), "is not a plain whole number"},
        {withCount ("39 "), "is not a plain whole number"},
        {withCount ("0x27"), "is not a plain whole number"},
        {withCount ("3e1"), "is not a plain whole number"},
        {withCount ("39.0"), "says 39 bytes"}, // the '.' is a character too: one too many
        {withCount (""), "its byte count is missing"},
        // A count a little off either way: a cut or a longer text.
        {withCount ("40"), "says 40 bytes, but its 52 characters hold 39"},
        {withCount ("38"), "says 38 bytes, but its 52 characters hold 39"},
        {withCount ("0"), "says 0 bytes"},
        {withCount ("39").substr (0, 30), "says 39 bytes"},
        {"no count at all", "has no byte count"},
        {"", "has no byte count"},
        {withCount ("39").replace (12, 1, ","), "a character outside the framework's base64 (byte 44)"},
        {withCount ("39").replace (12, 1, "\xc3"), "a character outside the framework's base64 (byte 195)"},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        juce::MemoryBlock blob ("left over", 9);
        const auto result = decode (row.text, blob);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (row.reason)) << result.getErrorMessage();
        EXPECT_TRUE (blob.isEmpty());
    }

    juce::MemoryBlock blob;
    EXPECT_TRUE (KelBase64Text::decode (nullptr, 0, blob).failed());
}
