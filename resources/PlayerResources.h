// Registration of the player's compiled-in resources (stylesheet, pictures, icon).
#pragma once

// Makes ":/qss/...", ":/image/..." and ":/VexaPlayerV6.ico" available. Needed because the
// resources live in a static library; safe to call more than once.
void initPlayerResources();
