// The JavaScript function library of the Baidu map page and the page's fixed parts that follow
// it: fixed markers, drawing tool, fixed overlays and route.
#pragma once

#include <QString>
#include <QStringList>

// The library's lines, every API class written with flag ("BMap" or "BMapGL"; the curve line
// with flag + "Lib"), except the point of centerPoint, which is always a BMap.Point.
// spriteAddress and foxAddress are the provider's numbered marker sprite and animated sample.
QStringList baiduFunctionLibrary(const QString& flag, const QString& spriteAddress,
                                 const QString& foxAddress);

// Lines of the drawing tool and its clearAll function.
QStringList baiduDrawingTool(const QString& flag);
