// The bridge from the key-listener library to the window: a block the library delivers on its own
// thread becomes a key record once, here, and reaches the window's handler on the window's thread.
#include "app/KeyListener.h"

#include "core/keys/HookKeyRecord.h"

#include <QCoreApplication>
#include <QThread>
#include <QWidget>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct Heard
{
    std::vector<HookKeyRecord> records;
    int offThread = 0;
};

vek::KeyHandler collectInto(Heard& heard)
{
    return [&heard](const HookKeyRecord& record) {
        heard.records.push_back(record);
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            ++heard.offThread;
    };
}

// Posts the block from a thread of its own, as the library does.
void postFromAnotherThread(QObject& receiver, const vek::KeyHandler& onKey, const void* data,
                           std::size_t size)
{
    std::thread([&] { vek::postKeyRecord(receiver, onKey, data, size); }).join();
}

TEST(PostKeyRecord, OnlyAWholeRecordReachesTheHandlerAndOnlyOnTheWindowsThread)
{
    QWidget window;
    Heard heard;
    const vek::KeyHandler onKey = collectInto(heard);

    unsigned char block[16] = {};
    unsigned char record[vek::kHookKeyRecordSize];
    vek::encodeHookKeyRecord(vek::makeHookKeyRecord(vek::vk::kNumpad1 + 4, true), record);
    std::memcpy(block, record, sizeof record);
    block[12] = 0xAB; // beyond the record: not read

    struct Block
    {
        const void* data;
        std::size_t size;
        bool gives;
    };
    const Block blocks[] = {
        {nullptr, sizeof record, false},
        {block, 0, false},
        {block, 11, false},
        {block, 12, true},
        {block, 16, true},
    };
    for (const Block& b : blocks) {
        heard.records.clear();
        postFromAnotherThread(window, onKey, b.data, b.size);
        EXPECT_TRUE(heard.records.empty()) << "handed on before the window's thread ran it";
        QCoreApplication::sendPostedEvents();
        ASSERT_EQ(heard.records.size(), b.gives ? 1u : 0u) << b.size;
        if (b.gives) {
            EXPECT_EQ(heard.records[0].virtualKey, 0x65u);
            EXPECT_TRUE(heard.records[0].isRelease());
        }
    }
    EXPECT_EQ(heard.offThread, 0);
}

TEST(PostKeyRecord, ARecordStillOnItsWayWhenTheWindowGoesIsDropped)
{
    auto window = std::make_unique<QWidget>();
    Heard heard;
    unsigned char record[vek::kHookKeyRecordSize];
    vek::encodeHookKeyRecord(vek::makeHookKeyRecord(vek::vk::kDelete, false), record);
    postFromAnotherThread(*window, collectInto(heard), record, sizeof record);
    window.reset();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(heard.records.empty());
}

} // namespace
