/*
 * Starts the button with an empty hotspot view, so the pointer is set from construction.
 */
#include "app/controls/MIDIButton.hpp"

MIDIButton::MIDIButton() : hotspotView_(UIView::create(CGRect())) {}
