// The view layer's X11 test helpers, built into this program too for the panels' X11 test.
#include "platform/uikit/X11TestSupport.cpp"
