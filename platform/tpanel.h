#pragma once
// A panel: a plain container that draws an outer and an inner bevel, one pixel each, in the
// button-face colours of the palette.

#include <QWidget>

class TPanel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(Bevel bevelOuter READ bevelOuter WRITE setBevelOuter)
    Q_PROPERTY(Bevel bevelInner READ bevelInner WRITE setBevelInner)
public:
    enum Bevel
    {
        NoBevel,
        Lowered,
        Raised
    };
    Q_ENUM(Bevel)

    explicit TPanel(QWidget *parent = nullptr);

    Bevel bevelOuter() const { return m_outer; }
    void setBevelOuter(Bevel bevel);
    Bevel bevelInner() const { return m_inner; }
    void setBevelInner(Bevel bevel);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Bevel m_outer = Raised;
    Bevel m_inner = NoBevel;
};
