// Speed of the RTF reader, stage by stage, on generated books of formatted songs.

#include "rtf/rtfdocumentsink.h"
#include "rtf/rtfreader.h"
#include "rtf/rtftokenizer.h"

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QGuiApplication>
#include <QStringEncoder>
#include <QTextCursor>
#include <QTextDocument>

#include <sys/resource.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <variant>
#include <vector>

namespace {

// The pane's width in pixels when the window is maximized on a common screen.
constexpr int kPaneWidth = 1200;

QByteArray cp1251(const QString &s)
{
    QStringEncoder enc("windows-1251");
    return enc.encode(s);
}

QByteArray hexEscaped(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size() * 4);
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80) {
            out += c;
        } else {
            out += "\\'";
            out += QByteArray::number(u, 16).rightJustified(2, '0');
        }
    }
    return out;
}

// A book of songs as an office suite writes it: a title, verses, a chorus in italics,
// Cyrillic as \'hh escapes in a charset-204 font, some \u, colours and sizes.
QByteArray book(qsizetype bytes)
{
    static const QString lines[] = {
        QStringLiteral("Над рекою тихий вечер, над водой туман плывёт,"),
        QStringLiteral("Старый мост над тёмной бездной снова песню нам поёт."),
        QStringLiteral("Мы пройдём по этим улицам, где каждый камень знаком,"),
        QStringLiteral("И вернёмся на рассвете в наш давно забытый дом."),
    };
    QByteArray out =
        "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1{\\fonttbl{\\f0\\froman\\fcharset204 Times "
        "New Roman;}{\\f1\\fswiss\\fcharset204 Arial;}}\n{\\colortbl;\\red0\\green0\\blue0;"
        "\\red128\\green0\\blue0;}\n";
    for (int song = 1; out.size() < bytes; ++song) {
        out += "\\pard\\qc\\sb240\\sa120\\f1\\fs32\\b\\cf2 ";
        out += hexEscaped(cp1251(QStringLiteral("Песня номер %1").arg(song)));
        out += "\\b0\\cf0\\par\n\\pard\\li360\\sa60\\f0\\fs24 ";
        for (int verse = 0; verse < 3; ++verse) {
            for (const QString &l : lines) {
                out += hexEscaped(cp1251(l));
                out += "\\par\n";
            }
            out += "{\\i ";
            out += "\\u1055?\\u1088?\\u1080?\\u1087?\\u1077?\\u1074?: ";
            out += hexEscaped(cp1251(lines[verse]));
            out += "}\\par\n\\par\n";
        }
    }
    out += "}";
    return out;
}

// Each book is made on first use only, so a stage run alone holds only its own in memory.
const QByteArray &bookOf(qsizetype mb)
{
    if (mb == 1) {
        static const QByteArray one = book(1 << 20);
        return one;
    }
    static const QByteArray twenty = book(20 << 20);
    return twenty;
}

double peakMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

void report(benchmark::State &state, qsizetype bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["peak_MB"] = peakMb();
    state.counters["file_MB"] = double(bytes) / (1 << 20);
}

class NullSink final : public Rtf::Sink
{
public:
    qsizetype chars = 0;
    void text(QStringView t, const Rtf::CharStyle &) override { chars += t.size(); }
    void paragraphEnd(const Rtf::ParaStyle &) override { ++chars; }
    void picture(const QImage &, QSizeF, const Rtf::CharStyle &) override {}
    void table(const Rtf::Table &) override {}
    void finish(const Rtf::ParaStyle &) override {}
};

// The runs the reader produced, decoded and with their Qt formats already made.
struct Runs final : public Rtf::Sink
{
    struct Run
    {
        QString text;
        int format;
    };
    std::vector<std::variant<Run, int>> items; // a run, or a paragraph end with its format
    QList<QTextCharFormat> charFormats;
    QList<QTextBlockFormat> blockFormats;
    Rtf::CharStyle last;
    bool haveLast = false;

    void text(QStringView t, const Rtf::CharStyle &s) override
    {
        if (!haveLast || !(s == last)) {
            charFormats.append(Rtf::DocumentSink::charFormat(s));
            last = s;
            haveLast = true;
        }
        items.emplace_back(Run{t.toString(), int(charFormats.size()) - 1});
    }
    void paragraphEnd(const Rtf::ParaStyle &s) override
    {
        blockFormats.append(Rtf::DocumentSink::blockFormat(s));
        items.emplace_back(int(blockFormats.size()) - 1);
    }
    void picture(const QImage &, QSizeF, const Rtf::CharStyle &) override {}
    void table(const Rtf::Table &) override {}
    void finish(const Rtf::ParaStyle &) override {}
};

#if defined(__SSE2__)
// Which of sixteen bytes are of the class every RTF reader must stop at: \ { } and LF.
inline unsigned stopBytes(const char *d)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d));
    const __m128i hit = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')), _mm_cmpeq_epi8(v, _mm_set1_epi8('{'))),
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('}')),
                     _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
    return unsigned(_mm_movemask_epi8(hit));
}
#endif

// A floor for the tokenizer: one vectorised pass over the same buffer that finds every byte of
// the class above, in order, and writes down where it is, as a tokenizer must at least visit them.
void BM_ByteClassScan(benchmark::State &state)
{
    const QByteArray &data = bookOf(state.range(0));
    std::vector<quint32> where(size_t(data.size()) + 16);
    for (auto _ : state) {
        const char *d = data.constData();
        const qsizetype n = data.size();
        quint32 *out = where.data();
        qsizetype i = 0;
#if defined(__SSE2__)
        for (; i + 16 <= n; i += 16) {
            for (unsigned m = stopBytes(d + i); m != 0; m &= m - 1)
                *out++ = quint32(i + __builtin_ctz(m));
        }
#endif
        for (; i < n; ++i) {
            if (d[i] == '\\' || d[i] == '{' || d[i] == '}' || d[i] == '\n')
                *out++ = quint32(i);
        }
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    report(state, data.size());
}

// The same class of bytes only counted, nothing done for each: what the vector unit alone takes.
void BM_ByteClassCount(benchmark::State &state)
{
    const QByteArray &data = bookOf(state.range(0));
    for (auto _ : state) {
        const char *d = data.constData();
        const qsizetype n = data.size();
        qsizetype i = 0;
        long long hits = 0;
#if defined(__SSE2__)
        // Per-byte counters, summed before any of them can overflow.
        while (i + 16 <= n) {
            __m128i counts = _mm_setzero_si128();
            for (int k = 0; k < 255 && i + 16 <= n; ++k, i += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i));
                const __m128i hit =
                    _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')),
                                              _mm_cmpeq_epi8(v, _mm_set1_epi8('{'))),
                                 _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('}')),
                                              _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
                counts = _mm_sub_epi8(counts, hit);
            }
            const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
            hits += _mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums));
        }
#endif
        for (; i < n; ++i)
            hits += d[i] == '\\' || d[i] == '{' || d[i] == '}' || d[i] == '\n';
        benchmark::DoNotOptimize(hits);
    }
    report(state, data.size());
}

// What handing out tokens one call at a time costs by itself: a stand-in that returns as many
// tokens as the tokenizer does on the same buffer, through a call of the same shape, and looks at
// nothing.
class TokenCallFloor
{
public:
    TokenCallFloor(QByteArrayView data, qsizetype tokens)
        : m_data(data)
        , m_stride(std::max<qsizetype>(1, data.size() / std::max<qsizetype>(1, tokens)))
    {
    }
    [[gnu::noinline]] Rtf::Token next()
    {
        Rtf::Token t;
        if (m_pos < m_data.size()) {
            t.type = Rtf::Token::Text;
            t.data = m_data.sliced(m_pos, 1);
            m_pos += m_stride;
        }
        return t;
    }

private:
    QByteArrayView m_data;
    qsizetype m_stride;
    qsizetype m_pos = 0;
};

// Every part of every token is used, as the reader uses them.
inline qsizetype useToken(const Rtf::Token &k)
{
    return k.type + k.hasParam + k.symbol + k.byte + k.param + k.word.size() + k.data.size()
           + (k.data.isEmpty() ? 0 : k.data.back());
}

void BM_TokenCallFloor(benchmark::State &state)
{
    const QByteArray &data = bookOf(state.range(0));
    qsizetype tokens = 0;
    for (Rtf::Tokenizer t(data); t.next().type != Rtf::Token::End;)
        ++tokens;
    for (auto _ : state) {
        TokenCallFloor t(data, tokens);
        qsizetype sum = 0;
        for (Rtf::Token k; (k = t.next()).type != Rtf::Token::End;)
            sum += useToken(k);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["tokens"] = double(tokens);
    report(state, data.size());
}

void BM_Tokenizer(benchmark::State &state)
{
    const QByteArray &data = bookOf(state.range(0));
    for (auto _ : state) {
        Rtf::Tokenizer t(data);
        qsizetype sum = 0;
        for (Rtf::Token k; (k = t.next()).type != Rtf::Token::End;)
            sum += useToken(k);
        benchmark::DoNotOptimize(sum);
    }
    report(state, data.size());
}

void BM_ReaderNullSink(benchmark::State &state)
{
    const QByteArray &data = bookOf(state.range(0));
    for (auto _ : state) {
        NullSink sink;
        Rtf::parse(data, sink);
        benchmark::DoNotOptimize(sink.chars);
    }
    report(state, data.size());
}

void BM_ReaderDocument(benchmark::State &state)
{
    const QByteArray &data = bookOf(state.range(0));
    for (auto _ : state) {
        QTextDocument doc;
        Rtf::read(data, doc);
        benchmark::DoNotOptimize(doc.characterCount());
        state.PauseTiming(); // freeing the document is not reading it
        doc.clear();
        state.ResumeTiming();
    }
    report(state, data.size());
}

// The floor: the same runs, already decoded, inserted through one cursor in one edit block.
void BM_BareInsertion(benchmark::State &state)
{
    const QByteArray &data = bookOf(state.range(0));
    Runs runs;
    Rtf::parse(data, runs);
    for (auto _ : state) {
        QTextDocument doc;
        QTextCursor c(&doc);
        c.beginEditBlock();
        bool pending = false;
        for (const auto &item : runs.items) {
            if (const auto *run = std::get_if<Runs::Run>(&item)) {
                if (pending) {
                    c.insertBlock();
                    pending = false;
                }
                c.insertText(run->text, runs.charFormats[run->format]);
            } else {
                if (pending)
                    c.insertBlock();
                c.setBlockFormat(runs.blockFormats[std::get<int>(item)]);
                pending = true;
            }
        }
        c.endEditBlock();
        benchmark::DoNotOptimize(doc.characterCount());
        state.PauseTiming();
        doc.clear();
        state.ResumeTiming();
    }
    report(state, data.size());
}

void BM_Layout(benchmark::State &state)
{
    const QByteArray &data = bookOf(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        QTextDocument doc;
        Rtf::read(data, doc);
        state.ResumeTiming();
        doc.setTextWidth(kPaneWidth);
        benchmark::DoNotOptimize(doc.documentLayout()->documentSize());
        state.PauseTiming();
        doc.clear();
        state.ResumeTiming();
    }
    report(state, data.size());
}

QByteArray song()
{
    QFile f(QStringLiteral(BRUMVEL_SOURCE_DIR "/data/text/1989brumvel/14.rtf"));
    QByteArray data;
    if (f.open(QIODevice::ReadOnly))
        data = f.readAll();
    return data.isEmpty() ? book(3 * 1024) : data;
}

QFont paneFont()
{
    QFont font(QStringLiteral("Lucida Console"));
    font.setPixelSize(13);
    font.setStyleHint(QFont::Monospace);
    return font;
}

// The song of BM_SongToLayout read into a document, without layout: the reader's share.
void BM_SongRead(benchmark::State &state)
{
    const QByteArray data = song();
    const QFont font = paneFont();
    for (auto _ : state) {
        QTextDocument doc;
        doc.setDefaultFont(font);
        Rtf::read(data, doc);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    report(state, data.size());
}

// A typical (3 KB, the median) song of the data set, from its bytes to a document laid out at the
// pane's width.
void BM_SongToLayout(benchmark::State &state)
{
    const QByteArray data = song();
    const QFont font = paneFont();
    for (auto _ : state) {
        QTextDocument doc;
        doc.setDefaultFont(font);
        Rtf::read(data, doc);
        doc.setTextWidth(kPaneWidth);
        benchmark::DoNotOptimize(doc.documentLayout()->documentSize());
    }
    report(state, data.size());
}

} // namespace

BENCHMARK(BM_ByteClassCount)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ByteClassScan)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokenCallFloor)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tokenizer)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderNullSink)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderDocument)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareInsertion)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Layout)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SongRead)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_SongToLayout)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("min", [](const std::vector<double> &v) {
        return *std::min_element(v.begin(), v.end());
    });

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts, for layout
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
