# The VST3 wrapper's edits whose anchors are JUCE 7.0.5's own.

# A state refused was reported as loaded (this version has two readers).
murel_edit (set-state-answer-memory REPLACE [==[
            if (! getHostType().isFruityLoops() && readFromMemoryStream (state))
                return kResultTrue;
]==] [==[
            if (! getHostType().isFruityLoops() && readFromMemoryStream (state))
                return stateTaken ? kResultTrue : kResultFalse; // Murel: a refused state is not loaded
]==])

murel_edit (set-state-answer-unknown REPLACE [==[
            if (readFromUnknownStream (state))
                return kResultTrue;
]==] [==[
            if (readFromUnknownStream (state))
                return stateTaken ? kResultTrue : kResultFalse; // Murel: a refused state is not loaded
]==])

# The base answered "not implemented", on which Ardour reads the values only
# on the restart (JUCE 8 answers kResultOk itself).
murel_edit (component-state-taken REPLACE [==[
        return Vst::EditController::setComponentState (stream);
]==] [==[
        Vst::EditController::setComponentState (stream);
        return kResultOk; // Murel: the values are taken, so the host reads them now
]==])
