# The artwork and typeface the editor draws, compiled into the binary so that
# nothing is read from disk at run time. The SVGs are produced by
# tools/artwork/generate.sh.
set (MUREL_RESOURCE_FILES
    resources/SpaceGrotesk.ttf
    resources/murel-bg-black-back.svg
    resources/murel-bg-black.svg
    resources/murel-bg-white-back.svg
    resources/murel-bg-white.svg
    resources/murel-buymeacoffeen.svg
    resources/murel-ico-dark.svg
    resources/murel-ico-hamb.svg
    resources/murel-ico-light.svg
    resources/murel-ico-x.svg
    resources/murel-ico-tarvo.svg)

list (TRANSFORM MUREL_RESOURCE_FILES PREPEND "${PROJECT_SOURCE_DIR}/")

juce_add_binary_data (MurelBinaryData
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES ${MUREL_RESOURCE_FILES})

set_target_properties (MurelBinaryData PROPERTIES POSITION_INDEPENDENT_CODE ON)
