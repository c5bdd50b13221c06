#pragma once

// A paint device that draws nothing and records what is painted on it, in device coordinates:
// pixmaps and images with their target rectangles and opacity, texts with the left end of their
// baseline and the font's pixel size, filled paths. For checks of where a painter puts things
// that pixel probes can not tell apart (text origins, opacities). Part of the GUI test harness.

#include <QtGui/QImage>
#include <QtGui/QPaintDevice>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPixmap>
#include <QtGui/QTextItem>

#include <vector>

namespace Zarovia::Testing {

class PaintRecorder : public QPaintDevice {
public:
    struct DrawnPicture {
        QRectF target; // device coordinates
        qreal  opacity = 1.0;
        QImage image;
    };
    struct DrawnText {
        QString text;
        QPointF origin; // device coordinates of the baseline's left end
        int     pixelSize = -1;
        QColor  pen;
    };
    struct DrawnPath {
        QRectF bounds; // device coordinates
        QColor brush;
    };

    explicit PaintRecorder(QSize size)
        : m_size(size)
        , m_engine(this)
    { }

    QPaintEngine* paintEngine() const override { return const_cast<Engine*>(&m_engine); }

    std::vector<DrawnPicture> pictures;
    std::vector<DrawnText>    texts;
    std::vector<DrawnPath>    paths;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
            case PdmWidth: return m_size.width();
            case PdmHeight: return m_size.height();
            case PdmWidthMM: return m_size.width() * 254 / 960;
            case PdmHeightMM: return m_size.height() * 254 / 960;
            case PdmNumColors: return 0x7fffffff;
            case PdmDepth: return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY: return 96;
            case PdmDevicePixelRatio: return 1;
            case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(PaintRecorder* owner)
            : QPaintEngine(QPaintEngine::AllFeatures)
            , m_owner(owner)
        { }

        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override { }
        Type type() const override { return QPaintEngine::User; }

        void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override
        {
            m_owner->pictures.push_back({transform().mapRect(r), painter()->opacity(), pm.copy(sr.toRect()).toImage()});
        }
        void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags) override
        {
            m_owner->pictures.push_back({transform().mapRect(r), painter()->opacity(), image.copy(sr.toRect())});
        }
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            m_owner->texts.push_back({item.text(), transform().map(p), item.font().pixelSize(), painter()->pen().color()});
        }
        void drawPath(const QPainterPath& path) override
        {
            m_owner->paths.push_back({transform().map(path).boundingRect(), painter()->brush().color()});
        }
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override { }

    private:
        QTransform transform() const { return painter()->combinedTransform(); }

        PaintRecorder* m_owner;
    };

    QSize  m_size;
    Engine m_engine;
};

}
