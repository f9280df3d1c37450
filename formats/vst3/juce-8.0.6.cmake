# The VST3 wrapper's edits whose anchors are JUCE 8.0.6's own.

# A state refused was reported as loaded (this version has three readers).
murel_edit (set-state-answer-vst2 REPLACE [==[
        if (seekToBeginningOfStream() && shouldTryToLoadVst2State() && readVst2State (state))
            return kResultTrue;
]==] [==[
        if (seekToBeginningOfStream() && shouldTryToLoadVst2State() && readVst2State (state))
            return stateTaken ? kResultTrue : kResultFalse; // Murel: a refused state is not loaded
]==])

murel_edit (set-state-answer-memory REPLACE [==[
        if (seekToBeginningOfStream() && ! detail::PluginUtilities::getHostType().isFruityLoops() && readFromMemoryStream (state))
            return kResultTrue;
]==] [==[
        if (seekToBeginningOfStream() && ! detail::PluginUtilities::getHostType().isFruityLoops() && readFromMemoryStream (state))
            return stateTaken ? kResultTrue : kResultFalse; // Murel: a refused state is not loaded
]==])

murel_edit (set-state-answer-unknown REPLACE [==[
        if (seekToBeginningOfStream() && readFromUnknownStream (state))
            return kResultTrue;
]==] [==[
        if (seekToBeginningOfStream() && readFromUnknownStream (state))
            return stateTaken ? kResultTrue : kResultFalse; // Murel: a refused state is not loaded
]==])
