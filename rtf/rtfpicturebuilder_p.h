#pragma once
// A picture being read: its format and sizes from \pict's words, its bytes from hex digits or
// \bin, decoded when its group closes. PNG and JPEG are shown; other formats, and pictures past
// the limits, are dropped.

#include "rtf/rtfsink.h"

#include <QByteArray>

#include <optional>

namespace Rtf {

struct ControlWord;
class Report;

class PictureBuilder
{
public:
    explicit PictureBuilder(Report &report)
        : m_report(report)
    {
    }

    // \pict starts a picture afresh.
    void begin();
    // \pngblip, \picwgoal and the like; the format only counts inside the picture.
    void apply(const ControlWord &w, int param, bool inPicture);
    // The picture's data as hex digits; anything else between them is skipped.
    void hex(QByteArrayView text);
    // The picture's data as \bin bytes.
    void binary(QByteArrayView data);
    // The picture's group closes: the decoded picture and its size, or nothing.
    std::optional<CellPicture> finish();

private:
    struct Picture
    {
        int format = 0;
        int goalw = 0, goalh = 0, scalex = 100, scaley = 100;
        QByteArray data;
        int pendingNibble = -1;
        bool tooBig = false;
    };
    void dropAsTooBig();
    std::optional<CellPicture> decode(Picture &p);

    Report &m_report;
    Picture m_pict;
};

} // namespace Rtf
