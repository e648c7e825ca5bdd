#pragma once

class UIResponder;

// The windows keep their first responder as a plain pointer; a view or controller that goes
// away calls this from its destructor, so no window keeps it as first responder after it.
// Main thread.
void forgetDestroyedResponder(const UIResponder& responder);
