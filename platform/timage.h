#pragma once
// The picture control: shows its JPEG picture at the picture's own size from the top-left
// corner, neither scaled nor centred; what falls outside the control is cut off.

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

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_path;
    TJPEGImage m_graphic;
    bool m_broken = false; // a picture that failed to decode is reported once, then left blank
};
