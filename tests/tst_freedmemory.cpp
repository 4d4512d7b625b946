// Memory that freed objects leave with the C allocator goes back to the system on request.
#include "platform/freedmemory.h"
#include "support/testmain.h"

#include <QTest>

#include <fstream>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define BRUMVEL_OTHER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRUMVEL_OTHER_ALLOCATOR 1
#endif
#endif

namespace {

long residentKb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace

class TestFreedMemory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void freedPagesGoBack();
};

void TestFreedMemory::freedPagesGoBack()
{
#ifdef BRUMVEL_OTHER_ALLOCATOR
    QSKIP("the sanitizers' allocator stands in for the C library's, and keeps freed memory");
#endif
    // 64 MB in blocks small enough to come from the heap, not from maps of their own, as a
    // document's blocks, fragments and layouts do.
    constexpr size_t kBlock = 4096;
    constexpr int kBlocks = 16384;
    constexpr long kSlackKb = 16 << 10;
    const long before = residentKb();
    std::vector<char *> blocks;
    for (int i = 0; i < kBlocks; ++i) {
        blocks.push_back(new char[kBlock]);
        static_cast<volatile char *>(blocks.back())[0] = 1; // touched: resident
    }
    // Something still alive above them keeps the heap from shrinking at its top.
    char *pinned = new char[kBlock];
    static_cast<volatile char *>(pinned)[0] = 1;
    for (char *block : blocks)
        delete[] block;
    FreedMemory::release();
    const long after = residentKb();
    delete[] pinned;
    QVERIFY2(after - before < kSlackKb,
             qPrintable(QStringLiteral("%1 KB before, %2 KB after").arg(before).arg(after)));
}

BRUMVEL_TEST_APPLESS_MAIN(TestFreedMemory)
#include "tst_freedmemory.moc"
