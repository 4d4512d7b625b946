#pragma once
// Reads a printed PDF back the way a person would check it: page by page, line by line, with
// where each word sits on the sheet (pdftotext from poppler-utils).

#include <QHash>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

struct PdfWord
{
    QString text;
    QRectF box; // points, from the top left of the sheet
};

struct PdfLine
{
    QString text;
    qreal top = 0;
};

using PdfPage = QList<PdfWord>;

inline QString unescapeXml(QString s)
{
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&apos;"), QLatin1String("'"));
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return s;
}

// Every page of the file, blank ones included; empty when pdftotext cannot read it.
inline QList<PdfPage> readPdf(const QString &path)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(120000) || pdftotext.exitCode() != 0)
        return {};
    const QString html = QString::fromUtf8(pdftotext.readAllStandardOutput());
    static const QRegularExpression pageRe(QStringLiteral("<page[^>]*>(.*?)</page>"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression wordRe(
        QStringLiteral("<word xMin=\"([-\\d.]+)\" yMin=\"([-\\d.]+)\" xMax=\"([-\\d.]+)\" "
                       "yMax=\"([-\\d.]+)\">([^<]*)</word>"));
    QList<PdfPage> pages;
    for (auto p = pageRe.globalMatch(html); p.hasNext();) {
        const QString body = p.next().captured(1);
        PdfPage page;
        for (auto w = wordRe.globalMatch(body); w.hasNext();) {
            const auto m = w.next();
            const qreal x0 = m.captured(1).toDouble(), y0 = m.captured(2).toDouble();
            const qreal x1 = m.captured(3).toDouble(), y1 = m.captured(4).toDouble();
            page.append({unescapeXml(m.captured(5)), QRectF(x0, y0, x1 - x0, y1 - y0)});
        }
        pages.append(page);
    }
    return pages;
}

// The words of a page grouped into lines, top to bottom.
inline QList<PdfLine> pdfLines(const PdfPage &page)
{
    PdfPage words = page;
    std::stable_sort(words.begin(), words.end(), [](const PdfWord &a, const PdfWord &b) {
        if (std::abs(a.box.top() - b.box.top()) > 2)
            return a.box.top() < b.box.top();
        return a.box.left() < b.box.left();
    });
    QList<PdfLine> lines;
    for (const PdfWord &w : words) {
        if (lines.isEmpty() || std::abs(lines.last().top - w.box.top()) > 2)
            lines.append({w.text, w.box.top()});
        else
            lines.last().text += QLatin1Char(' ') + w.text;
    }
    return lines;
}

inline QStringList pdfLineTexts(const PdfPage &page)
{
    QStringList out;
    for (const PdfLine &l : pdfLines(page))
        out.append(l.text);
    return out;
}

// How many pixels of each colour a page shows, rendered without smoothing so that every pixel of
// a glyph is its fill colour (pdftoppm); empty when it cannot be rendered. Pages count from 1.
inline QHash<QRgb, int> pdfColours(const QString &path, int page, int dpi = 72)
{
    QTemporaryDir dir;
    const QString stem = dir.filePath(QStringLiteral("page"));
    const QString number = QString::number(page);
    if (QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                           QStringLiteral("-aa"), QStringLiteral("no"), QStringLiteral("-aaVector"),
                           QStringLiteral("no"), QStringLiteral("-f"), number, QStringLiteral("-l"),
                           number, QStringLiteral("-singlefile"), path, stem})
        != 0)
        return {};
    const QImage image(stem + QStringLiteral(".png"));
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    return counts;
}

// Text as RTF that any reader takes: everything beyond ASCII as \uN.
inline QByteArray rtfEscaped(const QString &text)
{
    QByteArray out;
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}')
            out += '\\' + char(u);
        else if (u == '\n')
            out += "\\par\n";
        else if (u < 0x80)
            out += char(u);
        else
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
    }
    return out;
}

// RTF source with everything beyond ASCII turned into \uN; control words pass unchanged.
inline QByteArray rtfUnicode(const QString &source)
{
    QByteArray out;
    for (QChar c : source) {
        if (c.unicode() < 0x80)
            out += char(c.unicode());
        else
            out += "\\u" + QByteArray::number(qint16(c.unicode())) + '?';
    }
    return out;
}

inline QByteArray rtfDocument(const QByteArray &body)
{
    return "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fmodern\\fcharset204 Courier New;}}"
           "\\uc1\\f0\\fs20 "
           + body + "}";
}
