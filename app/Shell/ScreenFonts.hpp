#pragma once

// Loads the screens' font configuration (the faces they ask for by name) over the one
// fontconfig already has, before any text is laid out. Idempotent. Main thread.
void useScreenFonts();
