// Draws the program's icon set into PNG files.
//
//   icongen <output directory>
//
// Every picture is painted here from simple shapes on a transparent
// background, in colours that match the style sheet: grey glyphs for the
// ordinary buttons, white ones for the blue primary and close buttons, red
// for deleting and alerts, blue for the current tab, green and grey for the
// connection marks. Shapes sit on whole pixels wherever they can, so the
// small sizes stay sharp; every picture also gets a twice-as-large copy for
// screens scaled to 200 %.

#include <QtCore/QDir>
#include <QtCore/QTextStream>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QTransform>

#include <cmath>
#include <functional>

namespace {

using Glyph = std::function<void(QPainter&, const QColor&)>;

// State colours of the three kinds of pictures.
struct StateColour
{
    // Becomes the file name's ending after an underscore, so "add" with "hover" gives
    // add_hover.png. It is read as Latin-1, and whoever loads the pictures has to ask for the same
    // word.
    const char* state;
    QColor colour;
};

// Ordinary (transparent) buttons: grey text that darkens on hover and turns
// blue while pressed.
const QList<StateColour> kPlainButton = {
    {"default", QColor("#606060")},
    {"pressed", QColor("#1072F8")},
    {"hover", QColor("#2C2C2C")},
    {"disabled", QColor("#C4C4C4")},
};

// Primary buttons on the blue gradient: white glyphs.
const QList<StateColour> kWriteButton = {
    {"default", QColor("#FFFFFF")},
    {"pressed", QColor("#F2FAFF")},
    {"hover", QColor("#EEF9FF")},
    {"disabled", QColor("#B0CCE3")},
};

// The square red row-delete button.
const QList<StateColour> kDeleteButton = {
    {"default", QColor("#B71C1C")},
    {"pressed", QColor("#8C1010")},
    {"hover", QColor("#D32F2F")},
    {"disabled", QColor("#D9A9A9")},
};

// Tabs: the text colours of the tab bar, blue for the current tab.
const QList<StateColour> kTab = {
    {"default", QColor("#6B6B6B")},
    {"selected", QColor("#0B67FF")},
    {"hover", QColor("#262626")},
};

// A stroke spreads half its width to each side of the path, so a width of 2 along y = 8 covers 7
// to 9. Glyphs have to leave that margin to the picture's edge or the line is cut off.
QPen StrokePen(const QColor& c, qreal width, Qt::PenCapStyle cap = Qt::RoundCap,
               Qt::PenJoinStyle join = Qt::RoundJoin)
{
    QPen pen(c, width);
    pen.setCapStyle(cap);
    pen.setJoinStyle(join);
    return pen;
}

// Clear mode sets the covered pixels to fully transparent, where filling with a transparent colour
// in the normal mode would change nothing. The previous mode is put back, since any later drawing
// with the same painter would otherwise erase too.
void Clear(QPainter& p, const QRectF& r)
{
    const auto mode = p.compositionMode();
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillRect(r, Qt::transparent);
    p.setCompositionMode(mode);
}

void ClearPath(QPainter& p, const QPainterPath& path)
{
    const auto mode = p.compositionMode();
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillPath(path, Qt::black);
    p.setCompositionMode(mode);
}

// ---- 16-pixel button glyphs -------------------------------------------

void DrawAdd(QPainter& p, const QColor& c)
{
    // On the 16-unit grid both bars are centred on 8: this one spans 2 to 14 across and 7 to 9
    // down. The colours are opaque, so the square where the bars cross looks no different from the
    // rest.
    p.fillRect(QRect(2, 7, 12, 2), c);
    p.fillRect(QRect(7, 2, 2, 12), c);
}

// Arrow down into a tray: settings come from the instrument.
void DrawRead(QPainter& p, const QColor& c)
{
    p.fillRect(QRect(7, 1, 2, 8), c);
    QPainterPath head;
    head.moveTo(4, 6);
    head.lineTo(8, 10);
    head.lineTo(12, 6);
    // The mitred tip reaches about 1.4 units below the corner at y = 10, to roughly 11.4. The tray
    // floor starts at 13, so a gap stays between arrow and tray. Square caps lengthen both arms by
    // one unit.
    p.strokePath(head, StrokePen(c, 2, Qt::SquareCap, Qt::MiterJoin));
    p.fillRect(QRect(1, 10, 2, 5), c);
    p.fillRect(QRect(13, 10, 2, 5), c);
    p.fillRect(QRect(1, 13, 14, 2), c);
}

// A disk with its shutter and label.
void DrawSave(QPainter& p, const QColor& c)
{
    QPainterPath outline;
    outline.moveTo(2, 2);
    outline.lineTo(11, 2);
    outline.lineTo(14, 5);
    outline.lineTo(14, 14);
    outline.lineTo(2, 14);
    outline.closeSubpath();
    QPainterPath inner;
    inner.moveTo(4, 4);
    inner.lineTo(10.2, 4);
    inner.lineTo(12, 5.8);
    inner.lineTo(12, 12);
    inner.lineTo(4, 12);
    inner.closeSubpath();
    // Subtracting the inner outline leaves a frame two units wide. The cut corner keeps that width
    // as well: the slanted edges lie on x - y = 9 and x - y = 6.2, which is 2.8 / 1.41, or about 2
    // units apart. The shutter and label are then filled inside the opening.
    p.fillPath(outline.subtracted(inner), c);
    p.fillRect(QRect(5, 4, 5, 3), c);
    p.fillRect(QRect(5, 9, 6, 3), c);
}

// A mains plug.
void DrawConnect(QPainter& p, const QColor& c)
{
    p.fillRect(QRect(5, 1, 2, 4), c);
    p.fillRect(QRect(9, 1, 2, 4), c);
    QPainterPath body;
    body.addRoundedRect(QRectF(3, 5, 10, 5), 1.5, 1.5);
    body.moveTo(4, 9);
    body.lineTo(12, 9);
    body.lineTo(9.5, 12);
    body.lineTo(6.5, 12);
    body.closeSubpath();
    p.fillPath(body.simplified(), c);
    p.fillRect(QRect(7, 11, 2, 4), c);
}

// A waste bin with two slots.
void DrawDelete(QPainter& p, const QColor& c)
{
    p.fillRect(QRect(6, 1, 4, 2), c);
    p.fillRect(QRect(2, 3, 12, 2), c);
    QPainterPath bin;
    bin.moveTo(3.5, 6);
    bin.lineTo(12.5, 6);
    bin.lineTo(11.6, 14);
    bin.quadTo(11.5, 15, 10.5, 15);
    bin.lineTo(5.5, 15);
    bin.quadTo(4.5, 15, 4.4, 14);
    bin.closeSubpath();
    p.fillPath(bin, c);
    // The slots have to be cut after the bin is filled, or the fill would cover them. They become
    // real holes that show whatever button colour lies behind. Spanning 6 to 7 and 9 to 10, they
    // sit evenly around the centre line at 8.
    Clear(p, QRect(6, 8, 1, 5));
    Clear(p, QRect(9, 8, 1, 5));
}

// Y grows downwards, so the upward chevron has its tip at the smaller value, 6, and its ends at
// 10. Both directions fill the same box, so swapping one picture for the other does not shift it.
void DrawChevron(QPainter& p, const QColor& c, bool up)
{
    QPainterPath path;
    if (up) {
        path.moveTo(4, 10);
        path.lineTo(8, 6);
        path.lineTo(12, 10);
    } else {
        path.moveTo(4, 6);
        path.lineTo(8, 10);
        path.lineTo(12, 6);
    }
    p.strokePath(path, StrokePen(c, 1.8));
}

// A nine-pin serial connector.
void DrawModbus(QPainter& p, const QColor& c)
{
    QPainterPath shell;
    shell.moveTo(1, 3);
    shell.lineTo(15, 3);
    shell.lineTo(13, 13);
    shell.lineTo(3, 13);
    shell.closeSubpath();
    QPainterPath inner;
    inner.moveTo(3.4, 4.6);
    inner.lineTo(12.6, 4.6);
    inner.lineTo(11.4, 11.4);
    inner.lineTo(4.6, 11.4);
    inner.closeSubpath();
    p.fillPath(shell.subtracted(inner), c);
    // The pins use the same colour as the shell and are visible only because they lie in the
    // opening cut out above. The lower pair sits between the columns of the upper three.
    p.fillRect(QRect(4, 6, 2, 2), c);
    p.fillRect(QRect(7, 6, 2, 2), c);
    p.fillRect(QRect(10, 6, 2, 2), c);
    p.fillRect(QRect(5, 9, 2, 2), c);
    p.fillRect(QRect(9, 9, 2, 2), c);
}

// Three linked network nodes.
void DrawTcpip(QPainter& p, const QColor& c)
{
    // The boxes and lines touch or overlap on whole units, so no seam shows between them: the stem
    // runs from the upper box at y = 5 into the crossbar at 7, and the side lines end at 11, where
    // the lower boxes begin.
    p.fillRect(QRect(5, 1, 6, 4), c);
    p.fillRect(QRect(7, 5, 2, 3), c);
    p.fillRect(QRect(2, 7, 12, 2), c);
    p.fillRect(QRect(2, 9, 2, 2), c);
    p.fillRect(QRect(12, 9, 2, 2), c);
    p.fillRect(QRect(0, 11, 6, 4), c);
    p.fillRect(QRect(10, 11, 6, 4), c);
}

// ---- 32-pixel tab glyphs ------------------------------------------------

void DrawThermometer(QPainter& p, const QColor& c)
{
    QPainterPath outer;
    outer.addRoundedRect(QRectF(11, 2, 10, 20), 5, 5);
    outer.addEllipse(QPointF(16, 23.5), 7, 7);
    outer = outer.simplified();
    QPainterPath inner;
    inner.addRoundedRect(QRectF(13.5, 4.5, 5, 18), 2.5, 2.5);
    inner.addEllipse(QPointF(16, 23.5), 4.5, 4.5);
    inner = inner.simplified();
    p.fillPath(outer.subtracted(inner), c);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(16, 23.5), 3, 3);
    // The column is 2.5 wide inside a bore of 5, which leaves a gap of 1.25 on either side, from
    // 13.5 to 14.75 on the left. Without that gap the column and the glass would run together, as
    // both have one colour.
    p.fillRect(QRectF(14.75, 10, 2.5, 12), c);
    for (int y : {6, 11, 16})
        p.fillRect(QRect(23, y, 5, 2), c);
}

// A display with a pulse trace.
void DrawMonitor(QPainter& p, const QColor& c)
{
    QPainterPath screen;
    screen.addRoundedRect(QRectF(2, 4, 28, 20), 3.5, 3.5);
    QPainterPath glass;
    glass.addRoundedRect(QRectF(4.5, 6.5, 23, 15), 1.5, 1.5);
    p.fillPath(screen.subtracted(glass), c);
    // The stand starts at 24, where the screen ends (4 + 20), and runs to 27, half a unit into the
    // base that starts at 26.5, so the three parts join without a slit.
    p.fillRect(QRect(14, 24, 4, 3), c);
    QPainterPath base;
    base.addRoundedRect(QRectF(9, 26.5, 14, 3), 1.5, 1.5);
    p.fillPath(base, c);
    QPainterPath pulse;
    pulse.moveTo(7, 15);
    pulse.lineTo(11.5, 15);
    pulse.lineTo(14, 10);
    pulse.lineTo(17.5, 19.5);
    pulse.lineTo(20, 14.5);
    pulse.lineTo(25, 14.5);
    // With its round caps the trace reaches from 5.9 to 26.1, while the glass spans 4.5 to 27.5.
    // The 1.4 units left at each end keep it from merging with the frame.
    p.strokePath(pulse, StrokePen(c, 2.2));
}

// A cog wheel with eight teeth.
void DrawSettings(QPainter& p, const QColor& c)
{
    QPainterPath gear;
    gear.addEllipse(QPointF(16, 16), 11, 11);
    for (int i = 0; i < 8; ++i) {
        QPainterPath tooth;
        tooth.addRoundedRect(QRectF(-3.2, -15, 6.4, 6), 1, 1);
        // The tooth is built around the origin, pointing up. QTransform applies the last operation
        // first, so the tooth is turned about the origin and only then moved to the centre at (16,
        // 16). The added 22.5 degrees puts a gap, not a tooth, at the very top.
        QTransform t;
        t.translate(16, 16);
        t.rotate(i * 45.0 + 22.5);
        gear.addPath(t.map(tooth));
    }
    gear = gear.simplified();
    QPainterPath hole;
    hole.addEllipse(QPointF(16, 16), 5, 5);
    p.fillPath(gear.subtracted(hole), c);
}

// Rows of instruments.
void DrawDevicesList(QPainter& p, const QColor& c)
{
    for (int y : {4, 13, 22}) {
        QPainterPath mark;
        mark.addRoundedRect(QRectF(2, y, 7, 7), 1.5, 1.5);
        p.fillPath(mark, c);
        QPainterPath bar;
        // The offset of 2 centres the bar, 3 high, on its mark, 7 high: 2 + 3 + 2. Rows start 9
        // units apart, leaving 2 units between marks.
        bar.addRoundedRect(QRectF(12, y + 2, 18, 3), 1.5, 1.5);
        p.fillPath(bar, c);
    }
}

// ---- single pictures ----------------------------------------------------

void DrawInfo(QPainter& p)
{
    // A new painter has a thin black pen, which would outline each shape drawn with the brush, so
    // it is switched off first.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#1072F8"));
    p.drawEllipse(QPointF(16, 16), 14, 14);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(16, 9.5), 2.2, 2.2);
    p.drawRoundedRect(QRectF(14.2, 13.5, 3.6, 11), 1.5, 1.5);
}

// Coordinates are on a 24-unit grid. Stroking the triangle in its own fill colour with round joins
// rounds the corners and grows it by 1.25 on each side, so the base reaches 21.75. The pen is then
// dropped, or the white mark would get a red rim.
void DrawAlert(QPainter& p)
{
    QPainterPath triangle;
    triangle.moveTo(12, 2.5);
    triangle.lineTo(22, 20.5);
    triangle.lineTo(2, 20.5);
    triangle.closeSubpath();
    const QColor red("#D32F2F");
    p.setPen(StrokePen(red, 2.5));
    p.setBrush(red);
    p.drawPath(triangle);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(10.9, 8, 2.2, 7.5), 1.1, 1.1);
    p.drawEllipse(QPointF(12, 17.6), 1.3, 1.3);
}

// The program's own mark: a hexagonal nut around a sensing point.
void DrawLogo(QPainter& p)
{
    QPainterPath hex;
    for (int i = 0; i < 6; ++i) {
        // Starting at -90 degrees puts a corner at the top: i = 0 gives (12, 1.5) and i = 1 about
        // (21.1, 6.75). The loop draws five edges, and closing the path adds the sixth.
        const double a = (60.0 * i - 90.0) * M_PI / 180.0;
        const QPointF pt(12 + 10.5 * std::cos(a), 12 + 10.5 * std::sin(a));
        if (i == 0)
            hex.moveTo(pt);
        else
            hex.lineTo(pt);
    }
    hex.closeSubpath();
    p.strokePath(hex, StrokePen(Qt::white, 2.2));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(12, 12), 3.6, 3.6);
}

// The faint halo goes first and the solid dot over it, leaving a ring 4 units wide (11 - 7). An
// alpha of 60 out of 255 lets about three quarters of the background through. Needs the 32-unit
// grid.
void DrawDot(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    QColor halo = c;
    halo.setAlpha(60);
    p.setBrush(halo);
    p.drawEllipse(QPointF(16, 16), 11, 11);
    p.setBrush(c);
    p.drawEllipse(QPointF(16, 16), 7, 7);
}

enum class CloseLook { Plain, Hover, Pressed };

// The header's close cross, white on the blue header.
void DrawClose(QPainter& p, CloseLook look)
{
    p.setPen(Qt::NoPen);
    // The plain look gets no disc at all. The other two tint the background through a low alpha,
    // about 22 % white for hover and 24 % dark blue for pressed, so they suit whatever blue lies
    // underneath.
    if (look == CloseLook::Hover) {
        p.setBrush(QColor(255, 255, 255, 56));
        p.drawEllipse(QPointF(12, 12), 11, 11);
    } else if (look == CloseLook::Pressed) {
        p.setBrush(QColor(0, 30, 110, 60));
        p.drawEllipse(QPointF(12, 12), 11, 11);
    }
    const QColor cross = look == CloseLook::Pressed ? QColor("#D6ECFF") : QColor(Qt::white);
    QPainterPath x;
    x.moveTo(7.5, 7.5);
    x.lineTo(16.5, 16.5);
    // A second move starts a separate stroke. A line here would join the two diagonals along the
    // right-hand side.
    x.moveTo(16.5, 7.5);
    x.lineTo(7.5, 16.5);
    p.strokePath(x, StrokePen(cross, 2.2));
}

// ---- writing --------------------------------------------------------------

class Writer
{
public:
    explicit Writer(const QDir& dir) : dir(dir) {}

    // Each picture is stored at its size and, as name@2x.png, at twice its
    // size, which Qt picks by itself on high-density screens.
    void Write(const QString& name, int size, const std::function<void(QPainter&)>& paint)
    {
        // The same function paints both files, one call after the other, so it must not keep
        // anything from the first call. A failed first file does not stop the second.
        Save(name + QStringLiteral(".png"), size, 1, paint);
        Save(name + QStringLiteral("@2x.png"), size, 2, paint);
    }

    void Save(const QString& fileName, int size, int scale, const std::function<void(QPainter&)>& paint)
    {
        QImage image(size * scale, size * scale, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is converted and saved, since an
            // image should not be read while a painter is still active on it.
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            // Scaling the painter lets a glyph keep one set of coordinates. With size 16 and scale
            // 2 the image is 32 pixels wide, and a bar from 7 to 9 covers pixels 14 to 17, redrawn
            // sharply rather than enlarged.
            p.scale(scale, scale);
            paint(p);
        }
        const QString file = dir.filePath(fileName);
        if (!image.convertToFormat(QImage::Format_ARGB32).save(file, "PNG")) {
            QTextStream(stderr) << "cannot write " << file << '\n';
            // The run goes on after a failure, so one run names all the files that could not be
            // written. The flag is never reset, and main turns it into the exit code.
            failed = true;
            return;
        }
        ++written;
    }

    void WriteStates(const QString& name, int size, const QList<StateColour>& states, const Glyph& glyph)
    {
        // Each state repaints the same shape in another colour: four states give four pictures and
        // eight files. The lambda may capture by reference because Write finishes calling it
        // before it returns.
        for (const StateColour& s : states)
            Write(name + '_' + QLatin1String(s.state), size, [&](QPainter& p) { glyph(p, s.colour); });
    }

    QDir dir;
    int written = 0;
    bool failed = false;
};

} // namespace

int main(int argc, char** argv)
{
    // Painting into images needs no application object and no display.
    if (argc != 2) {
        QTextStream(stderr) << "usage: icongen <output directory>\n";
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    // Creates the directory itself with any missing parents, and also succeeds when it already
    // exists.
    if (!dir.mkpath(QStringLiteral("."))) {
        QTextStream(stderr) << "cannot create " << dir.path() << '\n';
        return 1;
    }

    Writer w(dir);
    // The size given here has to match the grid the glyph was drawn for, 16, 24 or 32, or the
    // shape is cut off or fills only a corner. The gallery program builds its resource paths from
    // these same names and states.
    w.WriteStates(QStringLiteral("add"), 16, kPlainButton, DrawAdd);
    w.WriteStates(QStringLiteral("read"), 16, kPlainButton, DrawRead);
    w.WriteStates(QStringLiteral("connect"), 16, kWriteButton, DrawConnect);
    w.WriteStates(QStringLiteral("save"), 16, kWriteButton, DrawSave);
    w.WriteStates(QStringLiteral("delete"), 16, kDeleteButton, DrawDelete);

    w.Write(QStringLiteral("close_default"), 24, [](QPainter& p) { DrawClose(p, CloseLook::Plain); });
    w.Write(QStringLiteral("close_hover"), 24, [](QPainter& p) { DrawClose(p, CloseLook::Hover); });
    w.Write(QStringLiteral("close_pressed"), 24, [](QPainter& p) { DrawClose(p, CloseLook::Pressed); });

    w.WriteStates(QStringLiteral("modbus"), 16, kTab, DrawModbus);
    w.WriteStates(QStringLiteral("tcpip"), 16, kTab, DrawTcpip);
    w.WriteStates(QStringLiteral("thermometer"), 32, kTab, DrawThermometer);
    w.WriteStates(QStringLiteral("monitor"), 32, kTab, DrawMonitor);
    w.WriteStates(QStringLiteral("settings"), 32, kTab, DrawSettings);
    w.WriteStates(QStringLiteral("deviceslist"), 32, kTab, DrawDevicesList);

    const QColor chevron("#606060");
    w.Write(QStringLiteral("chevron-up"), 16, [&](QPainter& p) { DrawChevron(p, chevron, true); });
    w.Write(QStringLiteral("chevron-down"), 16, [&](QPainter& p) { DrawChevron(p, chevron, false); });
    w.Write(QStringLiteral("info"), 32, DrawInfo);
    w.Write(QStringLiteral("alert"), 24, DrawAlert);
    w.Write(QStringLiteral("logo_white"), 24, DrawLogo);
    w.Write(QStringLiteral("online"), 32, [](QPainter& p) { DrawDot(p, QColor("#2EA043")); });
    w.Write(QStringLiteral("offline"), 32, [](QPainter& p) { DrawDot(p, QColor("#9E9E9E")); });

    // Counts files, not icons. The calls above make 48 icons (20 button, 3 close, 18 tab and 7
    // single ones), so a run without failures reports 96.
    QTextStream(stdout) << w.written << " pictures written to " << dir.path() << '\n';
    return w.failed ? 1 : 0;
}
