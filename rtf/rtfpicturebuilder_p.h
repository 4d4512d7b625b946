#pragma once
// A picture being read: its format and sizes from \pict's words, its bytes from hex digits or
// \bin, decoded when its group closes. PNG and JPEG are shown; other formats, and pictures past
// the limits, are dropped.

#include "rtf/rtfsink.h"

#include <QByteArray>

#include <optional>

namespace Rtf {

struct ControlWord;

class PictureBuilder
{
public:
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
    void dropAsTooBig();

    int m_format = 0;
    int m_goalw = 0, m_goalh = 0, m_scalex = 100, m_scaley = 100;
    QByteArray m_data;
    int m_pendingNibble = -1;
    bool m_tooBig = false;
};

} // namespace Rtf
