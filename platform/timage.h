#pragma once
// The picture control: shows its JPEG picture at the picture's own size from the top-left
// corner, neither scaled nor centred; what falls outside the control is cut off. Where the
// picture has a rendering at twice its size beside it (NAME@2x.jpg next to NAME.jpg), screens of
// a higher pixel ratio are given that one, at the same size and place.

#include "platform/tjpegimage.h"

#include <QWidget>

class TImage : public QWidget
{
    Q_OBJECT
    // The picture's file or resource path; setting it reads the picture's header only.
    Q_PROPERTY(QString picture READ picture WRITE setPicture)
public:
    explicit TImage(QWidget *parent = nullptr);

    QString picture() const { return m_path; }
    void setPicture(const QString &path);

    TJPEGImage &graphic() { return m_graphic; }
    // The rendering at twice the size; empty when there is none, or none that fits.
    TJPEGImage &graphic2x() { return m_graphic2x; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static TJPEGImage loadDoubleSize(const QString &path, const TJPEGImage &picture);

    QString m_path;
    TJPEGImage m_graphic;
    TJPEGImage m_graphic2x;
    bool m_broken = false; // a picture that failed to decode is reported once, then left blank
};
