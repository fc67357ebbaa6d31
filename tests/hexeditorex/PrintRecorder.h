// A paint device that records what is drawn on it (texts with their place, font and colour,
// lines and filled rectangles), so tests can read a rendered page back as data.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QLineF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QPicture>
#include <QRectF>
#include <QString>
#include <QTextItem>
#include <QTransform>
#include <algorithm>
#include <map>
#include <vector>

struct RecordedText {
  QPointF Baseline;
  QString Text;
  QFont Font;
  QColor Color;
  // The top of the text line, as the renderer places it.
  double Top() const { return Baseline.y() - QFontMetricsF(Font).ascent(); }
  double Width() const { return QFontMetricsF(Font).horizontalAdvance(Text); }
};

struct RecordedRect {
  QRectF Rect;
  QColor Color;
};

class RecordingEngine : public QPaintEngine {
public:
  RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  std::vector<RecordedText> Texts;
  std::vector<QLineF> Lines;
  std::vector<RecordedRect> Rects;

  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return QPaintEngine::User; }
  void updateState(const QPaintEngineState& s) override {
    if (s.state() & DirtyPen) FPen = s.pen();
    if (s.state() & DirtyBrush) FBrush = s.brush();
    if (s.state() & DirtyTransform) FTransform = s.transform();
  }
  void drawTextItem(const QPointF& p, const QTextItem& ti) override {
    Texts.push_back({FTransform.map(p), ti.text(), ti.font(), FPen.color()});
  }
  void drawLines(const QLineF* lines, int n) override {
    for (int i = 0; i < n; ++i) Lines.push_back(FTransform.map(lines[i]));
  }
  void drawLines(const QLine* lines, int n) override {
    for (int i = 0; i < n; ++i) Lines.push_back(FTransform.map(QLineF(lines[i])));
  }
  void drawRects(const QRectF* rects, int n) override {
    for (int i = 0; i < n; ++i) Rects.push_back({FTransform.mapRect(rects[i]), FBrush.color()});
  }
  void drawRects(const QRect* rects, int n) override {
    for (int i = 0; i < n; ++i) Rects.push_back({FTransform.mapRect(QRectF(rects[i])), FBrush.color()});
  }
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  // A replayed picture brings lines as polylines and filled rectangles as paths.
  void drawPolygon(const QPointF* points, int n, PolygonDrawMode mode) override {
    if (mode == PolylineMode)
      for (int i = 0; i + 1 < n; ++i) Lines.push_back(FTransform.map(QLineF(points[i], points[i + 1])));
    else {
      QPolygonF polygon;
      for (int i = 0; i < n; ++i) polygon << points[i];
      Rects.push_back({FTransform.map(polygon).boundingRect(), FBrush.color()});
    }
  }
  void drawPath(const QPainterPath& path) override {
    if (FBrush.style() != Qt::NoBrush) Rects.push_back({FTransform.map(path).boundingRect(), FBrush.color()});
  }

private:
  QPen FPen;
  QBrush FBrush;
  QTransform FTransform;
};

class RecordingDevice : public QPaintDevice {
public:
  explicit RecordingDevice(QSize size, int dpi = 96) : FSize(size), FDpi(dpi) {}
  RecordingEngine Engine;
  QPaintEngine* paintEngine() const override { return const_cast<RecordingEngine*>(&Engine); }

  // The texts as rows: texts whose tops lie within a pixel of each other, left to right,
  // joined with one blank where a gap of at least one character's width lies between them.
  std::vector<std::pair<double, std::vector<const RecordedText*>>> Rows() const {
    std::vector<std::pair<double, std::vector<const RecordedText*>>> rows;
    for (const RecordedText& t : Engine.Texts) {
      auto it = std::find_if(rows.begin(), rows.end(), [&](auto& r) { return std::abs(r.first - t.Baseline.y()) < 1; });
      if (it == rows.end()) {
        rows.push_back({t.Baseline.y(), {}});
        it = rows.end() - 1;
      }
      it->second.push_back(&t);
    }
    std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& r : rows)
      std::sort(r.second.begin(), r.second.end(), [](auto* a, auto* b) { return a->Baseline.x() < b->Baseline.x(); });
    return rows;
  }
  // Each row's characters on a grid of Step pixels from Left (blanks where nothing is drawn).
  std::vector<QString> GridRows(double Left, double Step) const {
    std::vector<QString> out;
    for (auto& [y, texts] : Rows()) {
      QString line;
      for (const RecordedText* t : texts) {
        const int col = qRound((t->Baseline.x() - Left) / Step);
        if (col < 0) continue;
        if (line.size() < col) line += QString(col - line.size(), u' ');
        line = line.left(col) + t->Text;
      }
      out.push_back(line);
    }
    return out;
  }

protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return FSize.width();
      case PdmHeight: return FSize.height();
      case PdmWidthMM: return qRound(FSize.width() * 25.4 / FDpi);
      case PdmHeightMM: return qRound(FSize.height() * 25.4 / FDpi);
      case PdmNumColors: return 0x7fffffff;
      case PdmDepth: return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return FDpi;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
      default: return 0;
    }
  }

private:
  QSize FSize;
  int FDpi;
};
