# The plug-in in every format this platform has, and the shared code they all
# link. Tests, benchmarks and tools link the same code through MurelShared, so
# what is tested is what ships.

if (APPLE)
    set (MUREL_FORMATS AU VST3 Standalone)
elseif (WIN32)
    set (MUREL_FORMATS VST3 Standalone)
else()
    set (MUREL_FORMATS VST3 LV2 Standalone)
endif()

# Plug-ins go to the user's folders only on an explicit install, never on every build.
juce_add_plugin (Murel
    PRODUCT_NAME "${PROJECT_NAME}"
    COMPANY_NAME "${MUREL_COMPANY_NAME}"
    COMPANY_WEBSITE "${MUREL_MAKER_URL}"
    BUNDLE_ID "audio.tarvo.murel"
    VERSION "${PROJECT_VERSION}"
    PLUGIN_MANUFACTURER_CODE ${MUREL_MANUFACTURER_CODE}
    PLUGIN_CODE ${MUREL_PLUGIN_CODE}
    FORMATS ${MUREL_FORMATS}
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    AU_MAIN_TYPE kAudioUnitType_Effect
    AU_EXPORT_PREFIX MurelAU
    VST3_CATEGORIES Fx Filter
    LV2URI "${MUREL_LV2_URI}"
    COPY_PLUGIN_AFTER_BUILD FALSE)

set (murel_plugin_dir "${PROJECT_SOURCE_DIR}/plugin")

target_sources (Murel
    PRIVATE
        ${murel_plugin_dir}/MurelAudioProcessor.cpp
        # The gate's signal path.
        ${murel_plugin_dir}/dsp/KelDarkCharacter.cpp
        ${murel_plugin_dir}/dsp/KelGate.cpp
        ${murel_plugin_dir}/dsp/KelGateChannel.cpp
        ${murel_plugin_dir}/dsp/KelNoiseGenerator.cpp
        ${murel_plugin_dir}/dsp/KelSaturator.cpp
        ${murel_plugin_dir}/dsp/kernels/LowPassKernels.cpp
        ${murel_plugin_dir}/dsp/kernels/NoiseKernels.cpp
        ${murel_plugin_dir}/dsp/kernels/SaturatorKernels.cpp
        # Parameters, the state blob and the startup settings.
        ${murel_plugin_dir}/state/KelNumberText.cpp
        ${murel_plugin_dir}/state/KelBase64Text.cpp
        ${murel_plugin_dir}/state/KelParameters.cpp
        ${murel_plugin_dir}/state/KelSettingsStore.cpp
        ${murel_plugin_dir}/state/KelStateBlob.cpp
        ${murel_plugin_dir}/state/KelXmlGate.cpp
        # The editor.
        ${murel_plugin_dir}/gui/KelMotorPanel.cpp
        ${murel_plugin_dir}/gui/KelSettingsPanel.cpp
        ${murel_plugin_dir}/gui/KelSlider.cpp
        ${murel_plugin_dir}/gui/MurelAudioProcessorEditor.cpp
        # The Standalone app's window, devices and settings file (tested through MurelShared).
        ${murel_plugin_dir}/standalone/KelDesktopScale.cpp
        ${murel_plugin_dir}/standalone/KelWrappedText.cpp
        ${murel_plugin_dir}/standalone/MurelStandaloneContent.cpp
        ${murel_plugin_dir}/standalone/MurelStandaloneHolder.cpp
        ${murel_plugin_dir}/standalone/MurelStandaloneSettings.cpp
        ${murel_plugin_dir}/standalone/MurelStandaloneWindow.cpp)

# The Standalone runs an application of its own instead of the framework's
# stock one; only its entry point lives in that target.
if (TARGET Murel_Standalone)
    target_sources (Murel_Standalone PRIVATE ${murel_plugin_dir}/standalone/MurelStandaloneApp.cpp)
    target_compile_definitions (Murel_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
endif()

# The signal path is built without floating-point contraction, every source
# under plugin/dsp alike: the saturator repeats the C library's tanhf
# operation for operation, the low-pass the framework's filter, and the noise
# its own sequence, and a fused multiply-add would round differently. On
# x86-64 eight- and sixteen-lane copies of the saturator are built for AVX2
# and AVX-512 (which has fused multiply-adds) and chosen at run time when the
# processor has them.
if (CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    # The wide copies match glibc's tanhf only; elsewhere the plain path runs.
    if (CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND NOT APPLE AND NOT WIN32)
        target_sources (Murel PRIVATE ${murel_plugin_dir}/dsp/kernels/SaturatorEightWide.cpp ${murel_plugin_dir}/dsp/kernels/SaturatorSixteenWide.cpp)
        set_property (SOURCE ${murel_plugin_dir}/dsp/kernels/SaturatorEightWide.cpp APPEND PROPERTY COMPILE_OPTIONS -mavx2)
        set_property (SOURCE ${murel_plugin_dir}/dsp/kernels/SaturatorSixteenWide.cpp APPEND PROPERTY COMPILE_OPTIONS -mavx512f)
        set_source_files_properties (${murel_plugin_dir}/dsp/kernels/SaturatorKernels.cpp PROPERTIES COMPILE_DEFINITIONS MUREL_SATURATOR_WIDE=1)
    endif()

    get_target_property (murel_dsp_sources Murel SOURCES)
    list (FILTER murel_dsp_sources INCLUDE REGEX "/plugin/dsp/")
    set_property (SOURCE ${murel_dsp_sources} APPEND PROPERTY COMPILE_OPTIONS -ffp-contract=off)
endif()

# The editor, state and Standalone units share one precompiled copy of the
# framework's headers, which is most of what each of them costs to compile.
# The signal path goes without: it includes only what it uses, and a missing
# include there must still show. The framework's own units never take it
# (cmake/MurelFrameworkUnits.cmake).
target_precompile_headers (Murel PRIVATE <juce_audio_utils/juce_audio_utils.h>)
get_target_property (murel_sources Murel SOURCES)
list (FILTER murel_sources INCLUDE REGEX "/dsp/")
set_source_files_properties (${murel_sources} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
# It asks the framework's header for its X11 declarations, which the shared
# precompiled copy was made without.
set_source_files_properties (${murel_plugin_dir}/standalone/KelDesktopScale.cpp PROPERTIES SKIP_PRECOMPILE_HEADERS ON)

# Includes name their folder: "dsp/KelGate.h", "state/KelXmlGate.h", "gui/...", "standalone/...".
target_include_directories (Murel PUBLIC "${murel_plugin_dir}")

murel_use_juce_config (Murel PUBLIC)

target_compile_definitions (Murel
    PUBLIC
        # Some JUCE packages drop the LV2URI argument; the wrapper reads this macro first.
        JucePlugin_LV2URI="${MUREL_LV2_URI}"
        MUREL_MAKER_URL="${MUREL_MAKER_URL}"
        JUCE_VST3_CAN_REPLACE_VST2=0)

# Outside XML (state blobs, settings files) is read by expat before the framework sees it.
find_package (EXPAT REQUIRED)

target_link_libraries (Murel
    PRIVATE
        EXPAT::EXPAT
        MurelBinaryData
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_audio_basics
        juce::juce_audio_processors
        juce::juce_audio_plugin_client
        juce::juce_dsp
        # The Standalone app's devices and settings window and the file renderer need these.
        juce::juce_audio_utils)

# Link-time optimisation for what ships. With GCC the shared code's objects
# carry both their optimiser input and ordinary code: the formats (and the
# benchmarks, which measure what ships) run link-time code generation over
# them, and every other program (tests, tools) links the ordinary code. Each
# of those links would otherwise repeat a whole-program optimisation of the
# framework, minutes of processor time apiece. Other compilers take the
# framework's own flags, everywhere; MinGW builds no LTO at all, and neither
# does a build with MUREL_LINK_TIME_OPTIMISATION off (CI's JUCE 8 build, which
# is there for the framework, not for what ships).
if (MUREL_LINK_TIME_OPTIMISATION AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT MINGW)
    # GCC's linker plugin optimises the objects' optimiser input at link
    # time unless told not to, even where they also hold ordinary code.
    target_compile_options (Murel PRIVATE "$<$<CONFIG:Release>:-flto;-ffat-lto-objects>")
    target_link_options (Murel
        INTERFACE "$<$<CONFIG:Release>:$<IF:$<BOOL:$<TARGET_PROPERTY:MUREL_LINK_OPTIMISED>>,-flto=auto,-fno-lto>>")
elseif (MUREL_LINK_TIME_OPTIMISATION)
    target_link_libraries (Murel PUBLIC juce::juce_recommended_lto_flags)
endif()

# A program that links the shared code with link-time optimisation.
function (murel_link_optimised target)
    set_target_properties (${target} PROPERTIES MUREL_LINK_OPTIMISED ON)
endfunction()

foreach (format IN LISTS MUREL_FORMATS)
    murel_link_optimised (Murel_${format})
endforeach()

# Everything that links the shared code (tests, benchmarks, tools) sees the same
# headers and configuration as the plug-in formats do.
add_library (MurelShared INTERFACE)
target_link_libraries (MurelShared INTERFACE Murel MurelBinaryData)
target_include_directories (MurelShared INTERFACE $<TARGET_PROPERTY:Murel,INCLUDE_DIRECTORIES>)
target_compile_definitions (MurelShared INTERFACE $<TARGET_PROPERTY:Murel,COMPILE_DEFINITIONS>)
target_compile_options (MurelShared INTERFACE $<TARGET_PROPERTY:Murel,COMPILE_OPTIONS>)
