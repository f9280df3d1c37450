# The LV2 wrapper's edits whose anchors are JUCE 8.0.6's own: none, the
# shared list (edits.cmake) fits this version as it stands.
