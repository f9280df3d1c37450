# The LV2 wrapper, built from a copy with Murel's call sites (edits.cmake).
# JUCE 7 compiles it as an included file, JUCE 8 as the entry itself.
if (JUCE_VERSION VERSION_LESS 8)
    murel_edit_framework_wrapper (LV2 juce_audio_plugin_client_LV2.cpp LV2/juce_LV2_Client.cpp)
else()
    murel_edit_framework_wrapper (LV2 juce_audio_plugin_client_LV2.cpp juce_audio_plugin_client_LV2.cpp)
endif()
