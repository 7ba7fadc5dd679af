// Vector drawings of the player's pictures with QPainter. Button strips hold four 28 x 28 frames:
// normal, hover, pressed (or checked) and disabled.
#include "resources/generator/PictureGenerator.h"

#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtEndian>

#include <functional>

namespace {

// Paints the player's pictures in memory and returns each with its relative path, or as bytes in
// the case of the icon file. Glyph functions build outlines in the coordinates of one 28 x 28
// frame; the sprite table pairs them with names, and spriteStrip paints each outline once per
// button state through drawFrame. Check boxes, radio buttons, arrows and branch marks go through
// smallPicture instead, while the window icon and the car set up their own painters. The only
// shared state is the constant palette and the sprite table, so the public functions can be called
// in any order.
constexpr int kFrame = 28;
// Goes with the cases in drawFrame: a frame number without a case there is drawn like the normal
// state.
constexpr int kFramesPerStrip = 4;

const QColor kText(0xDC, 0xDC, 0xDC);
const QColor kAccent(0x00, 0xBB, 0x9E);
const QColor kAccentDark(0x00, 0x96, 0x7E);
const QColor kDisabled(0x6E, 0x6E, 0x6E);
const QColor kHoverBack(0x58, 0x58, 0x58);
const QColor kPressedBack(0x2A, 0x2A, 0x2A);
const QColor kBorder(0x24, 0x24, 0x24);
const QColor kBoxFill(0x33, 0x33, 0x33);
const QColor kBoxEdge(0x78, 0x78, 0x78);

using Glyph = std::function<QPainterPath()>;

// addPolygon leaves the outline open, so closeSubpath adds the edge from the last point back to
// the first.
QPainterPath polygonPath(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QVector<QPointF>(points)));
    path.closeSubpath();
    return path;
}

QPainterPath roundedRect(qreal x, qreal y, qreal w, qreal h, qreal r)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
    return path;
}

QPainterPath circle(qreal cx, qreal cy, qreal r)
{
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), r, r);
    return path;
}

// A stroke of the given width along a polyline, as a fillable outline with round ends.
QPainterPath strokeOf(std::initializer_list<QPointF> points, qreal width)
{
    QPainterPath line;
    // The first point is read before the loop, so the list must not be empty.
    auto it = points.begin();
    line.moveTo(*it);
    for (++it; it != points.end(); ++it)
        line.lineTo(*it);
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    // The stroker's outline can overlap itself at corners, and a path's default odd-even fill
    // would leave holes there; simplified merges the overlaps.
    return stroker.createStroke(line).simplified();
}

// The corners average to x = (10.5 + 21 + 10.5) / 3 = 14, so the triangle's centre of mass sits in
// the middle of the frame.
QPainterPath playGlyph()
{
    return polygonPath({{10.5, 7.5}, {21, 14}, {10.5, 20.5}});
}

// The bars cover x 8.5 to 12.5 and 15.5 to 19.5, leaving a gap of 3 centred on 14.
QPainterPath pauseGlyph()
{
    return roundedRect(8.5, 7.5, 4, 13, 1).united(roundedRect(15.5, 7.5, 4, 13, 1));
}

QPainterPath stopGlyph()
{
    return roundedRect(8.5, 8.5, 11, 11, 1.5);
}

QPainterPath prevGlyph()
{
    return roundedRect(7.5, 8, 2.5, 12, 1).united(polygonPath({{20.5, 8}, {20.5, 20}, {11, 14}}));
}

// The mirror image of prevGlyph about x = 14: each x becomes 28 - x, so the tip at 11 moves to 17.
// Change both together to keep the pair matched.
QPainterPath nextGlyph()
{
    return roundedRect(18, 8, 2.5, 12, 1).united(polygonPath({{7.5, 8}, {7.5, 20}, {17, 14}}));
}

// A frame back: a triangle pointing left against a thin bar on its right.
QPainterPath framePrevGlyph()
{
    return polygonPath({{16.5, 8}, {16.5, 20}, {8, 14}}).united(roundedRect(18.5, 8, 2.5, 12, 1));
}

// A frame on: a thin bar, then a triangle pointing right.
QPainterPath frameNextGlyph()
{
    return roundedRect(7, 8, 2.5, 12, 1).united(polygonPath({{11.5, 8}, {11.5, 20}, {20, 14}}));
}

QPainterPath captureGlyph()
{
    const QPainterPath body = roundedRect(5, 9.5, 18, 12, 2).united(roundedRect(10, 7, 8, 4, 1));
    // The order matters: the hole of radius 4.2 is cut first and the disc of radius 2.4 put back
    // after, which leaves a see-through ring 1.8 wide. Adding the disc before the cut would lose
    // it.
    return body.subtracted(circle(14, 15.5, 4.2)).united(circle(14, 15.5, 2.4));
}

// Four separate corner strokes, each running through its corner point with arms 4.5 long; the
// corners lie at 7 and 21, evenly about 14.
QPainterPath fullScreenGlyph()
{
    const qreal w = 2.2;
    QPainterPath path = strokeOf({{7, 11.5}, {7, 7}, {11.5, 7}}, w);
    path = path.united(strokeOf({{16.5, 7}, {21, 7}, {21, 11.5}}, w));
    path = path.united(strokeOf({{21, 16.5}, {21, 21}, {16.5, 21}}, w));
    return path.united(strokeOf({{11.5, 21}, {7, 21}, {7, 16.5}}, w));
}

// The bars are 4.8 apart with centres at y 9.2, 14 and 18.8; a radius of half the height makes
// their ends fully round.
QPainterPath optionGlyph()
{
    return roundedRect(7, 8, 14, 2.4, 1.2)
        .united(roundedRect(7, 12.8, 14, 2.4, 1.2))
        .united(roundedRect(7, 17.6, 14, 2.4, 1.2));
}

struct Sprite {
    const char* name;
    Glyph glyph;
};

// Built on the first call and kept. The order here is the order of spriteNames and of the strips
// in generatePictures, and each name becomes part of a file name, such as image/btn_play.png.
const std::vector<Sprite>& sprites()
{
    static const std::vector<Sprite> all = {
        {"prev", prevGlyph},           {"play", playGlyph},     {"pause", pauseGlyph},
        {"stop", stopGlyph},           {"next", nextGlyph},     {"capture", captureGlyph},
        {"fullscr", fullScreenGlyph},  {"option", optionGlyph}, {"frameprev", framePrevGlyph},
        {"framenext", frameNextGlyph},
    };
    return all;
}

QImage transparentImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so without the fill the areas not painted would show
    // garbage.
    image.fill(Qt::transparent);
    return image;
}

// One frame of a strip: the state's round backdrop and the glyph in the state's colour.
void drawFrame(QPainter& painter, int frame, const QPainterPath& glyph)
{
    // Paired with the restore below, so that neither the shift nor the pen and brush carry over to
    // the next frame. Without it the shifts would add up: frame 2 would land at 28 + 56 = 84
    // instead of 56.
    painter.save();
    painter.translate(frame * kFrame, 0);
    painter.setPen(Qt::NoPen);
    QColor glyphColour = kText;
    switch (frame) {
    case 1:  // hover: a lifted disc and the accent colour
        painter.setBrush(kHoverBack);
        // The disc reaches from 0.5 to 27.5, so it stays inside its own frame and does not spill
        // into the neighbouring one.
        painter.drawEllipse(QPointF(14, 14), 13.5, 13.5);
        glyphColour = kAccent;
        break;
    case 2:  // pressed or checked: a sunken disc with an accent ring, the glyph one pixel down
        painter.setBrush(kPressedBack);
        painter.drawEllipse(QPointF(14, 14), 13.5, 13.5);
        painter.setPen(QPen(kAccentDark, 1.2));
        painter.setBrush(Qt::NoBrush);
        // With a pen 1.2 wide the ring covers radii 12 to 13.2, just inside the edge of the disc.
        painter.drawEllipse(QPointF(14, 14), 12.6, 12.6);
        painter.setPen(Qt::NoPen);
        // Comes after both ellipses, so that the glyph moves and the backdrop stays in place.
        painter.translate(0, 1);
        glyphColour = kAccent;
        break;
    case 3:
        glyphColour = kDisabled;
        break;
    // The normal frame has no backdrop, only the glyph in kText.
    default:
        break;
    }
    painter.setBrush(glyphColour);
    painter.drawPath(glyph);
    painter.restore();
}

QImage spriteStrip(const Glyph& glyph)
{
    QImage strip = transparentImage(kFrame * kFramesPerStrip, kFrame);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is the same in every state, so it is built once and reused for the four frames
    // of the 112 x 28 strip.
    const QPainterPath path = glyph();
    for (int frame = 0; frame < kFramesPerStrip; ++frame)
        drawFrame(painter, frame, path);
    return strip;
}

// A small square picture drawn by draw on an antialiased painter.
QImage smallPicture(int size, const std::function<void(QPainter&)>& draw)
{
    QImage image = transparentImage(size, size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return image;
}

// Checked and partial share the filled look and differ in the mark: a tick or a bar. If both are
// set, the tick wins.
QImage checkBox(bool checked, bool enabled, bool partial = false)
{
    return smallPicture(16, [=](QPainter& p) {
        const bool filled = checked || partial;
        p.setPen(QPen(filled ? (enabled ? kAccent : kDisabled) : (enabled ? kBoxEdge : kDisabled), 1));
        p.setBrush(filled ? (enabled ? kAccent : QColor(0x50, 0x50, 0x50)) : kBoxFill);
        // The half-pixel position puts the 1 pixel border on whole pixels, 1 to 2 and 14 to 15, so
        // antialiasing does not blur the straight edges.
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2.5, 2.5);
        const QColor mark = enabled ? QColor(0xFF, 0xFF, 0xFF) : QColor(0x90, 0x90, 0x90);
        p.setPen(Qt::NoPen);
        p.setBrush(mark);
        if (checked)
            p.drawPath(strokeOf({{4.5, 8.2}, {7, 10.8}, {11.8, 5.2}}, 2));
        else if (partial)
            p.drawRoundedRect(QRectF(4.5, 7, 7, 2), 1, 1);
    });
}

// Unlike a check box, the inside stays dark when checked; the state shows in the dot and, when
// enabled, in the accent ring.
QImage radioButton(bool checked, bool enabled)
{
    return smallPicture(16, [=](QPainter& p) {
        p.setPen(QPen(checked && enabled ? kAccent : (enabled ? kBoxEdge : kDisabled), 1.2));
        p.setBrush(kBoxFill);
        p.drawEllipse(QPointF(8, 8), 6.4, 6.4);
        if (checked) {
            p.setPen(Qt::NoPen);
            p.setBrush(enabled ? kAccent : kDisabled);
            p.drawEllipse(QPointF(8, 8), 3.4, 3.4);
        }
    });
}

// A chevron pointing along angle degrees (0 = right, 90 = down) in a square of size pixels.
QImage chevron(int size, qreal angle, const QColor& colour, qreal width)
{
    return smallPicture(size, [=](QPainter& p) {
        const qreal c = size / 2.0;
        // All measures but the stroke width scale with the size. For size 10, a is 2 and the
        // points are (-1.2, -2.4), (1.2, 0) and (-1.2, 2.4) about the centre.
        const qreal a = size * 0.2;
        p.translate(c, c);
        // Rotation follows the move to the centre, so the shape turns in place; as y grows
        // downwards, positive angles turn clockwise.
        p.rotate(angle);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPath(strokeOf({{-a * 0.6, -a * 1.2}, {a * 0.6, 0}, {-a * 0.6, a * 1.2}}, width));
    });
}

// A filled triangle pointing along angle degrees, for tree branches.
QImage branchTriangle(qreal angle)
{
    return smallPicture(12, [=](QPainter& p) {
        // Moves the origin to the middle of the 12 pixel square, because the triangle is given
        // around (0, 0) and must turn about that point.
        p.translate(6, 6);
        p.rotate(angle);
        p.setPen(Qt::NoPen);
        p.setBrush(kText);
        p.drawPath(polygonPath({{-2, -3.5}, {2.8, 0}, {-2, 3.5}}));
    });
}

// The sizes of the window icon's pictures.
const int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// The window icon: an accent tile with a lens ring and a play mark.
QImage iconImage(int size)
{
    QImage image = transparentImage(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything below is in units of a 256 x 256 drawing, pen widths included: at size 16 the
    // scale is 0.0625, so the pen of 6 becomes 0.375 pixels.
    p.scale(size / 256.0, size / 256.0);
    QLinearGradient tile(0, 0, 0, 256);
    tile.setColorAt(0, QColor(0x1F, 0xD6, 0xB8));
    tile.setColorAt(1, QColor(0x00, 0x7F, 0x6B));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 48, 48);
    // The light centre lies up and left of the lens centre at (128, 128). The farthest rim point
    // is about 18.9 + 88 = 106.9 away, so the radius of 110 spans the whole disc.
    QRadialGradient lens(QPointF(118, 112), 110);
    lens.setColorAt(0, QColor(0x4A, 0x4A, 0x4A));
    lens.setColorAt(1, QColor(0x1C, 0x1C, 0x1C));
    p.setBrush(lens);
    p.setPen(QPen(kBorder, 6));
    p.drawEllipse(QPointF(128, 128), 88, 88);
    // The fourth value is alpha, so this inner ring is translucent and the lens shows through.
    p.setPen(QPen(QColor(0xDC, 0xDC, 0xDC, 90), 4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(128, 128), 72, 72);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF2, 0xF2, 0xF2));
    p.drawPath(polygonPath({{108, 88}, {172, 128}, {108, 168}}));
    return image;
}

// The map's car: a red car seen from above, nose up, with a white outline so that it stands out
// on light and dark map tiles, a dark windscreen and rear window, and four wheels.
QImage carImage()
{
    constexpr int kSize = 50;
    QImage image = transparentImage(kSize, kSize);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x20, 0x20));
    // Wheels come first, so that the body covers their inner sides. The body with its outline
    // spans x 14 to 36 and the wheels 13 to 37, so one pixel of each wheel shows.
    for (const QPointF& wheel : {QPointF(13, 12), QPointF(33, 12), QPointF(13, 32), QPointF(33, 32)})
        p.drawRoundedRect(QRectF(wheel, QSizeF(4, 8)), 1.5, 1.5);
    // Runs across the car's width, x 15 to 35, with the lightest red in the middle, which makes
    // the roof look rounded.
    QLinearGradient body(15, 0, 35, 0);
    body.setColorAt(0, QColor(0xC6, 0x28, 0x28));
    body.setColorAt(0.5, QColor(0xEF, 0x45, 0x3A));
    body.setColorAt(1, QColor(0xC6, 0x28, 0x28));
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(15, 5, 20, 40), 7, 7);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2B, 0x3A, 0x4A));
    p.drawPath(polygonPath({{18, 17}, {32, 17}, {30, 23}, {20, 23}}));
    p.drawPath(polygonPath({{20, 35}, {30, 35}, {31, 39}, {19, 39}}));
    p.setBrush(QColor(0xFF, 0xF1, 0xA8));
    p.drawEllipse(QPointF(19.5, 8.5), 1.6, 1.6);
    p.drawEllipse(QPointF(30.5, 8.5), 1.6, 1.6);
    return image;
}

// The buffer writes straight into bytes, so the encoded picture is there once save returns.
QByteArray pngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Writes the low byte first whatever the host's byte order: 1 becomes 01 00. The length is passed
// explicitly because a zero byte would otherwise end the text.
void appendLe16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void appendLe32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

}  // namespace

// Reads the table only and draws nothing; the names come without the btn_ prefix or the extension.
std::vector<QString> spriteNames()
{
    std::vector<QString> names;
    for (const Sprite& sprite : sprites())
        names.push_back(QString::fromLatin1(sprite.name));
    return names;
}

std::vector<GeneratedPicture> generatePictures()
{
    std::vector<GeneratedPicture> pictures;
    for (const Sprite& sprite : sprites())
        pictures.push_back(
            {QStringLiteral("image/btn_%1.png").arg(QLatin1String(sprite.name)), spriteStrip(sprite.glyph)});
    const QString qss = QStringLiteral("qss/psblack/");
    pictures.push_back({qss + "checkbox_unchecked.png", checkBox(false, true)});
    pictures.push_back({qss + "checkbox_checked.png", checkBox(true, true)});
    // Partial is passed with checked false, since checked would draw the tick instead of the bar.
    pictures.push_back({qss + "checkbox_parcial.png", checkBox(false, true, true)});
    pictures.push_back({qss + "checkbox_unchecked_disable.png", checkBox(false, false)});
    pictures.push_back({qss + "checkbox_checked_disable.png", checkBox(true, false)});
    pictures.push_back({qss + "radiobutton_unchecked.png", radioButton(false, true)});
    pictures.push_back({qss + "radiobutton_checked.png", radioButton(true, true)});
    pictures.push_back({qss + "radiobutton_unchecked_disable.png", radioButton(false, false)});
    pictures.push_back({qss + "radiobutton_checked_disable.png", radioButton(true, false)});
    // The closed branch points right and the open one down, both from the same triangle.
    pictures.push_back({qss + "branch_close.png", branchTriangle(0)});
    pictures.push_back({qss + "branch_open.png", branchTriangle(90)});
    pictures.push_back({qss + "add_right.png", chevron(10, 0, kText, 1.6)});
    pictures.push_back({qss + "add_bottom.png", chevron(10, 90, kText, 1.6)});
    pictures.push_back({qss + "add_left.png", chevron(10, 180, kText, 1.6)});
    pictures.push_back({qss + "add_top.png", chevron(10, 270, kText, 1.6)});
    pictures.push_back({qss + "add_bottom_disable.png", chevron(10, 90, kDisabled, 1.6)});
    pictures.push_back({qss + "calendar_nextmonth.png", chevron(16, 0, kText, 2)});
    pictures.push_back({qss + "calendar_prevmonth.png", chevron(16, 180, kText, 2)});
    return pictures;
}

std::vector<GeneratedPicture> generateFilePictures()
{
    return {{QStringLiteral("map/car.png"), carImage()}};
}

// One picture for each icon size, in a folder named after it: size 48 goes under
// icons/hicolor/48x48/apps.
std::vector<GeneratedPicture> generateDesktopIcons()
{
    std::vector<GeneratedPicture> icons;
    for (int size : kIconSizes)
        icons.push_back(
            {QStringLiteral("icons/hicolor/%1x%1/apps/VexaPlayerV6.png").arg(size), iconImage(size)});
    return icons;
}

QByteArray generateIconFile()
{
    const auto& sizes = kIconSizes;
    constexpr int kHeaderBytes = 6;
    constexpr int kEntryBytes = 16;
    std::vector<QByteArray> images;
    // All pictures are encoded before anything is written, because each directory entry needs the
    // byte length of its picture and the offset that follows from the lengths before it.
    for (int size : sizes)
        images.push_back(pngBytes(iconImage(size)));

    QByteArray file;
    appendLe16(file, 0);  // reserved
    appendLe16(file, 1);  // an icon
    appendLe16(file, quint16(images.size()));
    // The first picture starts right after the header and the entries: with seven sizes, 6 + 16 *
    // 7 = 118.
    quint32 offset = kHeaderBytes + kEntryBytes * quint32(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        // images was filled in the order of sizes, so the same i names the same picture in both.
        const int size = sizes[i];
        file.append(char(size >= 256 ? 0 : size));  // 0 stands for 256
        file.append(char(size >= 256 ? 0 : size));
        file.append(char(0));  // no palette
        file.append(char(0));  // reserved
        appendLe16(file, 1);   // colour planes
        appendLe16(file, 32);  // bits per pixel
        appendLe32(file, quint32(images[i].size()));
        appendLe32(file, offset);
        // Moves on to where the next picture starts: if the first takes 500 bytes, the second is
        // at 118 + 500 = 618.
        offset += quint32(images[i].size());
    }
    // The pictures must follow in the order of their entries with nothing between them, or the
    // offsets written above would point to the wrong bytes.
    for (const QByteArray& image : images)
        file.append(image);
    return file;
}
