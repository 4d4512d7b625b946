// The least a whole process that reads with Qt can do: start, put one line into a QTextDocument
// (or, built for Qt Core alone, into a QString), write it out and exit. Whatever brumvel-data
// text takes beyond this is its own work; below it no reader on Qt can go.

#ifdef BRUMVEL_FLOOR_GUI
#include <QTextCursor>
#include <QTextDocument>
#endif
#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    const QString line = QString::fromLocal8Bit(argc > 1 ? argv[1] : argv[0]);
#ifdef BRUMVEL_FLOOR_GUI
    QTextDocument doc;
    QTextCursor(&doc).insertText(line);
    const QByteArray out = doc.toRawText().toUtf8() + '\n';
#else
    const QByteArray out = line.toUtf8() + '\n';
#endif
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return 0;
}
