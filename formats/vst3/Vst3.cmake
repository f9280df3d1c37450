# The VST3 wrapper, built from a copy with Murel's call sites (edits.cmake).
# JUCE 7 compiles it as an included file, JUCE 8 as the entry itself.
if (JUCE_VERSION VERSION_LESS 8)
    murel_edit_framework_wrapper (VST3 juce_audio_plugin_client_VST3.cpp VST3/juce_VST3_Wrapper.cpp)
else()
    murel_edit_framework_wrapper (VST3 juce_audio_plugin_client_VST3.cpp juce_audio_plugin_client_VST3.cpp)
endif()
