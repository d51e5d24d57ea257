// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Build-time helper: writes the application icon as PNG at the sizes the icon theme and the
// window want:
//   icon_tool DRAWING.svg [PICTURE.xpm ...] SIZE OUT [SIZE OUT ...]
// At a picture's size that picture is written as it is: the 16-colour original at 32 x 32, and
// the small sizes drawn pixel by pixel. At the other sizes the drawing is drawn with each
// rectangle on whole pixels, so that its lines stay sharp where a plain scaling would smear them
// over two pixels. Only what the drawing uses is understood (rect with fill and stroke, polygon
// with fill, plain colours); anything else stops the build rather than drawing another icon.
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <vector>

namespace {

struct Shape {
    bool polygon = false;
    QRectF rect;  // a rectangle's box, its stroke centred on the box's edges
    QPolygonF points;
    QColor fill;
    QColor stroke;
    double strokeWidth = 0;
};

struct Drawing {
    double size = 0;  // the square view box's side
    std::vector<Shape> shapes;
};

double Number(const QXmlStreamAttributes& attributes, const char* name, double otherwise = -1) {
    const QStringView text = attributes.value(QLatin1String(name));
    if (text.isEmpty()) {
        if (otherwise >= 0) return otherwise;
        throw std::runtime_error(std::string("a shape without ") + name);
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok) throw std::runtime_error(std::string("not a number in ") + name);
    return value;
}

QColor Colour(const QXmlStreamAttributes& attributes, const char* name) {
    const QStringView text = attributes.value(QLatin1String(name));
    if (text.isEmpty() || text == QLatin1String("none")) return QColor();
    const QColor colour = QColor::fromString(text);
    if (!colour.isValid()) throw std::runtime_error(std::string("not a plain colour in ") + name);
    return colour;
}

Drawing Read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot be read");
    QXmlStreamReader xml(&file);
    Drawing drawing;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const QStringView name = xml.name();
        const QXmlStreamAttributes attributes = xml.attributes();
        if (name == QLatin1String("svg")) {
            const QList<QStringView> box = attributes.value(QLatin1String("viewBox")).split(u' ');
            if (box.size() != 4 || box[0] != u'0' || box[1] != u'0' || box[2] != box[3])
                throw std::runtime_error("the view box is not a square at 0 0");
            drawing.size = box[2].toDouble();
            continue;
        }
        Shape shape;
        shape.fill = Colour(attributes, "fill");
        if (name == QLatin1String("rect")) {
            shape.rect = QRectF(Number(attributes, "x"), Number(attributes, "y"),
                                Number(attributes, "width"), Number(attributes, "height"));
            shape.stroke = Colour(attributes, "stroke");
            shape.strokeWidth = shape.stroke.isValid() ? Number(attributes, "stroke-width", 1) : 0;
        } else if (name == QLatin1String("polygon")) {
            shape.polygon = true;
            static const QRegularExpression separator(QStringLiteral("[ ,]+"));
            const QList<QStringView> numbers =
                attributes.value(QLatin1String("points")).split(separator, Qt::SkipEmptyParts);
            for (qsizetype i = 0; i + 1 < numbers.size(); i += 2)
                shape.points << QPointF(numbers[i].toDouble(), numbers[i + 1].toDouble());
            if (shape.points.size() < 3) throw std::runtime_error("a polygon without its points");
        } else {
            throw std::runtime_error("an element other than rect or polygon: " +
                                     name.toString().toStdString());
        }
        drawing.shapes.push_back(shape);
    }
    if (xml.hasError()) throw std::runtime_error(xml.errorString().toStdString());
    if (drawing.size <= 0) throw std::runtime_error("no svg element with a view box");
    return drawing;
}

// The drawing at SIZE x SIZE pixels. A rectangle's corner goes to the nearest pixel corner (up and
// left on a tie), and its sides and its stroke to a whole number of pixels, at least one (a half
// rounds up): rectangles of one size stay of one size, wherever they fall. Polygons are drawn
// smooth.
QImage Draw(const Drawing& drawing, int size) {
    const double scale = size / drawing.size;
    const auto place = [scale](double v) { return static_cast<int>(std::ceil(v * scale - 0.5)); };
    const auto length = [scale](double v) {
        return std::max(1, static_cast<int>(std::floor(v * scale + 0.5)));
    };
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    for (const Shape& shape : drawing.shapes) {
        if (shape.polygon) {
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setBrush(shape.fill);
            QPolygonF scaled;
            for (const QPointF& point : shape.points) scaled << point * scale;
            painter.drawPolygon(scaled);
            continue;
        }
        painter.setRenderHint(QPainter::Antialiasing, false);
        const QRectF outer = shape.rect.adjusted(-shape.strokeWidth / 2, -shape.strokeWidth / 2,
                                                 shape.strokeWidth / 2, shape.strokeWidth / 2);
        const QRect box(place(outer.left()), place(outer.top()), length(outer.width()),
                        length(outer.height()));
        const int stroke = shape.strokeWidth > 0 ? length(shape.strokeWidth) : 0;
        if (stroke > 0) painter.fillRect(box, shape.stroke);
        if (shape.fill.isValid())
            painter.fillRect(box.adjusted(stroke, stroke, -stroke, -stroke), shape.fill);
    }
    return image;
}

// A PNG, or for a name that ends in .argb the bare pixels, premultiplied ARGB32 in the machine's
// byte order: the program wraps those in an image as they are, with no image reader, whose
// look-up of image format plugins would cost its start-up more than the pictures.
bool Write(const QImage& image, const QString& path) {
    if (!path.endsWith(QLatin1String(".argb"))) return image.save(path, "PNG");
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QFile file(path);
    const auto size = static_cast<qint64>(pixels.sizeInBytes());
    return file.open(QIODevice::WriteOnly) &&
           file.write(reinterpret_cast<const char*>(pixels.constBits()), size) == size;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: icon_tool DRAWING.svg [PICTURE.xpm ...] SIZE OUT [SIZE OUT ...]\n");
        return 2;
    }
    Drawing drawing;
    try {
        drawing = Read(QString::fromLocal8Bit(argv[1]));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "icon_tool: %s: %s\n", argv[1], error.what());
        return 1;
    }
    std::map<int, QImage> pictures;  // by their width
    int i = 2;
    for (bool isSize = false; i < argc; ++i) {
        QString(QString::fromLocal8Bit(argv[i])).toInt(&isSize);
        if (isSize) break;
        const QImage picture(QString::fromLocal8Bit(argv[i]));
        if (picture.isNull() || picture.width() != picture.height()) {
            std::fprintf(stderr, "icon_tool: cannot read %s as a square picture\n", argv[i]);
            return 1;
        }
        pictures[picture.width()] = picture;
    }
    if ((argc - i) % 2 != 0) {
        std::fprintf(stderr, "icon_tool: a size without its file\n");
        return 2;
    }
    for (; i + 1 < argc; i += 2) {
        const int size = QString::fromLocal8Bit(argv[i]).toInt();
        const auto picture = pictures.find(size);
        const QImage image = picture != pictures.end() ? picture->second : Draw(drawing, size);
        if (size <= 0 || !Write(image, QString::fromLocal8Bit(argv[i + 1]))) {
            std::fprintf(stderr, "icon_tool: cannot write %s\n", argv[i + 1]);
            return 1;
        }
    }
    return 0;
}
