// PictureArea: where a picture is drawn in its cell. The picture keeps its proportions: it is
// scaled to the largest rectangle of its own width-to-height ratio that fits the cell, centred,
// and the rest of the cell (the bars above and below, or left and right) stays black.
#pragma once

struct PictureArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The area of a pictureWidth x pictureHeight picture in an outputWidth x outputHeight cell (all
// in pixels). The whole cell when either size is not positive.
PictureArea letterboxArea(int outputWidth, int outputHeight, int pictureWidth, int pictureHeight);
