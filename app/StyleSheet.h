// The player's dark look: the stylesheet resource and the palette taken from it.
#pragma once

// Applies ":/qss/psblack.css" to the application: the palette built from the colour that its
// first rule names, then the whole text as the stylesheet. Without the resource nothing changes.
void loadStyleSheet();
